#pragma once

#include <limits>

#include "calc/ausbau.h"
#include "calc/bereich.h"
#include "calc/number_text.h"

namespace zarnikel {

// The ranges of every figure the journal stores, whether typed into its
// dialogs, read from a file or received from a device: one definition, so
// that a dialog never takes what the import refuses, or the other way round.
namespace bereich {
inline constexpr TBereich Mostgewicht{"mostgewicht", "Mostgewicht", "°Oe", -50, 400, false, true};
inline constexpr TBereich Temperatur{"temperatur", "Temperatur", "°C", -10, 50, false, true};
inline constexpr TBereich Saeure{"saeure", "Säure", "g/l", 0, 100, false, false};
inline constexpr TBereich PhWert{"ph", "pH-Wert", "", 2, 5, false, true};
inline constexpr TBereich So2Frei{"so2Frei", "freies SO2", "mg/l", 0, 400, false, false};
inline constexpr TBereich Ansatzmenge{"menge", "Menge", "l", 0, kMaxLiter, true, false};
inline constexpr TBereich HefeAlkMin{"hefeAlkMin", "Mindesttoleranz", "% vol", 0, 25, false, true};
inline constexpr TBereich HefeAlkMax{"hefeAlkMax", "Höchsttoleranz", "% vol", 0, 25, false, true};
// A measure's amount in grams has no sensible upper end, only a finite one.
inline constexpr TBereich MassnahmeGramm{
    "massnahmeMenge", "Menge", "g", 0, std::numeric_limits<double>::max(), false, false};
inline constexpr TBereich MassnahmeLiter{"massnahmeMenge", "Menge", "l",  0,
                                         kMaxLiter,        false,   false};
// What a hydrometer or logger reports as gravity: a density, or °Plato read
// off the same table as °Brix. The two overlap only where no must lies.
inline constexpr TBereich Dichte{"dichte", "Dichte", "", 0.98, 1.2, false, true};
inline constexpr TBereich Plato{"plato", "Plato", "°P", -5, 40, false, true};
inline constexpr TBereich Batterie{"batterie", "Batteriespannung", "V", 0, 5, false, true};
}  // namespace bereich

enum class TTemperaturEinheit { Celsius, Fahrenheit, Kelvin };

// A temperature in °C; one from °F or K to 0.01, as no thermometer reads finer.
double GradCelsius(double wert, TTemperaturEinheit einheit);

// Throws RangeFailure for argument "hefeAlkMax" when the yeast's minimum
// tolerance lies above its maximum.
void HefeToleranzenPruefen(double min, double max, Separators = CurrentSeparators());

// `wert` rounded to `stellen` decimals (0 to 6), as the nearest double to
// that decimal, so that it shows without noise: a reading converted from
// another scale or unit holds no more than its source could.
double AufStellen(double wert, int stellen);

}  // namespace zarnikel
