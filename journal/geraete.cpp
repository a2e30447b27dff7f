#include "journal/geraete.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "calc/messwerte.h"
#include "journal/spalten.h"

namespace zarnikel {
namespace {

using TZeit = TGaerprotokoll::TZeit;

// Readings are kept to the millisecond, so that two in one minute stay two.
std::int64_t Millisekunden(TZeit zeit) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(zeit.time_since_epoch()).count();
}

TZeit AusMillisekunden(std::int64_t ms) { return TZeit(std::chrono::milliseconds(ms)); }

using spalten::Binde;
using spalten::Wert;

std::optional<std::int64_t> Ganzzahl(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}

void Pruefe(const TMessung& m) {
    if (m.GeraetId.empty())
        throw JournalFailure("Einer Messung fehlt die Kennung ihres Messgeräts.");
    if (m.Name.find_first_not_of(' ') == std::string::npos)
        throw JournalFailure("Einer Messung fehlt der Name ihres Messgeräts.");
    const auto imBereich = [](const TBereich& b, double wert) {
        if (!std::isfinite(wert)) throw JournalFailure("Eine Zahl der Messung ist ungültig.");
        try {
            Pruefen(b, wert);
        } catch (const RangeFailure& fehler) {
            throw JournalFailure(fehler.what());
        }
    };
    imBereich(bereich::Mostgewicht, m.Mostgewicht);
    imBereich(bereich::Temperatur, m.Temperatur);
    if (m.Batterie) imBereich(bereich::Batterie, *m.Batterie);
    for (const auto& wert : {m.Winkel, m.Rssi, m.Intervall})
        if (wert && !std::isfinite(*wert))
            throw JournalFailure("Eine Zahl der Messung ist ungültig.");
}

// The batch entry of a reading; nothing is added when the key is there.
void EintragAusMessung(SQLite::Database& db, std::int64_t messungId, std::int64_t ansatzId,
                       const std::string& geraetId, const std::string& name, std::int64_t ms,
                       double mostgewicht, double temperatur) {
    const TZeit zeit = AusMillisekunden(ms);
    SQLite::Statement e(
        db,
        "INSERT INTO eintrag (ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, "
        "notiz, schluessel) VALUES (:ansatz, :zeitpunkt, :mostgewicht, :temperatur, "
        ":notiz, :schluessel) ON CONFLICT (schluessel) DO NOTHING");
    e.bind(":ansatz", ansatzId);
    e.bind(":zeitpunkt", Zeitpunkt(zeit));
    e.bind(":mostgewicht", mostgewicht);
    e.bind(":temperatur", temperatur);
    e.bind(":notiz", GeraeteNotiz(name));
    e.bind(":schluessel", GeraeteSchluessel(geraetId, zeit));
    e.exec();
    SQLite::Statement m(db, "UPDATE messung SET ansatz_id = :ansatz WHERE id = :id");
    m.bind(":ansatz", ansatzId);
    m.bind(":id", messungId);
    m.exec();
}

constexpr const char* kGeraetSpalten = "id, name, zuletzt_ms, batterie_v, ansatz_id, ansatz_ab_ms";

// The device as of this reading: its name, last time and battery.
void GeraetEintragen(SQLite::Database& db, const TMessung& messung, std::int64_t ms) {
    SQLite::Statement g(db,
                        "INSERT INTO geraet (id, name, zuletzt_ms, batterie_v) "
                        "VALUES (:id, :name, :zeit, :batterie) ON CONFLICT (id) DO UPDATE SET "
                        "name = excluded.name, zuletzt_ms = excluded.zuletzt_ms, "
                        "batterie_v = excluded.batterie_v");
    g.bind(":id", messung.GeraetId);
    g.bind(":name", messung.Name);
    g.bind(":zeit", ms);
    Binde(g, ":batterie", messung.Batterie);
    g.exec();
}

// False when the device's reading of that millisecond is stored already.
bool MessungEinfuegen(SQLite::Database& db, const TMessung& messung, std::int64_t ms) {
    SQLite::Statement m(db,
                        "INSERT INTO messung (geraet_id, zeit_ms, name, mostgewicht_oe, "
                        "temperatur_c, batterie_v, winkel, rssi_dbm, intervall_s, roh) VALUES "
                        "(:geraet, :zeit, :name, :mostgewicht, :temperatur, :batterie, :winkel, "
                        ":rssi, :intervall, :roh) ON CONFLICT (geraet_id, zeit_ms) DO NOTHING");
    m.bind(":geraet", messung.GeraetId);
    m.bind(":zeit", ms);
    m.bind(":name", messung.Name);
    m.bind(":mostgewicht", messung.Mostgewicht);
    m.bind(":temperatur", messung.Temperatur);
    Binde(m, ":batterie", messung.Batterie);
    Binde(m, ":winkel", messung.Winkel);
    Binde(m, ":rssi", messung.Rssi);
    Binde(m, ":intervall", messung.Intervall);
    m.bind(":roh", messung.Roh);
    return m.exec() != 0;
}

TGeraet GeraetAus(const SQLite::Statement& s) {
    TGeraet g;
    g.Id = s.getColumn(0).getString();
    g.Name = s.getColumn(1).getString();
    if (const auto ms = Ganzzahl(s.getColumn(2))) g.Zuletzt = AusMillisekunden(*ms);
    g.Batterie = Wert(s.getColumn(3));
    g.AnsatzId = Ganzzahl(s.getColumn(4));
    // A deleted batch leaves its time behind; without a batch it means nothing.
    if (g.AnsatzId)
        if (const auto ms = Ganzzahl(s.getColumn(5))) g.AnsatzAb = AusMillisekunden(*ms);
    return g;
}

}  // namespace

