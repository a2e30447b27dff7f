#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/gaerprotokoll.h"

namespace SQLite {
class Database;
}

namespace zarnikel {

// The receiver's state as it last wrote it into the journal, so that the
// window can tell whether it runs and what it turned away. Times are kept
// to the millisecond.

struct TEmpfangsAbweisung {
    std::string Grund;  // "Token falsch", "zu häufig", "ungültig", …
    std::int64_t Anzahl = 0;
    std::string Adresse;  // of the last refused sender
    TGaerprotokoll::TZeit Zuletzt{};
    bool operator==(const TEmpfangsAbweisung&) const = default;
};

struct TEmpfangsStand {
    TGaerprotokoll::TZeit Gestartet{};
    TGaerprotokoll::TZeit Aktualisiert{};  // when the receiver last wrote it
    std::optional<TGaerprotokoll::TZeit> LetzteMessung;
    std::string LetztesGeraet;  // the name of that reading's device
    bool OhneToken = false;
    bool Beendet = false;                         // the receiver ended cleanly
    std::vector<TEmpfangsAbweisung> Abweisungen;  // one per reason, since its start
    bool operator==(const TEmpfangsStand&) const = default;
};

// The receiver writes it at most every 10 s, and at least once a minute while it runs.
inline constexpr auto kEmpfangHerzschlag = std::chrono::seconds(60);

// Puts `stand` in the place of the one stored, in one transaction. Throws
// JournalFailure, with nothing written, for a journal that is not writable
// (a newer one among them) or two refusals of one reason.
void EmpfangsStandSchreiben(TGaerprotokoll& journal, const TEmpfangsStand& stand);
// The state stored; nothing when the receiver never wrote one, or the file
// is of a version without it. Also from a journal opened read-only.
std::optional<TEmpfangsStand> EmpfangsStandLesen(const TGaerprotokoll& journal);
// Running: not ended, and written within three heartbeats before `jetzt`.
bool EmpfangLaeuft(const TEmpfangsStand& stand, TGaerprotokoll::TZeit jetzt);

// The schema's part of it, in the step from version 4 to 5.
void EmpfangsStandAnlegen(SQLite::Database& db);

}  // namespace zarnikel
