#include "calc/ausbau.h"

#include <algorithm>
#include <cmath>

#include "calc/bereich.h"
#include "calc/failures.h"

namespace zarnikel {
namespace {

// Share of SO2 in the mass of potassium metabisulphite.
constexpr double kSo2Anteil = 0.576;

// A last guard: within the ranges no result is infinite or NaN.
double Endlich(double ergebnis) {
    if (std::isnan(ergebnis)) throw InvalidOperationFailure();
    if (std::isinf(ergebnis)) throw OverflowFailure();
    return ergebnis;
}

// A hydrometer's reading correction at t °C, a cubic fit in degrees
// Fahrenheit that grows with the temperature; only its ratio between two
// temperatures is used.
double Wasserdichte(double t) {
    const double f = t * 9 / 5 + 32;
    return 1.00130346 - 0.000134722124 * f + 0.00000204052596 * (f * f) -
           0.00000000232820948 * (f * f * f);
}

}  // namespace

double AlkoholJetzt(double oeVorher, double oeJetzt, Separators separators) {
    Pruefen(bereich::OeVorher, oeVorher, separators);
    Pruefen(bereich::OeJetzt, oeJetzt, separators);
    if (oeJetzt > oeVorher)
        throw RangeFailure(bereich::OeJetzt.argument, std::string(bereich::OeJetzt.name) + " " +
                                                          MitEinheit(oeJetzt, "°Oe", separators) +
                                                          " liegt über dem " +
                                                          bereich::OeVorher.name + " " +
                                                          MitEinheit(oeVorher, "°Oe", separators));
    return Endlich((oeVorher - oeJetzt) / kOechsleProVolProzent);
}

double MoeglicherAlkohol(double oeVorher, Separators separators) {
    Pruefen(bereich::OeVorher, oeVorher, separators);
    return Endlich(oeVorher / kOechsleProVolProzent);
}

double TemperaturKorrektur(double oe, double grad, double eichGrad, Separators separators) {
    Pruefen(bereich::Oe, oe, separators);
    Pruefen(bereich::Grad, grad, separators);
    Pruefen(bereich::EichGrad, eichGrad, separators);
    const double dichte = 1 + oe / 1000;
    return Endlich((dichte * Wasserdichte(grad) / Wasserdichte(eichGrad) - 1) * 1000);
}

TVerduennung Verduennen(double saftLiter, double saftSaeure, double zielSaeure, double saftOe,
                        Separators separators) {
    Pruefen(bereich::SaftLiter, saftLiter, separators);
    Pruefen(bereich::SaftSaeure, saftSaeure, separators);
    Pruefen(bereich::ZielSaeure, zielSaeure, separators);
    Pruefen(bereich::SaftOe, saftOe, separators);
    if (saftSaeure <= zielSaeure) return {0, saftLiter, saftOe};
    const double gesamtmenge = saftLiter * saftSaeure / zielSaeure;
    // A wanted acid near 0 would ask for an ocean of water.
    if (!(gesamtmenge <= kMaxLiter))
        throw RangeFailure(bereich::ZielSaeure.argument,
                           "Für die gewünschte Säure " + MitEinheit(zielSaeure, "g/l", separators) +
                               " wären mehr als " + MitEinheit(kMaxLiter, "l", separators) +
                               " Saft und Wasser nötig");
    return {Endlich(gesamtmenge - saftLiter), gesamtmenge,
            Endlich(saftOe * saftLiter / gesamtmenge)};
}

double Kaliumpyrosulfit(double liter, double so2MgProLiter, Separators separators) {
    Pruefen(bereich::Liter, liter, separators);
    Pruefen(bereich::So2, so2MgProLiter, separators);
    return Endlich(liter * so2MgProLiter / 1000 / kSo2Anteil);
}

double Kaliumsorbat(double liter, double mgProLiter, Separators separators) {
    Pruefen(bereich::Liter, liter, separators);
    Pruefen(bereich::Sorbat, mgProLiter, separators);
    return Endlich(liter * mgProLiter / 1000);
}

std::string AlsEingabe(double result, Separators separators) {
    // FormatAmount's rounding, with thousands marks that are easy to drop.
    constexpr Separators kLesbar{U'.', U'\''};
    std::string gezeigt = FormatAmount(result, kLesbar);
    gezeigt.erase(std::remove(gezeigt.begin(), gezeigt.end(), '\''), gezeigt.end());
    return FormatNumber(ParseDouble(gezeigt, kLesbar), separators);
}

}  // namespace zarnikel
