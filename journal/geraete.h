#pragma once

#include <chrono>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/gaerprotokoll.h"
#include "journal/gaerstand.h"

namespace SQLite {
class Database;
}

namespace zarnikel {

// A wireless hydrometer that has sent at least one reading.
struct TGeraet {
    std::string Id;  // as the device names itself (its chip ID)
    std::string Name;
    std::optional<TGaerprotokoll::TZeit> Zuletzt;   // the last reading received
    std::optional<double> Batterie;                 // V, of that reading
    std::optional<std::int64_t> AnsatzId;           // the batch it feeds, if any
    std::optional<TGaerprotokoll::TZeit> AnsatzAb;  // since when

    bool operator==(const TGeraet&) const = default;
};

// One reading as received, kept whether or not it feeds a batch.
struct TMessung {
    std::int64_t Id = 0;
    std::string GeraetId;
    std::string Name;                      // what the device called itself then
    TGaerprotokoll::TZeit Zeit;            // when it was received, to the millisecond
    double Mostgewicht = 0;                // °Oe
    double Temperatur = 0;                 // °C
    std::optional<double> Batterie;        // V
    std::optional<double> Winkel;          // degrees
    std::optional<double> Rssi;            // dBm
    std::optional<double> Intervall;       // s
    std::string Roh;                       // the JSON as sent
    std::optional<std::int64_t> AnsatzId;  // the batch it was given to

    bool operator==(const TMessung&) const = default;
};

// The note of a batch entry made from a device's reading.
std::string GeraeteNotiz(const std::string& name);
// The key of that entry: a reading given twice is stored once.
std::string GeraeteSchluessel(const std::string& geraetId, TGaerprotokoll::TZeit zeit);
// "YYYY-MM-DD HH:MM" in local time, as entries are dated.
std::string Zeitpunkt(TGaerprotokoll::TZeit zeit);

// The wireless hydrometers of a journal and their readings. Every change is
// one transaction, committed before the call returns; failures are
// JournalFailure, with nothing written.
class TGeraete {
public:
    explicit TGeraete(TGaerprotokoll& journal) : journal_(journal) {}

    enum class TAnnahme { Gespeichert, ZuFrueh };

    // Stores a reading (its Id and AnsatzId are ignored), registering the
    // device on its first. A reading received within `abstand` after the
    // device's last one is not stored: ZuFrueh. When the device feeds a
    // batch, the reading also becomes an entry of it.
    TAnnahme Speichern(const TMessung& messung, std::chrono::milliseconds abstand);

    // By name.
    std::vector<TGeraet> Geraete() const;
    std::optional<TGeraet> Geraet(const std::string& id) const;
    // Oldest first.
    std::vector<TMessung> Messungen(const std::string& geraetId) const;
    // The newest, read alone, so that a device with weeks of readings is cheap to show.
    std::optional<TMessung> LetzteMessung(const std::string& geraetId) const;
    // The must weights of batch `ansatzId`'s entries, typed or from a device,
    // oldest first, as far back as its state needs them.
    std::vector<TVerlaufPunkt> Verlauf(std::int64_t ansatzId) const;
    // The state of each batch that has must weights or a device, by its id.
    std::map<std::int64_t, TGaerstand> Gaerstaende(TGaerprotokoll::TZeit jetzt) const;

    // The device feeds batch `ansatzId` from `ab` on: its readings from then
    // that no batch holds yet become entries of it, and so do those to come.
    // Returns how many were given. Without a batch the device feeds none
    // from now; what it gave stays. Throws for an unknown device or batch.
    int Zuordnen(const std::string& geraetId, std::optional<std::int64_t> ansatzId,
                 TGaerprotokoll::TZeit ab);

private:
    TGaerprotokoll& journal_;
};

// The schema step that adds the device tables (version 2 to 3).
void GeraeteTabellenAnlegen(SQLite::Database& db);

}  // namespace zarnikel
