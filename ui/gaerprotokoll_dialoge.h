#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "journal/gaerprotokoll.h"

#include "ui_ansatz_dialog.h"
#include "ui_vergleich_dialog.h"
#include "ui_eintrag_dialog.h"

class QLineEdit;

namespace zarnikel {

// A result that a calculator page shows now, offered as a Maßnahme.
struct TRechnerAngebot {
    QString Text;  // as listed: "Zucker für min. Alkohol: 1.250,00 g"
    TMassnahme Art = TMassnahme::Sonstiges;
    std::optional<double> Menge;
    QString Notiz;
};

// The calculator pages as they stand, for a new batch and a new entry.
struct TRechnerStand {
    QString Mostgewicht;  // field texts as typed on the pages
    QString Menge;
    QString Saeure;
    QString HefeName;
    QString AlkMin;
    QString AlkMax;
    std::vector<TRechnerAngebot> Angebote;
};

// A shown result field's text as a number: thousands separators are
// dropped, anything else that is no number gives nothing.
std::optional<double> AngezeigteZahl(const QString& text);

// A typed field's text as a number, read as the pages read it: a text the
// calculator would reject gives nothing.
std::optional<double> EingegebeneZahl(const QString& text);

// An optional number as a field shows it, with the user's separators.
QString ZahlText(const std::optional<double>& zahl);

// Reads optional number fields; an empty field is no value. A field that is
// no number is marked red with the reason as its hint, and Lesen() is false.
class TZahlenLeser {
public:
    std::optional<double> Feld(QLineEdit* feld);
    bool Gelesen() const { return gelesen_; }

private:
    bool gelesen_ = true;
};

// Runs `speichern`; a JournalFailure is shown in a box over `dialog` and
// gives false, so that the dialog stays open with everything typed.
bool Gespeichert(QWidget* dialog, const std::function<void()>& speichern);

// Stores what the dialog holds; throws JournalFailure, and the dialog then
// stays open with everything typed.
template <class T>
using TSpeichern = std::function<void(const T&)>;

// A batch: new, with the pages' values, or to change.
class TAnsatzDialog : public QDialog, public Ui::TAnsatzDialog {
    Q_OBJECT
public:
    TAnsatzDialog(QWidget* parent, const TAnsatz& ansatz, bool neu, TSpeichern<TAnsatz> speichern);

    // The batch from the pages, set up today.
    static TAnsatz AusRechner(const TRechnerStand& stand);

    void accept() override;

private:
    TAnsatz ansatz_;
    TSpeichern<TAnsatz> speichern_;
};

// An entry: new (now, focus on the must weight), or to change.
class TEintragDialog : public QDialog, public Ui::TEintragDialog {
    Q_OBJECT
public:
    TEintragDialog(QWidget* parent, const TEintrag& eintrag, bool neu,
                   std::vector<TRechnerAngebot> angebote, TSpeichern<TEintrag> speichern);

    void accept() override;

private:
    void MassnahmeGewaehlt();
    void AngebotGewaehlt(int index);

    TEintrag eintrag_;
    std::vector<TRechnerAngebot> angebote_;
    TSpeichern<TEintrag> speichern_;
};

// The batches to compare: checked in a list, at most five; OK is there
// while at least one is checked.
class TVergleichDialog : public QDialog, public Ui::TVergleichDialog {
    Q_OBJECT
public:
    TVergleichDialog(QWidget* parent, const std::vector<TAnsatz>& ansaetze,
                     const std::vector<std::int64_t>& gewaehlt,
                     std::function<void(const std::vector<std::int64_t>&)> vergleichen);

    std::vector<std::int64_t> Gewaehlt() const;
    void accept() override;

private:
    void Geaendert(QListWidgetItem* punkt);

    std::function<void(const std::vector<std::int64_t>&)> vergleichen_;
};

}  // namespace zarnikel
