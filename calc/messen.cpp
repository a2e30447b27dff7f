#include "calc/messen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/failures.h"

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
        case Skala::Oechsle:
            return {"Oechsle", "°Oe"};
        case Skala::Brix:
            return {"Brix", "°Bx"};
        case Skala::KMW:
            return {"KMW", "°KMW"};
        case Skala::Baume:
            return {"Baumé", "°Bé"};
        case Skala::Dichte:
            return {"Dichte", "g/ml"};
        case Skala::Alkohol:
            return {"möglicher Alkohol", "Vol%"};
    }
    return {"", ""};
}

// °Brix (°Plato alike) from the density d by the cubic of the refractometer
// and hydrometer tables, 182.4601·d³ − 775.6821·d² + 1262.7794·d − 669.5622,
// here expanded exactly about d = 1 in x = d − 1 = °Oe/1000: near water the
// terms of the d form, around 1000 each, would cancel away the small result.
constexpr double kBrix0 = -0.0048;
constexpr double kBrix1 = 258.7955;
constexpr double kBrix2 = -228.3018;
constexpr double kBrix3 = 182.4601;

double BrixAusX(double x) { return ((kBrix3 * x + kBrix2) * x + kBrix1) * x + kBrix0; }
double BrixSteigung(double x) { return (3 * kBrix3 * x + 2 * kBrix2) * x + kBrix1; }

// The x of a Brix reading. The cubic's slope never falls below 163, so each
// reading has exactly one x: Newton's method, kept inside a bracket that
// bisection narrows wherever a step would leave it, until the bracket holds
// two neighbouring doubles. Any finite reading gives a finite x.
double XAusBrix(double brix) {
    if (!std::isfinite(brix)) return brix;
    double lo = kMinOechsle / 1000, hi = kMaxOechsle / 1000;
    // Past the double range the cubic is infinite, which still brackets.
    while (BrixAusX(lo) > brix) lo *= 2;
    while (BrixAusX(hi) < brix) hi *= 2;
    double x = std::clamp((brix - kBrix0) / kBrix1, lo, hi);
    for (;;) {
        const double f = BrixAusX(x) - brix;
        if (f == 0) return x;
        (f < 0 ? lo : hi) = x;
        const double mitte = lo + (hi - lo) / 2;
        if (mitte <= lo || mitte >= hi) break;
        double weiter = x - f / BrixSteigung(x);
        // A step too small to move x moves it by one double towards the root.
        if (weiter == x) weiter = std::nextafter(x, f < 0 ? hi : lo);
        if (!(weiter > lo && weiter < hi)) weiter = mitte;
        x = weiter;
    }
    return std::fabs(BrixAusX(lo) - brix) <= std::fabs(BrixAusX(hi) - brix) ? lo : hi;
}

// Babo's relation: °Oe = KMW · (0.022 · KMW + 4.54).
constexpr double kBaboQuadrat = 0.022;
constexpr double kBaboLinear = 4.54;

double OechsleAusKMW(double kmw) {
    // Below its vertex at −103.2 °KMW (−234.2 °Oe) the parabola turns back up;
    // a reading there lies far below the range and stands for no Oechsle value.
    if (kmw < -kBaboLinear / (2 * kBaboQuadrat)) return -INFINITY;
    return kmw * (kBaboQuadrat * kmw + kBaboLinear);
}

// The root of Babo's quadratic nearer zero, which has the sign of °Oe; it is
// real down to −234.2 °Oe, so for the whole range. Written as 2c/(b + √…)
// because the textbook (√… − b)/2a cancels at small must weights.
double KMWAusOechsle(double oechsle) {
    return 2 * oechsle /
           (kBaboLinear + std::sqrt(kBaboLinear * kBaboLinear + 4 * kBaboQuadrat * oechsle));
}

double InOechsle(Skala skala, double wert) {
    switch (skala) {
        case Skala::Oechsle:
            return wert;
        case Skala::Brix:
            return XAusBrix(wert) * 1000;
        case Skala::KMW:
            return OechsleAusKMW(wert);
        case Skala::Baume:
            return (145 / (145 - wert) - 1) * 1000;
        case Skala::Dichte:
            return (wert - 1) * 1000;
        case Skala::Alkohol:
            return wert * kOechsleProVolProzent;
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
            eigen(Skala::Brix, BrixAusX(o / 1000)),
            eigen(Skala::KMW, KMWAusOechsle(o)),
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
                                                       " liegt nicht zwischen Wert A " +
                                                       zahl(wertA) + " und Wert B " + zahl(wertB));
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