void GeraeteTabellenAnlegen(SQLite::Database& db) {
    db.exec(R"sql(
CREATE TABLE geraet (
  id             TEXT PRIMARY KEY CHECK (id <> ''),
  name           TEXT NOT NULL,
  zuletzt_ms     INTEGER,
  batterie_v     REAL,
  ansatz_id      INTEGER REFERENCES ansatz(id) ON DELETE SET NULL,
  ansatz_ab_ms   INTEGER
);
CREATE TABLE messung (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  geraet_id      TEXT NOT NULL REFERENCES geraet(id) ON DELETE CASCADE,
  zeit_ms        INTEGER NOT NULL,
  name           TEXT NOT NULL,
  mostgewicht_oe REAL NOT NULL,
  temperatur_c   REAL NOT NULL,
  batterie_v     REAL,
  winkel         REAL,
  rssi_dbm       REAL,
  intervall_s    REAL,
  roh            TEXT NOT NULL DEFAULT '',
  ansatz_id      INTEGER REFERENCES ansatz(id) ON DELETE SET NULL,
  UNIQUE (geraet_id, zeit_ms)
);
CREATE INDEX messung_nach_ansatz ON messung (ansatz_id);
)sql");
}

std::string GeraeteNotiz(const std::string& name) { return "Messgerät „" + name + "“"; }

std::string GeraeteSchluessel(const std::string& geraetId, TZeit zeit) {
    return "geraet:" + geraetId + ":" + std::to_string(Millisekunden(zeit));
}

std::string Zeitpunkt(TZeit zeit) {
    return TZeitpunkt::Lokal(std::chrono::floor<std::chrono::seconds>(zeit)).Text();
}

TGeraete::TAnnahme TGeraete::Speichern(const TMessung& messung, std::chrono::milliseconds abstand) {
    journal_.Schreibbar();
    Pruefe(messung);
    const std::int64_t ms = Millisekunden(messung.Zeit);
    TAnnahme annahme = TAnnahme::Gespeichert;
    journal_.InTransaktion(
        [&] {
            SQLite::Database& db = *journal_.db_;
            SQLite::Statement geraet(
                db, "SELECT zuletzt_ms, ansatz_id, ansatz_ab_ms FROM geraet WHERE id = :id");
            geraet.bind(":id", messung.GeraetId);
            const bool bekannt = geraet.executeStep();
            std::optional<std::int64_t> ansatz, ab;
            if (bekannt) {
                const auto zuletzt = Ganzzahl(geraet.getColumn(0));
                // A clock set back lets the device through rather than lock it out.
                if (zuletzt && ms >= *zuletzt && ms - *zuletzt < abstand.count()) {
                    annahme = TAnnahme::ZuFrueh;
                    return;
                }
                ansatz = Ganzzahl(geraet.getColumn(1));
                ab = Ganzzahl(geraet.getColumn(2));
            }
            geraet.reset();
            GeraetEintragen(db, messung, ms);
            if (!MessungEinfuegen(db, messung, ms)) return;  // this very reading is stored already
            if (ansatz && ab && ms >= *ab)
                EintragAusMessung(db, db.getLastInsertRowid(), *ansatz, messung.GeraetId,
                                  messung.Name, ms, messung.Mostgewicht, messung.Temperatur);
        },
        [&] {
            // The reading and the entry made from it are written together.
            SQLite::Statement da(
                *journal_.db_,
                "SELECT 1 FROM messung WHERE geraet_id = :geraet AND zeit_ms = :zeit");
            da.bind(":geraet", messung.GeraetId);
            da.bind(":zeit", ms);
            return annahme == TAnnahme::Gespeichert && da.executeStep();
        });
    return annahme;
}

