// Where the main window and the journal meet: what the journal reads from
// the pages, and how the window makes the journal. Part of the journal's
// code, which the program loads as a module at the journal's first opening.
#include <QMainWindow>

#include "calc/messwerte.h"
#include "calc/number_text.h"
#include "journal/gaerprotokoll.h"
#include "ui/gaerprotokoll_dialoge.h"
#include "ui/gaerprotokoll_fenster.h"
#include "ui/main.h"

namespace zarnikel {

namespace {

QMainWindow* GaerprotokollErzeugen(THauptForm& haupt) {
    return new TGaerprotokollFenster(StandardPfad(), [&haupt] { return haupt.RechnerStand(); });
}

}  // namespace

void GaerprotokollAnmelden() { THauptForm::GaerprotokollFabrik = &GaerprotokollErzeugen; }

TGaerprotokollFenster* THauptForm::Gaerprotokoll() const {
    return static_cast<TGaerprotokollFenster*>(gaerprotokoll_.data());
}

TRechnerStand THauptForm::RechnerStand() {
    // The third and fourth pages offer their results even when never shown.
    SeitenBauen();
    TRechnerStand stand;
    stand.Mostgewicht = MostgewichtEdit->text();
    stand.Menge = MengeEdit->text();
    stand.Saeure = EditSaeureVorhanden->text();
    stand.HefeName = LabelHefe->text();
    stand.AlkMin = AlkTolMinEdit->text();
    stand.AlkMax = AlkTolMaxEdit->text();

    // Only what a page shows as a positive amount, computed from the inputs
    // it shows now, is something to add; each offer names its page.
    const auto angebot = [&](QWidget* seite, const QString& was, const QLineEdit* feld,
                             const char* einheit, TMassnahme art, const QString& notiz = {}) {
        const std::optional<double> gezeigt = AngezeigteZahl(feld->text());
        if (!gezeigt || !(*gezeigt > 0)) return;
        const double menge = AufStellen(*gezeigt, 2);
        const QString text =
            TabbedNotebook1->tabText(TabbedNotebook1->indexOf(seite)).replace("&&", "&") + ": " +
            was + ' ' + QString::fromStdString(FormatAmount(menge)) + ' ' +
            QString::fromUtf8(einheit);
        // A dose no Maßnahme can hold goes into the note as it stands.
        if (art == TMassnahme::Sonstiges)
            stand.Angebote.push_back({text, art, std::nullopt, text});
        else
            stand.Angebote.push_back({text, art, menge, notiz});
    };
    if (zuckerSeite_->Aktuell()) {
        angebot(SeiteZucker, "Zucker für min. Alkohol", EditAufzuckerMin, "g", TMassnahme::Zucker);
        angebot(SeiteZucker, "Zucker für max. Alkohol", EditAufzuckerMax, "g", TMassnahme::Zucker);
    }
    if (saeureSeite_->Aktuell()) {
        // Lactic acid is measured in millilitres, which the Maßnahme "Säure g"
        // cannot hold.
        angebot(SeiteSaeure, "Milchsäure 80 %", EditMilchSaeure80, "ml", TMassnahme::Sonstiges);
        angebot(SeiteSaeure, "Zitronen-/Apfelsäure zur Milchsäure", EditZitSaeure, "g",
                TMassnahme::Saeure, "Zitronen-/Apfelsäure zur Milchsäure");
        angebot(SeiteSaeure, "Zitronen-/Apfelsäure allein", EditAndereSaeure, "g",
                TMassnahme::Saeure, "Zitronen-/Apfelsäure");
        angebot(SeiteSaeure, "Calciumcarbonat", EditCalziumcarbonat, "g", TMassnahme::Kalk);
    }
    // These two pages compute as they are typed into and empty their
    // results while an input is bad: what they show is current.
    angebot(SeiteAusbau, "Kaliumpyrosulfit", SeiteAusbau->EditKaliumpyrosulfit, "g",
            TMassnahme::Kaliumpyrosulfit);
    angebot(SeiteAusbau, "Kaliumsorbat", SeiteAusbau->EditKaliumsorbat, "g",
            TMassnahme::Kaliumsorbat);
    angebot(SeiteAusbau, "Wasser zum Verdünnen", SeiteAusbau->EditWasser, "l", TMassnahme::Wasser);
    angebot(SeiteMessen, "Kaliumpyrosulfit nach pH", SeiteMessen->EditPhPyrosulfit, "g",
            TMassnahme::Kaliumpyrosulfit);
    return stand;
}

}  // namespace zarnikel

// The module's entry, which the program looks up by this name.
extern "C" Q_DECL_EXPORT void zarnikel_gaerprotokoll_anmelden() {
    zarnikel::GaerprotokollAnmelden();
}
