#include "calc/messen.h"

#include <cmath>
#include <string>

#include "calc/failures.h"
#include "calc/must_weight.h"

namespace zarnikel {
namespace {

// Acid dissociation constant of SO2 in wine, as pKa.
constexpr double kPka = 1.81;

struct TSkalaName {
    const char* name;
    const char* einheit;
};

TSkalaName Benannt(Skala skala) {
    switch (skala) {
        case Skala::Oechsle: return {"Oechsle", "°Oe"};
        case Skala::Brix: return {"Brix", "°Bx"};
        case Skala::KMW: return {"KMW", "°KMW"};
        case Skala::Baume: return {"Baumé", "°Bé"};
        case Skala::Dichte: return {"Dichte", "g/ml"};
        case Skala::Alkohol: return {"möglicher Alkohol", "Vol%"};
    }
    return {"", ""};
}

// The conversions round to double and throw past its range; a reading that
// large is simply far out of range.
template <typename Umrechnung>
double OderUnendlich(Umrechnung umrechnung, double wert) {
    try {
        return umrechnung(wert);
    } catch (const OverflowFailure&) {
        return std::signbit(wert) ? -INFINITY : INFINITY;
    }
}

double InOechsle(Skala skala, double wert) {
    switch (skala) {
        case Skala::Oechsle: return wert;
        case Skala::Brix: return OderUnendlich(Brix2Oe, wert);
        case Skala::KMW: return OderUnendlich(KMW2Oe, wert);
        case Skala::Baume: return (145 / (145 - wert) - 1) * 1000;
        case Skala::Dichte: return (wert - 1) * 1000;
        case Skala::Alkohol: return wert * kOechsleProVolProzent;
    }
    return NAN;
}

}  // namespace

TMostgewichte MostgewichtAus(Skala skala, double wert, Separators separators) {
    const double o = InOechsle(skala, wert);
    if (!(o >= kMinOechsle && o <= kMaxOechsle)) {
        const TSkalaName s = Benannt(skala);
        std::string grund = std::string(s.name) + " " + MitEinheit(wert, s.einheit, separators);
        // Beyond the own scale, the Oechsle value shows why.
        if (skala != Skala::Oechsle && std::isfinite(o))
            grund += " entspricht " + FormatAmount(o, separators) + " °Oe und";
        grund += " liegt außerhalb von " + FormatNumber(kMinOechsle, separators) + " bis " +
                 MitEinheit(kMaxOechsle, "°Oe", separators);
        throw RangeFailure("wert", grund);
    }
    const auto eigen = [&](Skala s, double umgerechnet) { return s == skala ? wert : umgerechnet; };
    return {eigen(Skala::Oechsle, o),
            eigen(Skala::Brix, Oe2Brix(o)),
            eigen(Skala::KMW, Oe2KMW(o)),
            eigen(Skala::Baume, 145 - 145 / (1 + o / 1000)),
            eigen(Skala::Dichte, 1 + o / 1000),
            eigen(Skala::Alkohol, o / kOechsleProVolProzent)};
}

TSchwefelNachPh SchwefelNachPh(double liter, double ph, double molekular, double freiGemessen,
                               Separators separators) {
    Pruefen(bereich::PhLiter, liter, separators);
    Pruefen(bereich::Ph, ph, separators);
    Pruefen(bereich::Molekular, molekular, separators);
    Pruefen(bereich::FreiGemessen, freiGemessen, separators);
    const double noetig = molekular * (1 + std::pow(10.0, ph - kPka));
    const double zugabe = noetig - freiGemessen < 0 ? 0 : noetig - freiGemessen;
    // Beyond what the fermentation page lets one add, the wine is past
    // saving by sulphite; the pH is what drives the figure up.
    if (zugabe > bereich::So2.max)
        throw RangeFailure(bereich::Ph.argument,
                           "Bei pH-Wert " + FormatNumber(ph, separators) + " wären " +
                               FormatAmount(zugabe, separators) + " mg/l SO2 zuzugeben, mehr als " +
                               MitEinheit(bereich::So2.max, "mg/l", separators));
    return {noetig, zugabe, Kaliumpyrosulfit(liter, zugabe, separators)};
}

TVerschnitt Verschnitt(double mengeA, double wertA, double wertB, double ziel,
                       Separators separators) {
    Pruefen(bereich::MengeA, mengeA, separators);
    Pruefen(bereich::WertA, wertA, separators);
    Pruefen(bereich::WertB, wertB, separators);
    Pruefen(bereich::Ziel, ziel, separators);
    if (ziel == wertA) return {0, mengeA};
    const auto zahl = [separators](double w) { return FormatNumber(w, separators); };
    if (ziel == wertB)
        throw RangeFailure(bereich::Ziel.argument,
                           "Zielwert " + zahl(ziel) + " darf nicht gleich Wert B sein");
    const bool dazwischen = (wertA < ziel && ziel < wertB) || (wertB < ziel && ziel < wertA);
    if (!dazwischen)
        throw RangeFailure(bereich::Ziel.argument, "Zielwert " + zahl(ziel) +
                                                       " liegt nicht zwischen Wert A " + zahl(wertA) +
                                                       " und Wert B " + zahl(wertB));
    const double mengeB = mengeA * (wertA - ziel) / (ziel - wertB);
    const double gesamt = mengeA + mengeB;
    // A target close to wertB asks for ever more of B.
    if (!(gesamt <= kMaxLiter))
        throw RangeFailure(bereich::Ziel.argument,
                           "Für den Zielwert " + zahl(ziel) + " wären mehr als " +
                               MitEinheit(kMaxLiter, "l", separators) + " Wein nötig");
    return {mengeB, gesamt};
}

}  // namespace zarnikel