std::vector<TGeraet> TGeraete::Geraete() const {
    std::vector<TGeraet> geraete;
    if (!journal_.db_) return geraete;
    SQLite::Statement s(*journal_.db_,
                        std::string("SELECT ") + kGeraetSpalten + " FROM geraet ORDER BY name, id");
    while (s.executeStep()) geraete.push_back(GeraetAus(s));
    return geraete;
}

std::optional<TGeraet> TGeraete::Geraet(const std::string& id) const {
    if (!journal_.db_) return std::nullopt;
    SQLite::Statement s(*journal_.db_,
                        std::string("SELECT ") + kGeraetSpalten + " FROM geraet WHERE id = :id");
    s.bind(":id", id);
    if (!s.executeStep()) return std::nullopt;
    return GeraetAus(s);
}

namespace {

constexpr const char* kMessungSpalten =
    "id, geraet_id, name, zeit_ms, mostgewicht_oe, temperatur_c, batterie_v, winkel, rssi_dbm, "
    "intervall_s, roh, ansatz_id";

TMessung MessungAus(const SQLite::Statement& s) {
    TMessung m;
    m.Id = s.getColumn(0).getInt64();
    m.GeraetId = s.getColumn(1).getString();
    m.Name = s.getColumn(2).getString();
    m.Zeit = AusMillisekunden(s.getColumn(3).getInt64());
    m.Mostgewicht = s.getColumn(4).getDouble();
    m.Temperatur = s.getColumn(5).getDouble();
    m.Batterie = Wert(s.getColumn(6));
    m.Winkel = Wert(s.getColumn(7));
    m.Rssi = Wert(s.getColumn(8));
    m.Intervall = Wert(s.getColumn(9));
    m.Roh = s.getColumn(10).getString();
    m.AnsatzId = Ganzzahl(s.getColumn(11));
    return m;
}

}  // namespace

std::vector<TMessung> TGeraete::Messungen(const std::string& geraetId) const {
    std::vector<TMessung> messungen;
    if (!journal_.db_) return messungen;
    SQLite::Statement s(*journal_.db_,
                        std::string("SELECT ") + kMessungSpalten +
                            " FROM messung WHERE geraet_id = :geraet ORDER BY zeit_ms, id");
    s.bind(":geraet", geraetId);
    while (s.executeStep()) messungen.push_back(MessungAus(s));
    return messungen;
}

std::optional<TMessung> TGeraete::LetzteMessung(const std::string& geraetId) const {
    if (!journal_.db_) return std::nullopt;
    SQLite::Statement s(*journal_.db_, std::string("SELECT ") + kMessungSpalten +
                                           " FROM messung WHERE geraet_id = :geraet "
                                           "ORDER BY zeit_ms DESC, id DESC LIMIT 1");
    s.bind(":geraet", geraetId);
    if (!s.executeStep()) return std::nullopt;
    return MessungAus(s);
}

namespace {

// An entry's "YYYY-MM-DD HH:MM", local time; nothing for a text that is no time.
std::optional<TZeit> AusZeitpunkt(const std::string& text) {
    const auto zeitpunkt = TZeitpunkt::Lesen(text);
    if (!zeitpunkt) return std::nullopt;
    return zeitpunkt->Systemzeit();
}

}  // namespace

std::vector<TVerlaufPunkt> TGeraete::Verlauf(std::int64_t ansatzId) const {
    std::vector<TVerlaufPunkt> verlauf;
    if (!journal_.db_) return verlauf;
    // Newest first along the batch's index, and only as far back as the
    // state can look: past the quiet window, the first reading that breaks
    // the quiet ends both the quiet run and the walk. A logger's batch of
    // many thousand readings is so read in a few rows.
    SQLite::Statement s(*journal_.db_,
                        "SELECT zeitpunkt, mostgewicht_oe FROM eintrag "
                        "WHERE ansatz_id = :ansatz AND mostgewicht_oe IS NOT NULL "
                        "ORDER BY zeitpunkt DESC, id DESC");
    s.bind(":ansatz", ansatzId);
    double kleinst = 0, groesst = 0;
    while (s.executeStep()) {
        const auto zeit = AusZeitpunkt(s.getColumn(0).getString());
        if (!zeit) continue;
        const double oe = s.getColumn(1).getDouble();
        if (verlauf.empty()) kleinst = groesst = oe;
        kleinst = std::min(kleinst, oe);
        groesst = std::max(groesst, oe);
        verlauf.push_back({*zeit, oe});
        if (verlauf.front().Zeit - *zeit > gaerstand::kRuhigFenster &&
            groesst - kleinst >= gaerstand::kRuhigSchwelle)
            break;
    }
    std::reverse(verlauf.begin(), verlauf.end());
    return verlauf;
}

