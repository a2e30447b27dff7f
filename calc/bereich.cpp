#include "calc/bereich.h"

#include <algorithm>
#include <cctype>
#include <optional>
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

namespace {

// Blanks, tabs, line breaks and the no-break spaces that a pasted value
// brings along.
std::string_view OhneRand(std::string_view text) {
    static constexpr std::string_view kRaender[] = {" ",  "\t",       "\r",
                                                    "\n", "\xC2\xA0", "\xE2\x80\xAF"};
    for (bool weiter = true; weiter;) {
        weiter = false;
        for (const std::string_view r : kRaender) {
            if (text.starts_with(r)) text.remove_prefix(r.size()), weiter = true;
            if (text.ends_with(r)) text.remove_suffix(r.size()), weiter = true;
        }
    }
    return text;
}

bool NurZiffern(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1.562,50" or "1.000.000" as the program shows amounts: the same number
// without its thousands separators, if every group after the first has
// three digits. A single separator without decimals ("1.000") stays
// ambiguous and gives nothing.
std::optional<std::string> OhneTausender(std::string_view text, Separators separators) {
    const std::string tausend = EncodeUtf8(separators.thousands);
    const std::string dezimal = EncodeUtf8(separators.decimal);
    if (tausend == dezimal || text.find(tausend) == std::string_view::npos) return std::nullopt;
    std::string_view rest = text;
    std::string ohne;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        ohne += rest.front();
        rest.remove_prefix(1);
    }
    const auto komma = rest.find(dezimal);
    const std::string_view ganz = rest.substr(0, komma);
    if (komma != std::string_view::npos) {
        const std::string_view nachkomma = rest.substr(komma + dezimal.size());
        if (nachkomma.empty() || !NurZiffern(nachkomma)) return std::nullopt;
    }
    int gruppen = 0;
    std::size_t von = 0;
    for (;;) {
        const auto bis = ganz.find(tausend, von);
        const std::string_view gruppe =
            ganz.substr(von, bis == std::string_view::npos ? bis : bis - von);
        const bool erste = gruppen == 0;
        if (!NurZiffern(gruppe) || gruppe.empty() || gruppe.size() > 3 ||
            (!erste && gruppe.size() != 3))
            return std::nullopt;
        ohne += gruppe;
        ++gruppen;
        if (bis == std::string_view::npos) break;
        von = bis + tausend.size();
    }
    if (komma == std::string_view::npos && gruppen < 3) return std::nullopt;
    if (komma != std::string_view::npos) ohne += rest.substr(komma);
    return ohne;
}

}  // namespace

double FeldWert(std::string_view text, Separators separators) {
    const std::string_view inhalt = OhneRand(text);
    if (inhalt.empty()) throw EingabeFailure("Bitte eine Zahl eingeben.");
    const auto zuGross = [&] {
        // ParseNumber takes what long double holds; a double cannot.
        return EingabeFailure("„" + std::string(inhalt) + "“ ist zu groß.");
    };
    try {
        return ParseDouble(inhalt, separators);
    } catch (const ConversionFailure&) {
    } catch (const OverflowFailure&) {
        throw zuGross();
    }
    if (const std::optional<std::string> ohne = OhneTausender(inhalt, separators)) {
        try {
            return ParseDouble(*ohne, separators);
        } catch (const ConversionFailure&) {
        } catch (const OverflowFailure&) {
            throw zuGross();
        }
    }
    // "2.5" where the decimal separator is a comma: the commonest slip. With
    // three digits after it, "1.000" may as well be a thousand.
    const auto punkt = inhalt.find('.');
    if (separators.decimal == U',' && punkt != std::string_view::npos &&
        inhalt.find('.', punkt + 1) == std::string_view::npos &&
        inhalt.find(',') == std::string_view::npos) {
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
