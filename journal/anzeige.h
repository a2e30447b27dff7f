#pragma once

#include <optional>
#include <string>

#include "calc/number_text.h"

namespace zarnikel {

// How the journal writes its figures, in the window's table, the curve's
// hints, the batch sheet and the CSV export alike.

// A stored reading or amount as it was typed or imported. Twelve
// significant digits hold any figure a person types or a logger sends, and
// hide the conversion noise (90,0000000000001) that older files may carry.
std::string Messwert(double wert, Separators = CurrentSeparators());
std::string Messwert(const std::optional<double>& wert, Separators = CurrentSeparators());

// A figure the journal computes for display (alcohol, degree of
// fermentation): two decimals.
std::string Berechnet(double wert, Separators = CurrentSeparators());
std::string Berechnet(const std::optional<double>& wert, Separators = CurrentSeparators());

// A reading for a file that is read back: the shortest decimal that gives
// the same double again, with `dezimal` as its decimal mark.
std::string MesswertZumLesen(double wert, char dezimal);

}  // namespace zarnikel
