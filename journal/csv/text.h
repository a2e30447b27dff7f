#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The file's bytes as text: which encoding they are in, and the few
// character helpers the later stages share.
namespace zarnikel::csv {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Where the text stops being UTF-8 (npos: it is UTF-8 throughout), and how
// many characters of more than one byte it holds before that.
std::size_t KeinUtf8Ab(std::string_view text, int& mehrbytig);

// Windows-1252 text as UTF-8.
std::string AusWindows1252(std::string_view text);

// Lines of text, a last one without its line break included.
std::size_t Zeilen(std::string_view text);

// The text without the blanks and tabs around it.
std::string Ohne(std::string_view text);

bool IstGross(char c);
// A lower-case ASCII letter, or any byte of a character beyond ASCII.
bool IstKlein(char c);
// ASCII letters and Ä Ö Ü in lower case.
std::string Klein(std::string_view wort);

}  // namespace zarnikel::csv
