#include "ui/empfang_dialog.h"

#include <QPushButton>
#include <QSettings>

#include "empfang/einstellungsdatei.h"
#include "ui/abschnitt.h"
#include "ui/application.h"

namespace zarnikel {

using namespace zarnikel::empfang;

TEmpfangDialog::TEmpfangDialog(QWidget* parent, QString datei)
    : QDialog(parent), datei_(std::move(datei)) {
    setupUi(this);
    Knoepfe->button(QDialogButtonBox::Ok)->setText("&Speichern");
    connect(Knoepfe, &QDialogButtonBox::accepted, this, &TEmpfangDialog::accept);
    connect(Knoepfe, &QDialogButtonBox::rejected, this, &TEmpfangDialog::reject);
    LabelGrund->hide();
    // What is there now, as the receiver would take it; a broken value is
    // shown as typed so that it can be mended.
    QSettings einstellungen(datei_, QSettings::IniFormat);
    einstellungen.beginGroup(kGruppe);
    EditPort->setText(einstellungen.value(kSchluesselPort, kStandardPort).toString());
    EditAdressen->setText(einstellungen.value(kSchluesselAdressen).toStringList().join(", "));
    EditToken->setText(einstellungen.value(kSchluesselToken).toString());
    einstellungen.endGroup();
    EingabetasteDrueckt(this);
    EditPort->setFocus();
}

void TEmpfangDialog::accept() {
    quint16 port = 0;
    QStringList adressen;
    QLineEdit* feld = EditPort;
    try {
        port = PortPruefen(EditPort->text());
        MarkiereFeld(EditPort, {});
        feld = EditAdressen;
        adressen = AdressenPruefen(EditAdressen->text());
        MarkiereFeld(EditAdressen, {});
    } catch (const TEinstellungsFehler& fehler) {
        const QString grund = QString::fromUtf8(fehler.what());
        MarkiereFeld(feld, grund);
        LabelGrund->setText(grund);
        LabelGrund->show();
        feld->setFocus();
        return;
    }
    try {
        EinstellungenSchreiben(datei_, port, adressen, EditToken->text().trimmed().toStdString());
    } catch (const TEinstellungsFehler& fehler) {
        ZeigeMeldung(this, QString::fromUtf8(fehler.what()), "Fehler");
        return;
    }
    QDialog::accept();
}

}  // namespace zarnikel
