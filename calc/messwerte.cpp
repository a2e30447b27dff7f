#include "calc/messwerte.h"

#include <cmath>

namespace zarnikel {

void HefeToleranzenPruefen(double min, double max, Separators separators) {
    if (min <= max) return;
    throw RangeFailure(bereich::HefeAlkMax.argument, "Höchsttoleranz " +
                                                         MitEinheit(max, "% vol", separators) +
                                                         " liegt unter der Mindesttoleranz " +
                                                         MitEinheit(min, "% vol", separators));
}

double GradCelsius(double wert, TTemperaturEinheit einheit) {
    switch (einheit) {
        case TTemperaturEinheit::Fahrenheit:
            return AufStellen((wert - 32) * 5 / 9, 2);
        case TTemperaturEinheit::Kelvin:
            return AufStellen(wert - 273.15, 2);
        case TTemperaturEinheit::Celsius:
            break;
    }
    return wert;
}

double AufStellen(double wert, int stellen) {
    static constexpr double kZehnHoch[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (!std::isfinite(wert) || stellen < 0 || stellen > 6) return wert;
    const double faktor = kZehnHoch[stellen];
    const double skaliert = std::round(wert * faktor);
    // Beyond 2^53 every double is an integer already.
    if (!(std::fabs(skaliert) < 9007199254740992.0)) return wert;
    return skaliert / faktor;
}

}  // namespace zarnikel
