#include "journal/csv/felder.h"

#include <algorithm>
#include <utility>

namespace zarnikel::csv {

char TrennerErkennen(std::string_view text) {
    int semikolon = 0, komma = 0;
    bool zitiert = false;
    for (const char c : text) {
        if (c == '"')
            zitiert = !zitiert;
        else if (!zitiert && (c == '\n' || c == '\r'))
            break;
        else if (!zitiert && c == ';')
            ++semikolon;
        else if (!zitiert && c == ',')
            ++komma;
    }
    return semikolon > 0 || komma == 0 ? ';' : ',';
}

TSaetze Saetze(std::string_view text, char trenner) {
    TSaetze ergebnis;
    std::vector<TSatz>& saetze = ergebnis.saetze;
    saetze.reserve(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    int zeile = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        TSatz satz;
        satz.zeile = zeile;
        std::string feld;
        std::size_t anfang = i;
        bool zitiert = false, warZitiert = false;
        // A field without quotes is a view of the text itself.
        const auto ablegen = [&](std::size_t ende) {
            if (warZitiert) {
                satz.felder.push_back(ergebnis.eigene.emplace_back(std::move(feld)));
                feld.clear();
            } else {
                satz.felder.push_back(text.substr(anfang, ende - anfang));
            }
        };
        for (;;) {
            if (i >= text.size()) {
                satz.offen = zitiert;
                ablegen(i);
                break;
            }
            const char c = text[i++];
            if (zitiert) {
                if (c == '"') {
                    if (i < text.size() && text[i] == '"') {
                        feld += '"';
                        ++i;
                    } else {
                        zitiert = false;
                    }
                } else {
                    if (c == '\n' || (c == '\r' && (i >= text.size() || text[i] != '\n'))) ++zeile;
                    feld += c;
                }
            } else if (c == '"' && i - 1 == anfang && !warZitiert) {
                zitiert = warZitiert = true;
            } else if (c == trenner) {
                ablegen(i - 1);
                anfang = i;
                warZitiert = false;
            } else if (c == '\r' || c == '\n') {
                const std::size_t ende = i - 1;
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                ++zeile;
                ablegen(ende);
                break;
            } else if (warZitiert) {
                feld += c;
            }
        }
        saetze.push_back(std::move(satz));
    }
    return ergebnis;
}

bool WieFormel(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@'\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace zarnikel::csv
