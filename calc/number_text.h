#pragma once

#include <string>
#include <string_view>

#include "calc/extended.h"

namespace zarnikel {

// The user's decimal and thousands separators, one Unicode character each.
struct Separators {
    char32_t decimal;
    char32_t thousands;
};

// German until the program reads the user's setting.
inline constexpr Separators kGermanSeparators{U',', U'.'};

void SetSeparators(Separators);
Separators CurrentSeparators();

// Turns the separator settings of a locale (UTF-8 texts) into Separators; a
// setting that is not exactly one character counts as "." and "," respectively.
Separators SeparatorsFromSettings(std::string_view decimal, std::string_view thousands);

// Field text to an extended-precision number, correctly rounded; throws
// ConversionFailure for anything that is no number or leaves the extended range.
long double ParseNumber(std::string_view text, Separators = CurrentSeparators());

// General form, 15 significant digits.
std::string FormatNumber(double, Separators = CurrentSeparators());

// The general form with at most `significant` (1 to 15) significant digits.
std::string FormatSignificant(double, int significant, Separators = CurrentSeparators());

// Grouped thousands and exactly two decimals, at most 8 significant digits.
std::string FormatAmount(double, Separators = CurrentSeparators());

// The same with `decimals` (1 to 8) decimals in place of two.
std::string FormatDecimals(double, int decimals, Separators = CurrentSeparators());

// Rounds to nearest double, ties to even; a result beyond the double range
// throws OverflowFailure, a NaN throws InvalidOperationFailure.
double RoundToDouble(long double);

// A field text as a stored double: ParseNumber, then RoundToDouble.
double ParseDouble(std::string_view text, Separators = CurrentSeparators());

// UTF-8 encoding of one character.
std::string EncodeUtf8(char32_t);

}  // namespace zarnikel
