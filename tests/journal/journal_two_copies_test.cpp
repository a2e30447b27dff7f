// Two copies of the program on one journal file: what one of them read and
// the other deleted, re-created or changed meanwhile is never overwritten,
// and an entry saved twice is stored once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/gaerprotokoll.h"
#include "journal_testing.h"

namespace zarnikel::testing {
namespace {

using TArt = TGeaendertFailure::TArt;

class JournalTwoCopies : public JournalFolder {
protected:
    void SetUp() override {
        JournalFolder::SetUp();
        a_ = Oeffne();
        b_ = Oeffne();
        ASSERT_EQ(a_->Zugang(), TGaerprotokoll::TZugang::Schreiben) << a_->Hinweis();
        ASSERT_EQ(b_->Zugang(), TGaerprotokoll::TZugang::Schreiben) << b_->Hinweis();
    }

    std::unique_ptr<TGaerprotokoll> a_, b_;
};

// Runs `schreiben` and returns the kind of its TGeaendertFailure, checking
// that its text says what happened in German.
template <class F>
std::optional<TArt> Abgelehnt(F&& schreiben) {
    try {
        schreiben();
    } catch (const TGeaendertFailure& f) {
        EXPECT_NE(std::string(f.what()).find("anderes Programm"), std::string::npos) << f.what();
        return f.Art();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another failure: " << e.what();
    }
    return std::nullopt;
}

TEST_F(JournalTwoCopies, ANewEntryForADeletedBatchNeverLandsInTheBatchMadeAfterIt) {
    Fuelle(*a_, 1, 2);
    const std::int64_t beta = a_->AnsatzAnlegen(BeispielAnsatz("Beta"));
    a_->EintragAnlegen(BeispielEintrag(beta));
    // B opens "Neuer Eintrag" for Beta; A deletes Beta and sets up Gamma.
    const TEintrag vonB = BeispielEintrag(b_->Ansatz(beta)->Id, "2024-05-09 07:00");
    a_->AnsatzLoeschen(beta);
    const std::int64_t gamma = a_->AnsatzAnlegen(BeispielAnsatz("Gamma"));
    EXPECT_GT(gamma, beta);

    const TBestand vorher = Bestand(*a_);
    EXPECT_EQ(Abgelehnt([&] { b_->EintragAnlegen(vonB); }), TArt::AnsatzGeloescht);
    EXPECT_EQ(Bestand(*a_), vorher);
    EXPECT_EQ(a_->AnzahlEintraege(gamma), 0);
}

TEST_F(JournalTwoCopies, IdsOfTheLastRowsDoNotComeBackEvenAfterReopening) {
    const std::int64_t ansatz = a_->AnsatzAnlegen(BeispielAnsatz("Erster"));
    const std::int64_t eintrag = a_->EintragAnlegen(BeispielEintrag(ansatz));
    a_->AnsatzLoeschen(ansatz);  // with the entry: both tables are empty now
    a_.reset();
    b_.reset();
    a_ = Oeffne();
    const std::int64_t neuerAnsatz = a_->AnsatzAnlegen(BeispielAnsatz("Zweiter"));
    EXPECT_GT(neuerAnsatz, ansatz);
    EXPECT_GT(a_->EintragAnlegen(BeispielEintrag(neuerAnsatz)), eintrag);
}

TEST_F(JournalTwoCopies, AnEntryDeletedAndMadeAgainIsNotOverwrittenByTheOldDialog) {
    const std::int64_t ansatz = a_->AnsatzAnlegen(BeispielAnsatz());
    a_->EintragAnlegen(BeispielEintrag(ansatz, "2024-05-02 08:00"));
    const std::int64_t alt = a_->EintragAnlegen(BeispielEintrag(ansatz, "2024-05-03 08:00"));
    // B edits the last entry; A deletes it and enters it again.
    TEintrag inB = *b_->Eintrag(alt);
    a_->EintragLoeschen(alt);
    TEintrag wieder = BeispielEintrag(ansatz, "2024-05-03 08:00");
    wieder.Notiz = "neu eingegeben";
    wieder.Id = a_->EintragAnlegen(wieder);
    EXPECT_NE(wieder.Id, alt);

    inB.Notiz = "aus B";
    const TBestand vorher = Bestand(*a_);
    EXPECT_EQ(Abgelehnt([&] { b_->EintragAendern(inB); }), TArt::Geloescht);
    EXPECT_EQ(Bestand(*a_), vorher);
    EXPECT_EQ(b_->Eintrag(wieder.Id), wieder);
}

TEST_F(JournalTwoCopies, OfTwoChangesOfOneRowTheSecondIsRefusedUntilReadAgain) {
    const std::int64_t ansatz = a_->AnsatzAnlegen(BeispielAnsatz("Kirsche"));
    const std::int64_t eintrag = a_->EintragAnlegen(BeispielEintrag(ansatz));

    // The batch: both dialogs opened on the same state.
    TAnsatz ansatzA = *a_->Ansatz(ansatz), ansatzB = *b_->Ansatz(ansatz);
    ansatzA.Obst = "aus A";
    ansatzB.Obst = "aus B";
    EXPECT_EQ(a_->AnsatzAendern(ansatzA), ansatzA.Aenderung + 1);
    EXPECT_EQ(Abgelehnt([&] { b_->AnsatzAendern(ansatzB); }), TArt::Geaendert);
    EXPECT_EQ(b_->Ansatz(ansatz)->Obst, "aus A");
    // Read again, B's change goes in, and A's old state is now the stale one.
    TAnsatz neuB = *b_->Ansatz(ansatz);
    neuB.Obst = "aus B";
    b_->AnsatzAendern(neuB);
    EXPECT_EQ(Abgelehnt([&] { a_->AnsatzAendern(ansatzA); }), TArt::Geaendert);
    EXPECT_EQ(a_->Ansatz(ansatz)->Obst, "aus B");

    // The entry likewise.
    TEintrag eintragA = *a_->Eintrag(eintrag), eintragB = *b_->Eintrag(eintrag);
    eintragA.Temperatur = 12;
    eintragB.Temperatur = 25;
    a_->EintragAendern(eintragA);
    EXPECT_EQ(Abgelehnt([&] { b_->EintragAendern(eintragB); }), TArt::Geaendert);
    EXPECT_EQ(b_->Eintrag(eintrag)->Temperatur, 12);

    // A batch deleted under an edit is not made again by it, nor by an edit
    // of one of its entries.
    a_->AnsatzLoeschen(ansatz);
    EXPECT_EQ(Abgelehnt([&] { b_->AnsatzAendern(neuB); }), TArt::Geloescht);
    EXPECT_EQ(Abgelehnt([&] { b_->EintragAendern(eintragB); }), TArt::AnsatzGeloescht);
    EXPECT_TRUE(b_->Ansaetze().empty());
}

TEST_F(JournalTwoCopies, AnEntrySavedAgainWithItsKeyIsStoredOnce) {
    const std::int64_t ansatz = a_->AnsatzAnlegen(BeispielAnsatz());
    TEintrag neu = BeispielEintrag(ansatz);
    neu.Schluessel = "5b0c7a52-1d7e-4a36-9a43-2f1f0c3e8d11";
    const std::int64_t id = a_->EintragAnlegen(neu);
    // The same OK again, from this copy or, after a reload, from the other.
    EXPECT_EQ(a_->EintragAnlegen(neu), id);
    EXPECT_EQ(b_->EintragAnlegen(neu), id);
    ASSERT_EQ(a_->AnzahlEintraege(ansatz), 1);
    EXPECT_EQ(a_->Eintrag(id)->Schluessel, neu.Schluessel);

    // Another dialog's entry with the same values is its own row, and so
    // are entries without a key.
    TEintrag anderer = neu;
    anderer.Schluessel = "e3a4d1f0-77b2-4c55-8e8e-0d3b6f1a2c90";
    EXPECT_NE(b_->EintragAnlegen(anderer), id);
    TEintrag ohne = neu;
    ohne.Schluessel.clear();
    const std::int64_t ohne1 = a_->EintragAnlegen(ohne);
    const std::int64_t ohne2 = a_->EintragAnlegen(ohne);
    EXPECT_NE(ohne1, ohne2);
    EXPECT_EQ(a_->AnzahlEintraege(ansatz), 4);
}

}  // namespace
}  // namespace zarnikel::testing
