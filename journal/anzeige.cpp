#include "journal/anzeige.h"

#include <algorithm>
#include <charconv>

namespace zarnikel {

namespace {
constexpr int kStellen = 12;
}  // namespace

std::string Messwert(double wert, Separators separators) {
    return FormatSignificant(wert, kStellen, separators);
}

std::string Messwert(const std::optional<double>& wert, Separators separators) {
    return wert ? Messwert(*wert, separators) : std::string();
}

std::string Berechnet(double wert, Separators separators) { return FormatAmount(wert, separators); }

std::string Berechnet(const std::optional<double>& wert, Separators separators) {
    return wert ? Berechnet(*wert, separators) : std::string();
}

std::string MesswertZumLesen(double wert, char dezimal) {
    char puffer[400];
    const auto ende = std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::fixed);
    std::string text(puffer, ende.ptr);
    std::replace(text.begin(), text.end(), '.', dezimal);
    return text;
}

}  // namespace zarnikel
