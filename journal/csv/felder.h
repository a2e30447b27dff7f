#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The records of the text and their fields.
namespace zarnikel::csv {

struct TSatz {
    int zeile = 0;  // where the record starts
    // Views into the file's text, or into TSaetze::eigene for a field whose
    // quotes had to be taken out: a logger's file has hundreds of
    // thousands of records.
    std::vector<std::string_view> felder;
    bool offen = false;  // a quote left open at the end of the file
};

struct TSaetze {
    std::vector<TSatz> saetze;
    std::deque<std::string> eigene;  // never moves what it holds
};

// ";" or ",", by what the first line holds outside quotes.
char TrennerErkennen(std::string_view text);

// RFC 4180 records; a quote inside an unquoted field is taken as it stands.
TSaetze Saetze(std::string_view text, char trenner);

// A text that a spreadsheet would take for a formula; written with an
// apostrophe in front, which reading strips again.
bool WieFormel(std::string_view text);

}  // namespace zarnikel::csv
