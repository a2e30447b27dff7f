#pragma once

#include <string>

#include "calc/number_text.h"

namespace zarnikel {

// The calculations of the fermentation and finishing page, in plain double
// arithmetic. A value out of range throws RangeFailure, whose message names
// the value and the range it must lie in (written with `separators`); a
// result beyond the double range throws OverflowFailure.
//
// A must weight measured before fermentation (of must or juice) is at least
// 0 °Oe. A reading taken during or after fermentation may be negative: the
// alcohol makes the liquid lighter than water, so a dry wine reads below 0.

// Alcohol formed so far, % vol; oeJetzt may not exceed oeVorher.
double AlkoholJetzt(double oeVorher, double oeJetzt, Separators = CurrentSeparators());

// Alcohol once all the sugar has fermented, % vol.
double MoeglicherAlkohol(double oeVorher, Separators = CurrentSeparators());

// A hydrometer reading `oe` taken at `grad` °C as it would read at the
// instrument's calibration temperature `eichGrad`; both temperatures lie in
// 0 to 40 °C, and the reading above -1000 °Oe (a positive density).
double TemperaturKorrektur(double oe, double grad, double eichGrad,
                           Separators = CurrentSeparators());

struct TVerduennung {
    double Wasser;       // litres of water to add
    double Gesamtmenge;  // litres of juice and water
    double Mostgewicht;  // °Oe of the diluted juice
};

// Water that brings saftLiter of juice with saftSaeure g/l of acid down to
// zielSaeure g/l; none for a juice that is no sourer than wanted.
// saftLiter and zielSaeure are above 0, saftSaeure and saftOe at least 0.
TVerduennung Verduennen(double saftLiter, double saftSaeure, double zielSaeure, double saftOe,
                        Separators = CurrentSeparators());

// Grams of potassium metabisulphite that give so2MgProLiter of SO2; both
// arguments at least 0.
double Kaliumpyrosulfit(double liter, double so2MgProLiter, Separators = CurrentSeparators());

// Grams of potassium sorbate for mgProLiter; both arguments at least 0.
double Kaliumsorbat(double liter, double mgProLiter, Separators = CurrentSeparators());

// A result as FormatAmount shows it, to two decimals, written the way a field
// reads it back: without thousands separators and trailing zeros (1250 gives
// "1250", 16 gives "16", 32,0833 gives "32,08").
std::string AlsEingabe(double result, Separators = CurrentSeparators());

}  // namespace zarnikel
