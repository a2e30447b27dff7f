#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "journal/gaerprotokoll.h"

namespace zarnikel {

// A reading of a batch: when, and its must weight in °Oe.
struct TVerlaufPunkt {
    TGaerprotokoll::TZeit Zeit;
    double Mostgewicht = 0;

    bool operator==(const TVerlaufPunkt&) const = default;
};

// A device that feeds the batch, as far as its state needs it.
struct TStandGeraet {
    std::optional<TGaerprotokoll::TZeit> Zuletzt;  // its last reading
    std::optional<double> Intervall;               // s, as the device sends it
    std::optional<double> Batterie;                // V, of its last reading
};

namespace gaerstand {
using namespace std::chrono_literals;
// The rate is the slope of the readings of the last day before the newest,
// given once they span six hours.
inline constexpr auto kRateFenster = 24h;
inline constexpr auto kRateMindestens = 6h;
// Quiet: the must weight moved less than kRuhigSchwelle within the last
// kRuhigFenster, over readings spanning at least kRuhigMindestens of it.
inline constexpr double kRuhigSchwelle = 1.0;  // °Oe
inline constexpr auto kRuhigFenster = 72h;
inline constexpr auto kRuhigMindestens = 48h;
// Silent: no reading for more than kStummFaktor intervals, and at least
// kStummMindestens.
inline constexpr int kStummFaktor = 2;
inline constexpr auto kStummMindestens = 1h;
// Readings tell the rate and the quiet only while the newest is at most
// this old: a batch last measured weeks ago is not fermenting now.
inline constexpr auto kAktuellHoechstens = std::chrono::days(7);
// Below this a device's battery is low.
inline constexpr double kBatterieSchwach = 3.5;  // V
}  // namespace gaerstand

// What the fermentation of one batch is doing, from its readings.
struct TGaerstand {
    std::optional<double> ProTag;               // °Oe per day, negative while it ferments
    std::optional<int> RuhigTage;               // quiet for so many whole days
    std::optional<std::chrono::minutes> Stumm;  // a device has sent nothing for so long
    bool BatterieSchwach = false;

    bool operator==(const TGaerstand&) const = default;
};

// `verlauf` oldest first; `geraete` the devices feeding the batch.
TGaerstand GaerstandErmitteln(const std::vector<TVerlaufPunkt>& verlauf,
                              const std::vector<TStandGeraet>& geraete,
                              TGaerprotokoll::TZeit jetzt);

// "Gärung läuft (−4,2 °Oe/Tag)", "ruhig seit 3 Tagen", "keine Messung seit
// 2 Tagen", "Batterie schwach", joined by " · "; empty when there is
// nothing to tell.
std::string GaerstandText(const TGaerstand& stand);

}  // namespace zarnikel