std::map<std::int64_t, TGaerstand> TGeraete::Gaerstaende(TZeit jetzt) const {
    std::map<std::int64_t, TGaerstand> staende;
    if (!journal_.db_) return staende;
    std::map<std::int64_t, std::vector<TStandGeraet>> geraete;
    for (const TGeraet& g : Geraete()) {
        if (!g.AnsatzId) continue;
        const auto letzte = LetzteMessung(g.Id);
        geraete[*g.AnsatzId].push_back(
            {g.Zuletzt, letzte ? letzte->Intervall : std::nullopt, g.Batterie});
    }
    // Every batch, typed entries and devices' alike; each is a short walk
    // along its index.
    SQLite::Statement s(*journal_.db_, "SELECT id FROM ansatz");
    while (s.executeStep()) {
        const std::int64_t id = s.getColumn(0).getInt64();
        const auto verlauf = Verlauf(id);
        const auto geraet = geraete.find(id);
        if (verlauf.empty() && geraet == geraete.end()) continue;
        staende[id] = GaerstandErmitteln(
            verlauf, geraet != geraete.end() ? geraet->second : std::vector<TStandGeraet>{}, jetzt);
    }
    return staende;
}

int TGeraete::Zuordnen(const std::string& geraetId, std::optional<std::int64_t> ansatzId,
                       TZeit ab) {
    journal_.Schreibbar();
    const std::int64_t abMs = Millisekunden(ab);
    int gegeben = 0;
    journal_.InTransaktion(
        [&] {
            SQLite::Database& db = *journal_.db_;
            SQLite::Statement g(
                db, "UPDATE geraet SET ansatz_id = :ansatz, ansatz_ab_ms = :ab WHERE id = :id");
            if (ansatzId) {
                journal_.AnsatzVorhanden(*ansatzId);
                g.bind(":ansatz", *ansatzId);
                g.bind(":ab", abMs);
            } else {
                g.bind(":ansatz");
                g.bind(":ab");
            }
            g.bind(":id", geraetId);
            if (g.exec() == 0)
                throw JournalFailure("Das Messgerät „" + geraetId + "“ kennt das Gärprotokoll " +
                                     journal_.Genannt() + " nicht.");
            if (!ansatzId) return;
            SQLite::Statement frei(
                db,
                "SELECT id, name, zeit_ms, mostgewicht_oe, temperatur_c FROM messung "
                "WHERE geraet_id = :geraet AND zeit_ms >= :ab AND ansatz_id IS NULL "
                "ORDER BY zeit_ms");
            frei.bind(":geraet", geraetId);
            frei.bind(":ab", abMs);
            // Read first and written after, so that the scan never sees its own changes.
            struct TFrei {
                std::int64_t id, ms;
                std::string name;
                double mostgewicht, temperatur;
            };
            std::vector<TFrei> freie;
            while (frei.executeStep())
                freie.push_back({frei.getColumn(0).getInt64(), frei.getColumn(2).getInt64(),
                                 frei.getColumn(1).getString(), frei.getColumn(3).getDouble(),
                                 frei.getColumn(4).getDouble()});
            for (const TFrei& f : freie)
                EintragAusMessung(db, f.id, *ansatzId, geraetId, f.name, f.ms, f.mostgewicht,
                                  f.temperatur);
            gegeben = int(freie.size());
        },
        [&] {
            SQLite::Statement g(
                *journal_.db_,
                "SELECT ansatz_id IS :ansatz AND ansatz_ab_ms IS :ab FROM geraet WHERE id = :id");
            if (ansatzId) {
                g.bind(":ansatz", *ansatzId);
                g.bind(":ab", abMs);
            } else {
                g.bind(":ansatz");
                g.bind(":ab");
            }
            g.bind(":id", geraetId);
            return g.executeStep() && g.getColumn(0).getInt() == 1;
        });
    return gegeben;
}

}  // namespace zarnikel
