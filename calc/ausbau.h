#pragma once

#include <string>

#include "calc/bereich.h"
#include "calc/number_text.h"

namespace zarnikel {

// The litre fields of the calculator pages: up to 100,000 l, so that no
// result needs an exponent or more room than its field has.
inline constexpr double kMaxLiter = 100000;

// Must weight that ferments to 1 % vol of alcohol.
inline constexpr double kOechsleProVolProzent = 7.9;

// The range of each argument below.
namespace bereich {
inline constexpr TBereich OeVorher{"oeVorher", "Mostgewicht vor der Gärung", "°Oe", 0, 400, false,
                                   true};
inline constexpr TBereich OeJetzt{"oeJetzt", "Mostgewicht jetzt", "°Oe", -50, 400, false, true};
inline constexpr TBereich Oe{"oe", "gemessenes Mostgewicht", "°Oe", -50, 400, false, true};
inline constexpr TBereich Grad{"grad", "Mosttemperatur", "°C", 0, 40, false, true};
inline constexpr TBereich EichGrad{"eichGrad", "Eichtemperatur", "°C", 0, 40, false, true};
inline constexpr TBereich SaftLiter{"saftLiter", "Saftmenge", "l", 0, kMaxLiter, true, false};
inline constexpr TBereich SaftSaeure{"saftSaeure", "Säure des Saftes", "g/l", 0, 100, false, false};
inline constexpr TBereich ZielSaeure{"zielSaeure", "gewünschte Säure", "g/l", 0, 100, true, false};
inline constexpr TBereich SaftOe{"saftOe", "Mostgewicht des Saftes", "°Oe", 0, 400, false, true};
inline constexpr TBereich Liter{"liter", "Weinmenge", "l", 0, kMaxLiter, false, false};
inline constexpr TBereich So2{"so2MgProLiter", "SO2-Zugabe", "mg/l", 0, 400, false, false};
inline constexpr TBereich Sorbat{"mgProLiter", "Kaliumsorbat", "mg/l", 0, 1000, false, false};
}  // namespace bereich

// The calculations of the fermentation and finishing page, in plain double
// arithmetic. A value outside its range in `bereich` throws RangeFailure,
// whose message names the value and the range it must lie in (written with
// `separators`). Within these ranges every result is a finite number.
//
// A must weight measured before fermentation (of must or juice) is at least
// 0 °Oe. A reading taken during or after fermentation may be negative: the
// alcohol makes the liquid lighter than water, so a dry wine reads below 0.

// Alcohol formed so far, % vol; oeJetzt may not exceed oeVorher.
double AlkoholJetzt(double oeVorher, double oeJetzt, Separators = CurrentSeparators());

// Alcohol once all the sugar has fermented, % vol.
double MoeglicherAlkohol(double oeVorher, Separators = CurrentSeparators());

// A hydrometer reading `oe` taken at `grad` °C as it would read at the
// instrument's calibration temperature `eichGrad`.
double TemperaturKorrektur(double oe, double grad, double eichGrad,
                           Separators = CurrentSeparators());

struct TVerduennung {
    double Wasser;       // litres of water to add
    double Gesamtmenge;  // litres of juice and water
    double Mostgewicht;  // °Oe of the diluted juice
};

// Water that brings saftLiter of juice with saftSaeure g/l of acid down to
// zielSaeure g/l; none for a juice that is no sourer than wanted. A wanted
// acid that would need more than kMaxLiter in all is out of range.
TVerduennung Verduennen(double saftLiter, double saftSaeure, double zielSaeure, double saftOe,
                        Separators = CurrentSeparators());

// Grams of potassium metabisulphite that give so2MgProLiter of SO2.
double Kaliumpyrosulfit(double liter, double so2MgProLiter, Separators = CurrentSeparators());

// Grams of potassium sorbate for mgProLiter.
double Kaliumsorbat(double liter, double mgProLiter, Separators = CurrentSeparators());

// A result as FormatAmount shows it, to two decimals, written the way a field
// reads it back: without thousands separators and trailing zeros (1250 gives
// "1250", 16 gives "16", 32,0833 gives "32,08").
std::string AlsEingabe(double result, Separators = CurrentSeparators());

}  // namespace zarnikel
