#pragma once

#include <array>
#include <string_view>

#include "calc/number_text.h"
#include "calc/zucker_seite.h"

namespace zarnikel {

// Inputs and results of one run of Berechnen.
struct TZuckerWerte {
    double AlkTolMin = 0;
    double AlkTolMax = 0;
    double Mostgewicht = 0;
    // Kept as parsed: they enter their products unrounded.
    long double Ansatzmenge = 0;
    long double Restsuesse = 0;
    double MinOe = 0;
    double MaxOe = 0;
    double ZuckerMinGl = 0;
    double ZuckerMaxGl = 0;
    double TatZuckerGl = 0;
    double ZuckerMinDiff = 0;
    double ZuckerMaxDiff = 0;
    double AufzuckerMin = 0;
    double AufzuckerMax = 0;
    double RestsuesseMengeMin = 0;
    double RestsuesseMengeMax = 0;
    double CyclamatMin = 0;
    double CyclamatMax = 0;
    double AspartamMin = 0;
    double AspartamMax = 0;
    double SaccharinMin = 0;
    double SaccharinMax = 0;
};

// The input fields and the result fields of the sugar page.
inline constexpr std::array<std::string_view, 5> kZuckerEingaben{
    "AlkTolMinEdit", "AlkTolMaxEdit", "MostgewichtEdit", "MengeEdit", "RestsuesseEdit"};
extern const std::array<std::string_view, 18> kZuckerErgebnisse;

// Puts every result field back to its start, "0" in the normal colour: the
// results no longer belong to what the inputs show.
void ErgebnisseLeeren(TZuckerSeite& seite);

// The calculation alone, from the five input texts; throws CalcFailure.
TZuckerWerte ZuckerWerteBerechnen(TZuckerSeite& seite, Separators);

// Reads the inputs, computes, and writes all results with the warning and the
// red marks, or shows the error box and changes nothing. Never throws a
// calculation failure.
void Berechnen(TZuckerSeite& seite);
void Berechnen(TZuckerSeite& seite, Separators);

}  // namespace zarnikel
