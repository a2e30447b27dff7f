#include "calc/ausbau.h"

#include <algorithm>
#include <cmath>

#include "calc/failures.h"

namespace zarnikel {
namespace {

constexpr double kOechsleProVolProzent = 7.9;
// Share of SO2 in the mass of potassium metabisulphite.
constexpr double kSo2Anteil = 0.576;
constexpr double kMinGrad = 0;
constexpr double kMaxGrad = 40;

// An argument as the messages name it.
struct TGroesse {
    const char* argument;
    const char* name;
    const char* einheit;
};

constexpr TGroesse kOeVorher{"oeVorher", "Mostgewicht vor der Gärung", "°Oe"};
constexpr TGroesse kOeJetzt{"oeJetzt", "Mostgewicht jetzt", "°Oe"};
constexpr TGroesse kOe{"oe", "gemessenes Mostgewicht", "°Oe"};
constexpr TGroesse kGrad{"grad", "Mosttemperatur", "°C"};
constexpr TGroesse kEichGrad{"eichGrad", "Eichtemperatur", "°C"};
constexpr TGroesse kSaftLiter{"saftLiter", "Saftmenge", "l"};
constexpr TGroesse kSaftSaeure{"saftSaeure", "Säure des Saftes", "g/l"};
constexpr TGroesse kZielSaeure{"zielSaeure", "gewünschte Säure", "g/l"};
constexpr TGroesse kSaftOe{"saftOe", "Mostgewicht des Saftes", "°Oe"};
constexpr TGroesse kLiter{"liter", "Weinmenge", "l"};
constexpr TGroesse kSo2{"so2MgProLiter", "SO2-Zugabe", "mg/l"};
constexpr TGroesse kSorbat{"mgProLiter", "Kaliumsorbat", "mg/l"};

std::string Mit(double wert, const char* einheit, Separators separators) {
    return FormatNumber(wert, separators) + " " + einheit;
}

std::string Genannt(const TGroesse& g, double wert, Separators separators) {
    return std::string(g.name) + " " + Mit(wert, g.einheit, separators);
}

// The comparisons are written so that a NaN fails them too.
void Mindestens(const TGroesse& g, double wert, double minimum, Separators separators) {
    if (!(wert >= minimum))
        throw RangeFailure(g.argument, Genannt(g, wert, separators) + " muss mindestens " +
                                           Mit(minimum, g.einheit, separators) + " sein");
}

void GroesserAls(const TGroesse& g, double wert, double grenze, Separators separators) {
    if (!(wert > grenze))
        throw RangeFailure(g.argument, Genannt(g, wert, separators) + " muss größer als " +
                                           Mit(grenze, g.einheit, separators) + " sein");
}

void Temperatur(const TGroesse& g, double wert, Separators separators) {
    if (!(wert >= kMinGrad && wert <= kMaxGrad))
        throw RangeFailure(g.argument, Genannt(g, wert, separators) + " liegt außerhalb von " +
                                           FormatNumber(kMinGrad, separators) + " bis " +
                                           Mit(kMaxGrad, g.einheit, separators));
}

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
    Mindestens(kOeVorher, oeVorher, 0, separators);
    if (!(oeJetzt <= oeVorher))
        throw RangeFailure(kOeJetzt.argument,
                           Genannt(kOeJetzt, oeJetzt, separators) + " liegt über dem " +
                               Genannt(kOeVorher, oeVorher, separators));
    return Endlich((oeVorher - oeJetzt) / kOechsleProVolProzent);
}

double MoeglicherAlkohol(double oeVorher, Separators separators) {
    Mindestens(kOeVorher, oeVorher, 0, separators);
    return Endlich(oeVorher / kOechsleProVolProzent);
}

double TemperaturKorrektur(double oe, double grad, double eichGrad, Separators separators) {
    GroesserAls(kOe, oe, -1000, separators);
    Temperatur(kGrad, grad, separators);
    Temperatur(kEichGrad, eichGrad, separators);
    const double dichte = 1 + oe / 1000;
    return Endlich((dichte * Wasserdichte(grad) / Wasserdichte(eichGrad) - 1) * 1000);
}

TVerduennung Verduennen(double saftLiter, double saftSaeure, double zielSaeure, double saftOe,
                        Separators separators) {
    GroesserAls(kSaftLiter, saftLiter, 0, separators);
    Mindestens(kSaftSaeure, saftSaeure, 0, separators);
    GroesserAls(kZielSaeure, zielSaeure, 0, separators);
    Mindestens(kSaftOe, saftOe, 0, separators);
    if (saftSaeure <= zielSaeure) return {0, Endlich(saftLiter), Endlich(saftOe)};
    const double gesamtmenge = Endlich(saftLiter * saftSaeure / zielSaeure);
    return {Endlich(gesamtmenge - saftLiter), gesamtmenge,
            Endlich(saftOe * saftLiter / gesamtmenge)};
}

double Kaliumpyrosulfit(double liter, double so2MgProLiter, Separators separators) {
    Mindestens(kLiter, liter, 0, separators);
    Mindestens(kSo2, so2MgProLiter, 0, separators);
    return Endlich(liter * so2MgProLiter / 1000 / kSo2Anteil);
}

double Kaliumsorbat(double liter, double mgProLiter, Separators separators) {
    Mindestens(kLiter, liter, 0, separators);
    Mindestens(kSorbat, mgProLiter, 0, separators);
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
