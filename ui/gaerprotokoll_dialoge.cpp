#include "ui/gaerprotokoll_dialoge.h"

#include <QDateTime>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>

#include "calc/failures.h"
#include "calc/number_text.h"
#include "ui/application.h"
#include "ui/farbschema.h"
#include "ui/seiten_fenster.h"

namespace zarnikel {

namespace {

std::string FeldText(const QLineEdit* feld) { return feld->text().trimmed().toStdString(); }

void Zeige(QLineEdit* feld, const std::optional<double>& zahl) {
    feld->setText(ZahlText(zahl));
    feld->setCursorPosition(0);
}

}  // namespace

bool Gespeichert(QWidget* dialog, const std::function<void()>& speichern) {
    try {
        speichern();
        return true;
    } catch (const JournalFailure& failure) {
        ZeigeMeldung(dialog, QString::fromUtf8(failure.what()), "Fehler");
        return false;
    }
}

std::optional<double> AngezeigteZahl(const QString& text) {
    const Separators separators = CurrentSeparators();
    QString ohne = text.trimmed();
    ohne.remove(QString::fromUcs4(&separators.thousands, 1));
    if (ohne.isEmpty()) return std::nullopt;
    try {
        return ParseDouble(ohne.toStdString(), separators);
    } catch (const CalcFailure&) {
        return std::nullopt;
    }
}

std::optional<double> EingegebeneZahl(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    try {
        return ParseDouble(text.trimmed().toStdString());
    } catch (const CalcFailure&) {
        return std::nullopt;
    }
}

QString ZahlText(const std::optional<double>& zahl) {
    return zahl ? QString::fromStdString(FormatNumber(*zahl)) : QString();
}

std::optional<double> TZahlenLeser::Feld(QLineEdit* feld) {
    Markieren(feld, Markierung::Keine);
    feld->setToolTip({});
    const std::string text = FeldText(feld);
    if (text.empty()) return std::nullopt;
    try {
        return ParseDouble(text);
    } catch (const CalcFailure& failure) {
        Markieren(feld, Markierung::Rot);
        feld->setToolTip(QString::fromUtf8(failure.what()));
        if (gelesen_) feld->setFocus();
        gelesen_ = false;
        return std::nullopt;
    }
}

TAnsatzDialog::TAnsatzDialog(QWidget* parent, const TAnsatz& ansatz, bool neu,
                             TSpeichern<TAnsatz> speichern)
    : QDialog(parent), ansatz_(ansatz), speichern_(std::move(speichern)) {
    setupUi(this);
    setWindowTitle(neu ? "Neuer Ansatz" : "Ansatz bearbeiten");
    for (const TStand stand : {TStand::InGaerung, TStand::ImAusbau, TStand::Abgefuellt})
        ComboStand->addItem(AusUtf8(StandText(stand)), int(stand));
    EditName->setText(AusUtf8(ansatz.Name));
    DateAngesetzt->setDate(QDate::fromString(AusUtf8(ansatz.AngesetztAm), Qt::ISODate));
    EditObst->setText(AusUtf8(ansatz.Obst));
    Zeige(EditMenge, ansatz.Menge);
    Zeige(EditMostgewicht, ansatz.Mostgewicht);
    Zeige(EditSaeure, ansatz.Saeure);
    EditHefe->setText(AusUtf8(ansatz.HefeName));
    EditHefe->setCursorPosition(0);
    Zeige(EditAlkMin, ansatz.HefeAlkMin);
    Zeige(EditAlkMax, ansatz.HefeAlkMax);
    ComboStand->setCurrentIndex(ComboStand->findData(int(ansatz.Stand)));
    EditNotiz->setText(AusUtf8(ansatz.Notiz));
    Knoepfe->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    EingabetasteDrueckt(this);
    EditName->setFocus();
}

TAnsatz TAnsatzDialog::AusRechner(const TRechnerStand& stand) {
    TAnsatz ansatz;
    ansatz.AngesetztAm = QDate::currentDate().toString(Qt::ISODate).toStdString();
    ansatz.Mostgewicht = EingegebeneZahl(stand.Mostgewicht);
    ansatz.Menge = EingegebeneZahl(stand.Menge);
    // The acid page starts at 0 g/l, which no must has: not measured yet.
    ansatz.Saeure = EingegebeneZahl(stand.Saeure);
    if (ansatz.Saeure && !(*ansatz.Saeure > 0)) ansatz.Saeure.reset();
    // Without a loaded strain the tolerance fields hold their start values.
    ansatz.HefeName = stand.HefeName.trimmed().toStdString();
    if (!ansatz.HefeName.empty()) {
        ansatz.HefeAlkMin = EingegebeneZahl(stand.AlkMin);
        ansatz.HefeAlkMax = EingegebeneZahl(stand.AlkMax);
    }
    return ansatz;
}

void TAnsatzDialog::accept() {
    TZahlenLeser leser;
    TAnsatz ansatz = ansatz_;
    ansatz.Name = FeldText(EditName);
    ansatz.AngesetztAm = DateAngesetzt->date().toString(Qt::ISODate).toStdString();
    ansatz.Obst = FeldText(EditObst);
    ansatz.Menge = leser.Feld(EditMenge);
    ansatz.Mostgewicht = leser.Feld(EditMostgewicht);
    ansatz.Saeure = leser.Feld(EditSaeure);
    ansatz.HefeName = FeldText(EditHefe);
    ansatz.HefeAlkMin = leser.Feld(EditAlkMin);
    ansatz.HefeAlkMax = leser.Feld(EditAlkMax);
    ansatz.Stand = TStand(ComboStand->currentData().toInt());
    ansatz.Notiz = FeldText(EditNotiz);
    if (!leser.Gelesen()) return;
    if (Gespeichert(this, [&] { speichern_(ansatz); })) QDialog::accept();
}

TEintragDialog::TEintragDialog(QWidget* parent, const TEintrag& eintrag, bool neu,
                               std::vector<TRechnerAngebot> angebote,
                               TSpeichern<TEintrag> speichern)
    : QDialog(parent), eintrag_(eintrag), angebote_(std::move(angebote)),
      speichern_(std::move(speichern)) {
    setupUi(this);
    setWindowTitle(neu ? "Neuer Eintrag" : "Eintrag bearbeiten");
    DateTimeZeitpunkt->setDateTime(
        QDateTime::fromString(AusUtf8(eintrag.Zeitpunkt), "yyyy-MM-dd HH:mm"));
    Zeige(EditMostgewicht, eintrag.Mostgewicht);
    Zeige(EditTemperatur, eintrag.Temperatur);
    EditNotiz->setText(AusUtf8(eintrag.Notiz));
    Zeige(EditSaeure, eintrag.Saeure);
    Zeige(EditPh, eintrag.Ph);
    Zeige(EditSo2, eintrag.So2Frei);

    ComboRechner->addItem(angebote_.empty() ? "(die Rechner zeigen nichts an)" : "–");
    for (const TRechnerAngebot& angebot : angebote_) ComboRechner->addItem(angebot.Text);
    ComboRechner->setEnabled(!angebote_.empty());

    ComboMassnahme->addItem("keine", int(TMassnahme::Keine));
    for (const TMassnahme art : kAlleMassnahmen)
        ComboMassnahme->addItem(AusUtf8(MassnahmeText(art)), int(art));
    ComboMassnahme->setCurrentIndex(ComboMassnahme->findData(int(eintrag.Massnahme)));
    Zeige(EditMenge, eintrag.Menge);
    MassnahmeGewaehlt();

    connect(ComboMassnahme, &QComboBox::currentIndexChanged, this,
            &TEintragDialog::MassnahmeGewaehlt);
    connect(ComboRechner, &QComboBox::activated, this, &TEintragDialog::AngebotGewaehlt);
    Knoepfe->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    EingabetasteDrueckt(this);
    EditMostgewicht->setFocus();
}

void TEintragDialog::MassnahmeGewaehlt() {
    const auto art = TMassnahme(ComboMassnahme->currentData().toInt());
    const bool menge = HatMenge(art);
    EditMenge->setEnabled(menge);
    if (!menge) EditMenge->clear();
    LabelMenge->setText(menge ? "M&enge " + AusUtf8(MassnahmeEinheit(art)) : "M&enge");
}

void TEintragDialog::AngebotGewaehlt(int index) {
    if (index < 1 || index > int(angebote_.size())) return;
    const TRechnerAngebot& angebot = angebote_[std::size_t(index - 1)];
    ComboMassnahme->setCurrentIndex(ComboMassnahme->findData(int(angebot.Art)));
    Zeige(EditMenge, angebot.Menge);
    if (!angebot.Notiz.isEmpty() && EditNotiz->text().trimmed().isEmpty())
        EditNotiz->setText(angebot.Notiz);
}

void TEintragDialog::accept() {
    TZahlenLeser leser;
    TEintrag eintrag = eintrag_;
    eintrag.Zeitpunkt = DateTimeZeitpunkt->dateTime().toString("yyyy-MM-dd HH:mm").toStdString();
    eintrag.Mostgewicht = leser.Feld(EditMostgewicht);
    eintrag.Temperatur = leser.Feld(EditTemperatur);
    eintrag.Notiz = FeldText(EditNotiz);
    eintrag.Saeure = leser.Feld(EditSaeure);
    eintrag.Ph = leser.Feld(EditPh);
    eintrag.So2Frei = leser.Feld(EditSo2);
    eintrag.Massnahme = TMassnahme(ComboMassnahme->currentData().toInt());
    eintrag.Menge = HatMenge(eintrag.Massnahme) ? leser.Feld(EditMenge) : std::nullopt;
    if (!leser.Gelesen()) return;
    if (Gespeichert(this, [&] { speichern_(eintrag); })) QDialog::accept();
}

TVergleichDialog::TVergleichDialog(QWidget* parent, const std::vector<TAnsatz>& ansaetze,
                                   const std::vector<std::int64_t>& gewaehlt,
                                   std::function<void(const std::vector<std::int64_t>&)> vergleichen)
    : QDialog(parent), vergleichen_(std::move(vergleichen)) {
    setupUi(this);
    for (const TAnsatz& a : ansaetze) {
        auto* punkt = new QListWidgetItem(AusUtf8(a.Name), ListeVergleich);
        punkt->setData(Qt::UserRole, qlonglong(a.Id));
        const bool an = std::find(gewaehlt.begin(), gewaehlt.end(), a.Id) != gewaehlt.end();
        punkt->setCheckState(an ? Qt::Checked : Qt::Unchecked);
    }
    if (ListeVergleich->count() > 0) ListeVergleich->setCurrentRow(0);
    connect(ListeVergleich, &QListWidget::itemChanged, this, &TVergleichDialog::Geaendert);
    Knoepfe->button(QDialogButtonBox::Ok)->setText("Vergleichen");
    Knoepfe->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Geaendert(nullptr);
}

std::vector<std::int64_t> TVergleichDialog::Gewaehlt() const {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < ListeVergleich->count(); ++i)
        if (ListeVergleich->item(i)->checkState() == Qt::Checked)
            ids.push_back(ListeVergleich->item(i)->data(Qt::UserRole).toLongLong());
    return ids;
}

void TVergleichDialog::Geaendert(QListWidgetItem* punkt) {
    // A sixth one stays unchecked.
    if (punkt && punkt->checkState() == Qt::Checked && Gewaehlt().size() > 5) {
        const QSignalBlocker ruhig(ListeVergleich);
        punkt->setCheckState(Qt::Unchecked);
    }
    Knoepfe->button(QDialogButtonBox::Ok)->setEnabled(!Gewaehlt().empty());
}

void TVergleichDialog::accept() {
    if (Gewaehlt().empty()) return;
    vergleichen_(Gewaehlt());
    QDialog::accept();
}

}  // namespace zarnikel
