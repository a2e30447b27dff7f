#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include "ui_main.h"

class QWindow;

namespace zarnikel {

class TAboutBox;

// The main window: menu, status bar and the notebook with the two pages.
class THauptForm : public QMainWindow, public Ui::THauptForm {
    Q_OBJECT
public:
    explicit THauptForm(QWidget* parent = nullptr);

    // The one text area of the status bar.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // The info window was hidden while it had the focus: the focus comes
    // back here, and that return counts as an activation.
    void InfoHiddenWhileActive();

signals:
    // The focus entered the main window from within the program: at the
    // first activation and on every return from the info window, but not from
    // another program, a message box or the file dialog.
    void Activated();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Beenden1Click();
    void N1Click();
    void FocusWindowChanged(QWindow* now);

private:
    QLabel* statusText_ = nullptr;
    QPointer<QWindow> previousFocus_;
    bool activatedBefore_ = false;
    bool returnFromInfo_ = false;
};

extern THauptForm* HauptForm;

}  // namespace zarnikel
