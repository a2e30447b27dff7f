// The wireless hydrometers in the journal: their readings kept whether or
// not they feed a batch, the entries they make, and the file of the version
// before them taken up in place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "journal/geraete.h"
#include "journal_testing.h"

namespace zarnikel::testing {
namespace {

using namespace std::chrono_literals;
using TZeit = TGaerprotokoll::TZeit;
using TAnnahme = TGeraete::TAnnahme;

constexpr auto kAbstand = 10s;

TMessung Messung(TZeit zeit, double oe = 61.25, const std::string& id = "e6e0f4",
                 const std::string& name = "Spindel Keller") {
    TMessung m;
    m.GeraetId = id;
    m.Name = name;
    m.Zeit = zeit;
    m.Mostgewicht = oe;
    m.Temperatur = 18.5;
    m.Batterie = 3.91;
    m.Winkel = 52.5;
    m.Rssi = -63;
    m.Intervall = 900;
    m.Roh = R"({"name":"Spindel Keller"})";
    return m;
}

class JournalDevices : public JournalFolder {
protected:
    void SetUp() override {
        JournalFolder::SetUp();
        journal_ = Oeffne();
        ASSERT_EQ(journal_->Zugang(), TGaerprotokoll::TZugang::Schreiben) << journal_->Hinweis();
        geraete_ = std::make_unique<TGeraete>(*journal_);
        ansatz_ = journal_->AnsatzAnlegen(BeispielAnsatz());
    }
    std::int64_t Zeilen(const char* tabelle) {
        return RawDb(Datei()).Zahl(std::string("SELECT count(*) FROM ") + tabelle);
    }

