#pragma once

#include <string_view>

#include "calc/failures.h"
#include "calc/number_text.h"

namespace zarnikel {

// The range one input of a calculation must lie in. The calculations check
// their arguments against these, and the pages check each field against the
// same range on its own, so that every bad field can be marked at once.
struct TBereich {
    const char* argument;  // the parameter's name, as RangeFailure::Argument() gives it
    const char* name;      // the value as the messages name it
    const char* einheit;   // empty for a value without unit
    double min;
    double max;
    bool minOffen;  // min itself is not allowed ("muss größer als")
    bool spanne;    // a scale: the message names both ends ("liegt außerhalb von … bis …")
};

// Throws RangeFailure (argument and German message from `bereich`) unless
// `wert` lies in the range; a NaN never does.
void Pruefen(const TBereich& bereich, double wert, Separators = CurrentSeparators());

// `wert` with its unit, as the messages write it ("20 l", "3,4").
std::string MitEinheit(double wert, const char* einheit, Separators = CurrentSeparators());

// A field that holds no number, with a reason a winemaker understands.
class EingabeFailure : public CalcFailure {
public:
    using CalcFailure::CalcFailure;
};

// The number in a field of the pages that compute as they are typed into.
// Throws EingabeFailure: "Bitte eine Zahl eingeben." for an empty field,
// "Bitte mit Komma schreiben: 2,5" for a decimal point where the decimal
// separator is a comma, otherwise "„abc“ ist keine Zahl.". Reads back what
// the program shows: thousands separators in their places ("1.562,50"), and
// blanks, tabs, line breaks and no-break spaces around the value.
double FeldWert(std::string_view text, Separators = CurrentSeparators());

}  // namespace zarnikel
