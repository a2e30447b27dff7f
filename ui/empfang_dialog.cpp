#include "ui/empfang_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include "empfang/einstellungsdatei.h"
#include "ui/abschnitt.h"
#include "ui/application.h"
#include "ui/hilfe.h"

namespace zarnikel {

using namespace zarnikel::empfang;

TEmpfangDialog::TEmpfangDialog(QWidget* parent, QString datei)
    : QDialog(parent), datei_(std::move(datei)) {
    setupUi(this);
    HilfeTaste(this, kapitel::Empfang);
    Knoepfe->button(QDialogButtonBox::Ok)->setText("&Speichern");
    connect(Knoepfe, &QDialogButtonBox::accepted, this, &TEmpfangDialog::accept);
    connect(Knoepfe, &QDialogButtonBox::rejected, this, &TEmpfangDialog::reject);
    connect(ButtonTokenZeigen, &QPushButton::toggled, this, [this](bool zeigen) {
        EditToken->setEchoMode(zeigen ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(ButtonTokenKopieren, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(EditToken->text().trimmed()); });
    connect(CheckOhneToken, &QCheckBox::toggled, this, &TEmpfangDialog::OhneTokenGewaehlt);
    LabelGrund->hide();
    // What is there now, as the receiver reads it. A file it cannot read
    // says why; saving writes the receiver's group anew from the fields.
    TEmpfangsdatei gelesen;
    try {
        gelesen = EmpfangsdateiLesen(datei_);
    } catch (const TEinstellungsFehler& fehler) {
        LabelGrund->setText(QString::fromUtf8(fehler.what()) +
                            " Speichern schreibt die Einstellungen des Empfängers neu.");
        LabelGrund->show();
    }
    EditPort->setText(QString::number(gelesen.Port));
    EditAdressen->setText(gelesen.Adressen.join(", "));
    // Without one yet, a new token is offered, as the receiver would make
    // one at its start; it is stored only on saving.
    EditToken->setText(QString::fromStdString(
        gelesen.Token.empty() && !gelesen.OhneToken ? TokenErzeugen() : gelesen.Token));
    CheckOhneToken->setChecked(gelesen.OhneToken);
    OhneTokenGewaehlt(gelesen.OhneToken);
    EingabetasteDrueckt(this);
    EditPort->setFocus();
}

void TEmpfangDialog::OhneTokenGewaehlt(bool ohne) {
    if (!ohne && EditToken->text().trimmed().isEmpty())
        EditToken->setText(QString::fromStdString(TokenErzeugen()));
    EditToken->setEnabled(!ohne);
    ButtonTokenZeigen->setEnabled(!ohne);
    ButtonTokenKopieren->setEnabled(!ohne);
    LabelOhneToken->setVisible(ohne);
}

void TEmpfangDialog::accept() {
    TEmpfangsdatei werte;
    QLineEdit* feld = EditPort;
    try {
        werte.Port = PortPruefen(EditPort->text());
        MarkiereFeld(EditPort, {});
        feld = EditAdressen;
        werte.Adressen = AdressenPruefen(EditAdressen->text());
        MarkiereFeld(EditAdressen, {});
        feld = EditToken;
        werte.OhneToken = CheckOhneToken->isChecked();
        if (!werte.OhneToken) {
            werte.Token = EditToken->text().trimmed().toStdString();
            if (werte.Token.empty())
                throw TEinstellungsFehler(
                    "Bitte einen Token eingeben oder „Ohne Token empfangen“ wählen.");
        }
        MarkiereFeld(EditToken, {});
    } catch (const TEinstellungsFehler& fehler) {
        const QString grund = QString::fromUtf8(fehler.what());
        MarkiereFeld(feld, grund);
        LabelGrund->setText(grund);
        LabelGrund->show();
        feld->setFocus();
        return;
    }
    try {
        EinstellungenSchreiben(datei_, werte);
    } catch (const TEinstellungsFehler& fehler) {
        ZeigeMeldung(this, QString::fromUtf8(fehler.what()), "Fehler");
        return;
    }
    QDialog::accept();
}

}  // namespace zarnikel
