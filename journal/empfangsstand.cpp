#include "journal/empfangsstand.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "journal/verbindung.h"

#include <set>

namespace zarnikel {
namespace {

using TZeit = TGaerprotokoll::TZeit;

std::int64_t Ms(TZeit zeit) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(zeit.time_since_epoch()).count();
}

TZeit AusMs(std::int64_t ms) { return TZeit(std::chrono::milliseconds(ms)); }

bool HatTabelle(SQLite::Database& db) {
    SQLite::Statement s(db,
                        "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = "
                        "'empfangsstand'");
    return s.executeStep();
}

std::optional<TEmpfangsStand> Lesen(SQLite::Database& db) {
    if (!HatTabelle(db)) return std::nullopt;
    SQLite::Statement s(db,
                        "SELECT gestartet_ms, aktualisiert_ms, letzte_messung_ms, "
                        "letztes_geraet, ohne_token, beendet FROM empfangsstand WHERE id = 1");
    if (!s.executeStep()) return std::nullopt;
    TEmpfangsStand stand;
    stand.Gestartet = AusMs(s.getColumn(0).getInt64());
    stand.Aktualisiert = AusMs(s.getColumn(1).getInt64());
    if (!s.getColumn(2).isNull()) stand.LetzteMessung = AusMs(s.getColumn(2).getInt64());
    stand.LetztesGeraet = s.getColumn(3).getString();
    stand.OhneToken = s.getColumn(4).getInt() != 0;
    stand.Beendet = s.getColumn(5).getInt() != 0;
    SQLite::Statement a(db,
                        "SELECT grund, anzahl, adresse, zuletzt_ms FROM empfangsabweisung "
                        "ORDER BY nr");
    while (a.executeStep())
        stand.Abweisungen.push_back({a.getColumn(0).getString(), a.getColumn(1).getInt64(),
                                     a.getColumn(2).getString(),
                                     AusMs(a.getColumn(3).getInt64())});
    return stand;
}

}  // namespace

void EmpfangsStandAnlegen(SQLite::Database& db) {
    db.exec(R"sql(
CREATE TABLE empfangsstand (
  id                INTEGER PRIMARY KEY CHECK (id = 1),
  gestartet_ms      INTEGER NOT NULL,
  aktualisiert_ms   INTEGER NOT NULL,
  letzte_messung_ms INTEGER,
  letztes_geraet    TEXT NOT NULL DEFAULT '',
  ohne_token        INTEGER NOT NULL DEFAULT 0,
  beendet           INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE empfangsabweisung (
  nr         INTEGER PRIMARY KEY,
  grund      TEXT NOT NULL UNIQUE,
  anzahl     INTEGER NOT NULL CHECK (anzahl >= 0),
  adresse    TEXT NOT NULL DEFAULT '',
  zuletzt_ms INTEGER NOT NULL
);
)sql");
}

void EmpfangsStandSchreiben(TGaerprotokoll& journal, const TEmpfangsStand& stand) {
    journal.Verbindung().Schreibbar();
    std::set<std::string> gruende;
    for (const TEmpfangsAbweisung& a : stand.Abweisungen) {
        if (!gruende.insert(a.Grund).second)
            throw JournalFailure("Der Empfangsstand nennt den Grund „" + a.Grund +
                                 "“ zweimal; es wurde nichts gespeichert.");
        if (a.Anzahl < 0)
            throw JournalFailure("Der Empfangsstand zählt für „" + a.Grund +
                                 "“ weniger als keine Abweisung; es wurde nichts gespeichert.");
    }
    journal.Verbindung().InTransaktion(
        [&] {
            SQLite::Database& db = journal.Verbindung().Db();
            SQLite::Statement s(
                db,
                "INSERT OR REPLACE INTO empfangsstand (id, gestartet_ms, aktualisiert_ms, "
                "letzte_messung_ms, letztes_geraet, ohne_token, beendet) VALUES (1, :gestartet, "
                ":aktualisiert, :messung, :geraet, :ohne, :beendet)");
            s.bind(":gestartet", Ms(stand.Gestartet));
            s.bind(":aktualisiert", Ms(stand.Aktualisiert));
            if (stand.LetzteMessung)
                s.bind(":messung", Ms(*stand.LetzteMessung));
            else
                s.bind(":messung");
            s.bind(":geraet", stand.LetztesGeraet);
            s.bind(":ohne", int(stand.OhneToken));
            s.bind(":beendet", int(stand.Beendet));
            s.exec();
            db.exec("DELETE FROM empfangsabweisung");
            SQLite::Statement a(db,
                                "INSERT INTO empfangsabweisung (nr, grund, anzahl, adresse, "
                                "zuletzt_ms) VALUES (:nr, :grund, :anzahl, :adresse, :zuletzt)");
            std::int64_t nr = 0;
            for (const TEmpfangsAbweisung& w : stand.Abweisungen) {
                a.bind(":nr", ++nr);
                a.bind(":grund", w.Grund);
                a.bind(":anzahl", w.Anzahl);
                a.bind(":adresse", w.Adresse);
                a.bind(":zuletzt", Ms(w.Zuletzt));
                a.exec();
                a.reset();
            }
        },
        [&] {
            const std::optional<TEmpfangsStand> gelesen = Lesen(journal.Verbindung().Db());
            // As stored: to the millisecond.
            TEmpfangsStand erwartet = stand;
            const auto runden = [](TZeit& z) { z = AusMs(Ms(z)); };
            runden(erwartet.Gestartet);
            runden(erwartet.Aktualisiert);
            if (erwartet.LetzteMessung) runden(*erwartet.LetzteMessung);
            for (TEmpfangsAbweisung& w : erwartet.Abweisungen) runden(w.Zuletzt);
            return gelesen == erwartet;
        });
}

std::optional<TEmpfangsStand> EmpfangsStandLesen(const TGaerprotokoll& journal) {
    if (!journal.Verbindung().Offen()) return std::nullopt;
    return Lesen(journal.Verbindung().Db());
}

bool EmpfangLaeuft(const TEmpfangsStand& stand, TZeit jetzt) {
    return !stand.Beendet && stand.Aktualisiert <= jetzt &&
           jetzt - stand.Aktualisiert <= 3 * kEmpfangHerzschlag;
}

}  // namespace zarnikel