    std::unique_ptr<TGaerprotokoll> journal_;
    std::unique_ptr<TGeraete> geraete_;
    std::int64_t ansatz_ = 0;
    const TZeit t0_ = Uhrzeit("2024-05-03 18:30");
};

TEST_F(JournalDevices, ReadingOfAFreeDeviceIsKeptWholeAndMakesNoEntry) {
    const TMessung m = Messung(t0_ + 1234ms);
    ASSERT_EQ(geraete_->Speichern(m, kAbstand), TAnnahme::Gespeichert);
    const auto messungen = geraete_->Messungen("e6e0f4");
    ASSERT_EQ(messungen.size(), 1u);
    TMessung erwartet = m;
    erwartet.Id = messungen[0].Id;
    EXPECT_EQ(messungen[0], erwartet);
    EXPECT_EQ(geraete_->Geraete(),
              (std::vector<TGeraet>{{"e6e0f4", "Spindel Keller", m.Zeit, 3.91, std::nullopt,
                                     std::nullopt, TGeraeteEinheit::Automatisch, std::nullopt}}));
    EXPECT_EQ(Zeilen("eintrag"), 0);
}

TEST_F(JournalDevices, ASecondReadingWithinTheIntervalIsRefusedAtItsEdge) {
    ASSERT_EQ(geraete_->Speichern(Messung(t0_), kAbstand), TAnnahme::Gespeichert);
    EXPECT_EQ(geraete_->Speichern(Messung(t0_ + kAbstand - 1ms, 70), kAbstand), TAnnahme::ZuFrueh);
    EXPECT_EQ(Zeilen("messung"), 1);
    EXPECT_EQ(geraete_->Geraet("e6e0f4")->Zuletzt, t0_);
    EXPECT_EQ(geraete_->Speichern(Messung(t0_ + kAbstand, 70), kAbstand), TAnnahme::Gespeichert);
    // Another device is not held up by this one.
    EXPECT_EQ(geraete_->Speichern(Messung(t0_ + kAbstand, 70, "17"), kAbstand),
              TAnnahme::Gespeichert);
    // A clock set back does not lock the device out.
    EXPECT_EQ(geraete_->Speichern(Messung(t0_ - 1h), kAbstand), TAnnahme::Gespeichert);
    EXPECT_EQ(Zeilen("messung"), 4);
}

TEST_F(JournalDevices, DeviceFeedingABatchMakesOneEntryPerReadingNamedAfterIt) {
    ASSERT_EQ(geraete_->Speichern(Messung(t0_ - 1h), kAbstand), TAnnahme::Gespeichert);
    EXPECT_EQ(geraete_->Zuordnen("e6e0f4", ansatz_, t0_), 0);
    const auto geraet = geraete_->Geraet("e6e0f4");
    EXPECT_EQ(geraet->AnsatzId, ansatz_);
    EXPECT_EQ(geraet->AnsatzAb, t0_);
    // Two readings in one minute: two entries with the same time.
    ASSERT_EQ(geraete_->Speichern(Messung(t0_ + 10s, 60.5), kAbstand), TAnnahme::Gespeichert);
    ASSERT_EQ(geraete_->Speichern(Messung(t0_ + 25s, 60.25, "e6e0f4", "Umbenannt"), kAbstand),
              TAnnahme::Gespeichert);
    const auto eintraege = journal_->Eintraege(ansatz_);
    ASSERT_EQ(eintraege.size(), 2u);
    for (const TEintrag& e : eintraege) {
        EXPECT_EQ(e.Zeitpunkt, "2024-05-03 18:30");
        EXPECT_EQ(e.Temperatur, 18.5);
        EXPECT_NO_THROW(EintragPruefen(e));
    }
    EXPECT_EQ(eintraege[0].Mostgewicht, 60.5);
    EXPECT_EQ(eintraege[0].Notiz, "Messgerät „Spindel Keller“");
    EXPECT_EQ(eintraege[1].Notiz, "Messgerät „Umbenannt“");
    EXPECT_NE(eintraege[0].Schluessel, eintraege[1].Schluessel);
    EXPECT_EQ(geraete_->Geraet("e6e0f4")->Name, "Umbenannt");
    // The reading from before the batch's time stays free.
    EXPECT_EQ(geraete_->Messungen("e6e0f4")[0].AnsatzId, std::nullopt);
    EXPECT_EQ(geraete_->Messungen("e6e0f4")[1].AnsatzId, ansatz_);
}

TEST_F(JournalDevices, AssigningFromATimeGivesTheLaterFreeReadingsOnce) {
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(geraete_->Speichern(Messung(t0_ + i * 1h, 60 - i), kAbstand),
                  TAnnahme::Gespeichert);
    EXPECT_EQ(geraete_->Zuordnen("e6e0f4", ansatz_, t0_ + 2h), 2);
    EXPECT_EQ(geraete_->Zuordnen("e6e0f4", ansatz_, t0_ + 2h), 0);
    const auto eintraege = journal_->Eintraege(ansatz_);
    ASSERT_EQ(eintraege.size(), 2u);
    EXPECT_EQ(eintraege[0].Zeitpunkt, "2024-05-03 20:30");
    EXPECT_EQ(eintraege[0].Mostgewicht, 58);
    EXPECT_EQ(eintraege[1].Zeitpunkt, "2024-05-03 21:30");

    // Another batch from earlier on takes only what no batch holds yet.
    const std::int64_t zweiter = journal_->AnsatzAnlegen(BeispielAnsatz("Zweiter"));
    EXPECT_EQ(geraete_->Zuordnen("e6e0f4", zweiter, t0_), 2);
    EXPECT_EQ(journal_->AnzahlEintraege(zweiter), 2);
    EXPECT_EQ(journal_->AnzahlEintraege(ansatz_), 2);

    // Without a batch, what comes is kept and feeds none.
    EXPECT_EQ(geraete_->Zuordnen("e6e0f4", std::nullopt, t0_), 0);
    ASSERT_EQ(geraete_->Speichern(Messung(t0_ + 5h), kAbstand), TAnnahme::Gespeichert);
    EXPECT_EQ(Zeilen("eintrag"), 4);
    EXPECT_EQ(geraete_->Messungen("e6e0f4").back().AnsatzId, std::nullopt);
    EXPECT_EQ(geraete_->Geraet("e6e0f4")->AnsatzAb, std::nullopt);
}

TEST_F(JournalDevices, ADeletedBatchFreesItsDeviceAndItsReadings) {
    ASSERT_EQ(geraete_->Speichern(Messung(t0_), kAbstand), TAnnahme::Gespeichert);
    ASSERT_EQ(geraete_->Zuordnen("e6e0f4", ansatz_, t0_), 1);
    journal_->AnsatzLoeschen(ansatz_);
    EXPECT_EQ(geraete_->Geraet("e6e0f4")->AnsatzId, std::nullopt);
    const auto messungen = geraete_->Messungen("e6e0f4");
    ASSERT_EQ(messungen.size(), 1u);
    EXPECT_EQ(messungen[0].AnsatzId, std::nullopt);
    // ... so that another batch can have them.
    const std::int64_t neu = journal_->AnsatzAnlegen(BeispielAnsatz("Neu"));
    EXPECT_EQ(geraete_->Zuordnen("e6e0f4", neu, t0_), 1);
}

TEST_F(JournalDevices, WhatTheJournalCannotTakeLeavesTheFileAsItWas) {
    ASSERT_EQ(geraete_->Speichern(Messung(t0_), kAbstand), TAnnahme::Gespeichert);
    const std::string vorher = Tabellen(Datei());
    const std::int64_t messungen = Zeilen("messung");
    EXPECT_THROW(geraete_->Zuordnen("unbekannt", ansatz_, t0_), JournalFailure);
    EXPECT_THROW(geraete_->Zuordnen("e6e0f4", ansatz_ + 99, t0_), TGeaendertFailure);
    TMessung heiss = Messung(t0_ + 1h);
    heiss.Temperatur = 50.01;
    EXPECT_THROW(geraete_->Speichern(heiss, kAbstand), JournalFailure);
    TMessung leer = Messung(t0_ + 1h);
    leer.GeraetId.clear();
    EXPECT_THROW(geraete_->Speichern(leer, kAbstand), JournalFailure);
    EXPECT_EQ(Tabellen(Datei()), vorher);
    EXPECT_EQ(Zeilen("messung"), messungen);
    EXPECT_EQ(geraete_->Geraet("e6e0f4")->AnsatzId, std::nullopt);
}

TEST_F(JournalFolder, Version2FileIsTakenUpInPlaceWithEveryRow) {
    std::string vorher;
    {
        RawDb db(Datei());
        db.Exec(Bytes(JOURNAL_V2_SQL));
        ASSERT_EQ(db.Zahl("PRAGMA user_version"), 2);
        vorher = Tabellen(db) + db.Text("SELECT group_concat(name || seq) FROM sqlite_sequence");
    }
    auto j = Oeffne();
    ASSERT_EQ(j->Zugang(), TGaerprotokoll::TZugang::Schreiben) << j->Hinweis();
    {
        RawDb db(Datei());
        EXPECT_EQ(db.Zahl("PRAGMA user_version"), TGaerprotokoll::kSchemaVersion);
        EXPECT_EQ(db.Zahl("SELECT count(*) FROM eintrag WHERE unplausibel <> 0"), 0);
        // The rows as they were, in the columns of version 2.
        const fs::path kopie = Wurzel() / "v2-spalten.sqlite";
        db.Exec("VACUUM INTO '" + kopie.string() + "'");
        RawDb alt(kopie);
        alt.Exec("ALTER TABLE eintrag DROP COLUMN unplausibel");
        EXPECT_EQ(Tabellen(alt) + alt.Text("SELECT group_concat(name || seq) FROM sqlite_sequence"),
                  vorher);
        EXPECT_EQ(db.Zahl("SELECT count(*) FROM geraet") + db.Zahl("SELECT count(*) FROM messung"),
                  0);
    }
    // The old batches take readings, and the ids given before stay given.
    TGeraete geraete(*j);
    const TZeit t = Uhrzeit("2024-10-13 07:15");
    ASSERT_EQ(geraete.Speichern(Messung(t, 28.5), kAbstand), TAnnahme::Gespeichert);
    ASSERT_EQ(geraete.Zuordnen("e6e0f4", 2, t), 1);
    const auto eintraege = j->Eintraege(2);
    ASSERT_EQ(eintraege.size(), 3u);
    EXPECT_EQ(eintraege.back().Id, 13);
    EXPECT_EQ(eintraege.back().Zeitpunkt, "2024-10-13 07:15");
    j.reset();
    // Migrated, the file has the schema of a new one.
    const fs::path frisch = Wurzel() / "frisch" / "gaerprotokoll.sqlite";
    { TGaerprotokoll neu(frisch, kHeute); }
    auto schema = [](const fs::path& datei) {
        return RawDb::Unveraenderlich(datei).Text(
            "SELECT group_concat(name || ':' || replace(replace(replace(sql, char(10), ''), ' ', "
            "''), "
            "char(9), ''), '|') FROM (SELECT * FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY "
            "name)");
    };
    EXPECT_EQ(schema(Datei()), schema(frisch));
}

}  // namespace
}  // namespace zarnikel::testing
