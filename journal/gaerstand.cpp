#include "journal/gaerstand.h"

#include <algorithm>
#include <cmath>

#include "calc/number_text.h"

namespace zarnikel {
namespace {

using TZeit = TGaerprotokoll::TZeit;
using namespace gaerstand;

double Stunden(TZeit::duration d) {
    return std::chrono::duration<double, std::ratio<3600>>(d).count();
}

// Least squares over the readings from `ab` on; °Oe per day.
std::optional<double> Steigung(const std::vector<TVerlaufPunkt>& verlauf, TZeit ab) {
    const auto erster =
        std::lower_bound(verlauf.begin(), verlauf.end(), ab,
                         [](const TVerlaufPunkt& p, TZeit t) { return p.Zeit < t; });
    if (std::distance(erster, verlauf.end()) < 2) return std::nullopt;
    if (verlauf.back().Zeit - erster->Zeit < kRateMindestens) return std::nullopt;
    // Hours from the first, so that the sums stay small.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto p = erster; p != verlauf.end(); ++p) {
        const double x = Stunden(p->Zeit - erster->Zeit);
        n += 1;
        sx += x;
        sy += p->Mostgewicht;
        sxx += x * x;
        sxy += x * p->Mostgewicht;
    }
    const double nenner = n * sxx - sx * sx;
    if (nenner <= 0) return std::nullopt;
    return (n * sxy - sx * sy) / nenner * 24;
}

// Whole days of the newest run of readings, back from the newest, that
// stays within the threshold; nothing when it is not quiet yet.
std::optional<int> Ruhig(const std::vector<TVerlaufPunkt>& verlauf) {
    if (verlauf.empty()) return std::nullopt;
    const TZeit ende = verlauf.back().Zeit;
    double kleinst = verlauf.back().Mostgewicht, groesst = kleinst;
    TZeit anfang = ende, anfangImFenster = ende;
    for (auto p = verlauf.rbegin(); p != verlauf.rend(); ++p) {
        const bool imFenster = ende - p->Zeit <= kRuhigFenster;
        const double k = std::min(kleinst, p->Mostgewicht), g = std::max(groesst, p->Mostgewicht);
        if (g - k >= kRuhigSchwelle) {
            // Moved within the window: not quiet.
            if (imFenster) return std::nullopt;
            break;
        }
        kleinst = k;
        groesst = g;
        anfang = p->Zeit;
        if (imFenster) anfangImFenster = p->Zeit;
    }
    if (ende - anfangImFenster < kRuhigMindestens) return std::nullopt;
    return int(std::chrono::floor<std::chrono::days>(ende - anfang).count());
}

}  // namespace

TGaerstand GaerstandErmitteln(const std::vector<TVerlaufPunkt>& verlauf,
                              const std::vector<TStandGeraet>& geraete, TZeit jetzt) {
    TGaerstand stand;
    for (const TStandGeraet& g : geraete) {
        if (g.Batterie && *g.Batterie < kBatterieSchwach) stand.BatterieSchwach = true;
        if (!g.Zuletzt) continue;
        const auto still = jetzt - *g.Zuletzt;
        const auto intervall =
            std::chrono::duration<double>(g.Intervall.value_or(0) * kStummFaktor);
        if (still >= kStummMindestens && still > intervall) {
            const auto minuten = std::chrono::floor<std::chrono::minutes>(still);
            if (!stand.Stumm || minuten > *stand.Stumm) stand.Stumm = minuten;
        }
    }
    if (verlauf.empty() || jetzt - verlauf.back().Zeit > kAktuellHoechstens) return stand;
    stand.RuhigTage = Ruhig(verlauf);
    if (!stand.RuhigTage) stand.ProTag = Steigung(verlauf, verlauf.back().Zeit - kRateFenster);
    return stand;
}

std::string GaerstandText(const TGaerstand& stand) {
    std::vector<std::string> teile;
    const auto mehrzahl = [](long zahl, const char* eins, const char* mehr) {
        return std::to_string(zahl) + " " + (zahl == 1 ? eins : mehr);
    };
    if (stand.Stumm) {
        // What the readings said is old news once the device is silent.
        const long tage = std::chrono::floor<std::chrono::days>(*stand.Stumm).count();
        const long stunden = std::chrono::floor<std::chrono::hours>(*stand.Stumm).count();
        teile.push_back("keine Messung seit " + (tage > 0
                                                     ? mehrzahl(tage, "Tag", "Tagen")
                                                     : mehrzahl(stunden, "Stunde", "Stunden")));
    } else if (stand.RuhigTage) {
        teile.push_back("ruhig seit " + mehrzahl(*stand.RuhigTage, "Tag", "Tagen"));
    } else if (stand.ProTag) {
        const double gerundet = std::round(*stand.ProTag * 10) / 10;
        std::string zahl = FormatDecimals(std::fabs(gerundet), 1, kGermanSeparators);
        if (gerundet < 0)
            zahl = "\u2212" + zahl;
        else if (gerundet > 0)
            zahl = "+" + zahl;
        teile.push_back("Gärung läuft (" + zahl + " °Oe/Tag)");
    }
    if (stand.BatterieSchwach) teile.push_back("Batterie schwach");
    std::string text;
    for (const std::string& teil : teile) text += (text.empty() ? "" : " · ") + teil;
    return text;
}

}  // namespace zarnikel
