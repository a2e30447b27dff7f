#pragma once

#include "calc/ausbau.h"
#include "calc/bereich.h"
#include "calc/number_text.h"

namespace zarnikel {

// The calculations of the page "Messen & Mischen", in plain double
// arithmetic, with failures as on the fermentation page: a value outside its
// range throws RangeFailure naming the value and its range.

// The must-weight scales of German, Austrian and English-language sources:
// °Oechsle, °Brix, °KMW (Klosterneuburger Mostwaage), °Baumé, density (the
// specific gravity, 1.0xx) and the potential alcohol in % vol.
enum class Skala { Oechsle, Brix, KMW, Baume, Dichte, Alkohol };

// One must weight on every scale.
struct TMostgewichte {
    double Oechsle, Brix, KMW, Baume, Dichte, Alkohol;
};

// Its Oechsle value must lie in -50 to 400 °Oe.
inline constexpr double kMinOechsle = -50;
inline constexpr double kMaxOechsle = 400;

// The reading `wert` on `skala`, on every scale; its own scale gives `wert`
// back unchanged. Density is 1 + °Oe/1000; °Brix follows from it by the cubic
// of the refractometer and hydrometer tables, °KMW by Babo's relation
// °Oe = KMW · (0.022 · KMW + 4.54), both closer to the published tables than
// the sugar page's linear conversions, which stay as that page's design.
// Throws RangeFailure for argument "wert".
TMostgewichte MostgewichtAus(Skala skala, double wert, Separators = CurrentSeparators());

struct TSchwefelNachPh {
    double FreiNoetig;        // free SO2 the wine needs, mg/l
    double Zugabe;            // SO2 to add, mg/l
    double Kaliumpyrosulfit;  // grams of potassium metabisulphite
};

// The free SO2 that holds `molekular` mg/l of molecular SO2 at the wine's pH
// (pKa 1.81), less what was measured, and the metabisulphite that adds it.
TSchwefelNachPh SchwefelNachPh(double liter, double ph, double molekular, double freiGemessen,
                               Separators = CurrentSeparators());

struct TVerschnitt {
    double MengeB;       // litres of wine B to add
    double Gesamtmenge;  // litres in all
};

// Wine B that brings mengeA litres of wine A from wertA to `ziel` (the
// Pearson square); the values may be acid, alcohol, sugar or must weight, so
// long as all three are the same. The target lies between the two values and
// is not wertB; wertA itself needs no B. A target that would need more than
// kMaxLiter in all is out of range.
TVerschnitt Verschnitt(double mengeA, double wertA, double wertB, double ziel,
                       Separators = CurrentSeparators());

namespace bereich {
inline constexpr TBereich PhLiter{"liter", "Weinmenge", "l", 0, kMaxLiter, true, false};
inline constexpr TBereich Ph{"ph", "pH-Wert", "", 2.5, 4.5, false, true};
inline constexpr TBereich Molekular{"molekular", "molekulares SO2", "mg/l", 0, 3, true, false};
inline constexpr TBereich FreiGemessen{"freiGemessen", "freies SO2 gemessen", "mg/l", 0, 400, false,
                                       false};
inline constexpr TBereich MengeA{"mengeA", "Wein A", "l", 0, kMaxLiter, true, false};
inline constexpr TBereich WertA{"wertA", "Wert A", "", -100, 1000, false, true};
inline constexpr TBereich WertB{"wertB", "Wert B", "", -100, 1000, false, true};
inline constexpr TBereich Ziel{"ziel", "Zielwert", "", -100, 1000, false, true};
}  // namespace bereich

}  // namespace zarnikel
