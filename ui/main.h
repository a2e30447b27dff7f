#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "ui/ausbau_seite.h"
#include "ui/gaerprotokoll_fenster.h"
#include "ui/messen_seite.h"
#include "ui/seiten_fenster.h"

#include "ui_main.h"

class QFileDialog;
class QWindow;

namespace zarnikel {

class TAboutBox;

// The main window: menu, status bar and the notebook with the two pages.
class THauptForm : public QMainWindow, public Ui::THauptForm {
    Q_OBJECT
public:
    explicit THauptForm(QWidget* parent = nullptr);
    ~THauptForm() override;

    // The one text area of the status bar.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // How long a summary of new results stands in the status bar before the
    // status text returns.
    static constexpr int kZusammenfassungMs = 6000;
    void Zusammenfassen(const QString& zeile);

    // The info window was hidden while it had the focus: the focus comes
    // back here, and that return counts as an activation.
    void InfoHiddenWhileActive();

    // The open-file dialog of the yeast strain, made at its first use.
    QFileDialog* OpenDialogHefe();

    // Runs the dialog and gives the chosen path, or nothing when cancelled;
    // tests put their own choice here instead of a user.
    std::function<std::optional<QString>(QFileDialog&)> DialogAusfuehren;

    // The acid page's state and access, for the life of the window.
    TSaeureWerte& SaeureWerte() { return saeureWerte_; }
    TSaeureSeite& SaeureSeite() { return *saeureSeite_; }

    // The third page, owned by the notebook.
    TAusbauSeite* SeiteAusbau = nullptr;
    TMessenSeite* SeiteMessen = nullptr;

    // The folder of the shipped yeast strains for a program in programDir:
    // share/zarnikel/yeasts beside its bin/, or in the system's data folders;
    // empty if there is none.
    static QString HefeOrdner(const QString& programDir);

    // The pages as they stand, for the journal's new batches and entries.
    TRechnerStand RechnerStand() const;

    // The journal window while it is open.
    TGaerprotokollFenster* Gaerprotokoll() const { return gaerprotokoll_; }

    // Takes the user's decimal and thousands separators.
    static void SeparatorenUebernehmen(const QLocale& locale);

signals:
    // The focus entered the main window from within the program: at the
    // first activation and on every return from the info window, but not from
    // another program, a message box or the file dialog.
    void Activated();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Beenden1Click();
    void Gaerprotokoll1Click();
    void N1Click();
    void FocusWindowChanged(QWindow* now);
    void FormActivate();
    void btBerechnenClick();
    void btBrixClick();
    void btOechsleClick();
    void btHefeLadenClick();
    void btSaeureWenigerBerechnenClick();
    void btUebernehmenClick();
    void SeiteGezeigt(int index);

private:
    void Hefe_laden();
    // The sugar and acid pages' results in one line, once they are current.
    void ZuckerZusammenfassen();
    void SaeureZusammenfassen();
    // Captions and the fields they name, for screen readers.
    void Beschriften();

    QLabel* statusText_ = nullptr;
    // Over the pages that setupUi makes.
    std::optional<TZuckerSeiteFenster> zuckerSeite_;
    std::optional<TSaeureSeiteFenster> saeureSeite_;
    TSaeureWerte saeureWerte_;
    QFileDialog* openDialogHefe_ = nullptr;
    QString letzteHefeDatei_;
    QPointer<QWindow> previousFocus_;
    bool activatedBefore_ = false;
    QString hefeStartOrdner_;
    QPointer<TGaerprotokollFenster> gaerprotokoll_;
};

extern THauptForm* HauptForm;

}  // namespace zarnikel
