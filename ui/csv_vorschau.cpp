#include "ui/csv_vorschau.h"

#include <QPushButton>

#include "ui/farbschema.h"
#include "ui/gaerprotokoll_dialoge.h"
#include "ui/seiten_fenster.h"

namespace zarnikel {

TCsvVorschau::TCsvVorschau(QWidget* parent, const QString& dateiName, const TCsvLesung& lesung,
                           int neu, std::function<void()> uebernehmen)
    : QDialog(parent), uebernehmen_(std::move(uebernehmen)) {
    setupUi(this);
    LabelDatei->setText(dateiName);
    LabelFormat->setText("Kodierung " + AusUtf8(lesung.Kodierung) + " · Trennzeichen „" +
                         QChar(lesung.Trenner) + "“ · " +
                         (lesung.Dezimal == ',' ? "Dezimalkomma" : "Dezimalpunkt"));
    for (const std::string& spalte : lesung.Spalten) ListeSpalten->addItem(AusUtf8(spalte));
    const int zeilen = int(lesung.Eintraege.size());
    if (lesung.FehlerZeile) {
        LabelZeilen->setText("Nichts wird übernommen, solange eine Zeile fehlerhaft ist.");
        LabelFehler->setText("Zeile " + QString::number(*lesung.FehlerZeile) + ": " +
                             AusUtf8(lesung.Fehler));
        LabelFehler->setVisible(true);
        Markieren(LabelFehler, Markierung::Fehler);
    } else if (zeilen == 0) {
        LabelZeilen->setText("Die Datei enthält keine Zeilen mit Messwerten.");
    } else {
        const QString gefunden = zeilen == 1 ? QString("1 Zeile gefunden")
                                             : QString::number(zeilen) + " Zeilen gefunden";
        const int schonDa = zeilen - neu;
        LabelZeilen->setText(
            schonDa == 0 ? gefunden + "; alle kommen in den Ansatz."
            : neu == 0   ? gefunden + "; alle stehen schon im Ansatz, es kommt nichts hinzu."
                         : gefunden + "; " + QString::number(schonDa) + " davon stehen schon im Ansatz, " +
                             QString::number(neu) + " kommen hinzu.");
    }
    QPushButton* ok = Knoepfe->button(QDialogButtonBox::Ok);
    ok->setText("Übernehmen");
    ok->setEnabled(!lesung.FehlerZeile && neu > 0);
    ok->setDefault(true);
    connect(Knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TCsvVorschau::accept() {
    if (!Knoepfe->button(QDialogButtonBox::Ok)->isEnabled()) return;
    if (Gespeichert(this, uebernehmen_)) QDialog::accept();
}

}  // namespace zarnikel
