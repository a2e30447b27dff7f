#include "calc/bereich.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zarnikel {

std::string MitEinheit(double wert, const char* einheit, Separators separators) {
    std::string text = FormatNumber(wert, separators);
    if (*einheit != '\0') text += std::string(" ") + einheit;
    return text;
}

void Pruefen(const TBereich& b, double wert, Separators separators) {
    // Written so that a NaN fails every comparison.
    const bool ueberMin = b.minOffen ? wert > b.min : wert >= b.min;
    if (ueberMin && wert <= b.max) return;
    const std::string genannt = std::string(b.name) + " " + MitEinheit(wert, b.einheit, separators);
    std::string grund;
    if (b.spanne)
        grund = " liegt außerhalb von " + FormatNumber(b.min, separators) + " bis " +
                MitEinheit(b.max, b.einheit, separators);
    else if (!ueberMin)
        grund = (b.minOffen ? " muss größer als " : " muss mindestens ") +
                MitEinheit(b.min, b.einheit, separators) + " sein";
    else
        grund = " darf höchstens " + MitEinheit(b.max, b.einheit, separators) + " sein";
    throw RangeFailure(b.argument, genannt + grund);
}

double FeldWert(std::string_view text, Separators separators) {
    std::string_view inhalt = text;
    while (!inhalt.empty() && inhalt.front() == ' ') inhalt.remove_prefix(1);
    while (!inhalt.empty() && inhalt.back() == ' ') inhalt.remove_suffix(1);
    if (inhalt.empty()) throw EingabeFailure("Bitte eine Zahl eingeben.");
    try {
        return ParseDouble(inhalt, separators);
    } catch (const ConversionFailure&) {
    } catch (const OverflowFailure&) {
        // ParseNumber takes what long double holds; a double cannot.
        throw EingabeFailure("„" + std::string(inhalt) + "“ ist zu groß.");
    }
    // "2.5" where the decimal separator is a comma: the commonest slip. With
    // three digits after it, "1.000" may as well be a thousand.
    const auto punkt = inhalt.find('.');
    if (separators.decimal == U',' && punkt != std::string_view::npos &&
        inhalt.find('.', punkt + 1) == std::string_view::npos && inhalt.find(',') == std::string_view::npos) {
        const auto liest = [separators](const std::string& t) {
            try {
                ParseDouble(t, separators);
                return true;
            } catch (const ConversionFailure&) {
            } catch (const OverflowFailure&) {
            }
            return false;
        };
        std::string ohne(inhalt), mitKomma(inhalt);
        ohne.erase(punkt, 1);
        mitKomma[punkt] = ',';
        const bool tausend = inhalt.size() - punkt == 4 && punkt > 0 &&
                             std::isdigit(static_cast<unsigned char>(inhalt[punkt - 1]));
        if (tausend && liest(ohne))
            throw EingabeFailure("Bitte ohne Punkt schreiben: " + ohne + " oder " + mitKomma);
        if (liest(mitKomma)) throw EingabeFailure("Bitte mit Komma schreiben: " + mitKomma);
    }
    throw EingabeFailure("„" + std::string(inhalt) + "“ ist keine Zahl.");
}

}  // namespace zarnikel
