#include "ui/main.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QWindow>

#include "ui/about.h"
#include "ui/application.h"

namespace zarnikel {

THauptForm* HauptForm = nullptr;

namespace {
constexpr int kClientWidth = 425;
constexpr int kClientHeight = 585;  // notebook and status bar, below the menu bar
}  // namespace

THauptForm::THauptForm(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/pictures/zarnikel-icon.png"));

    // One text area across the status bar; a permanent label, so that menu
    // status tips never wipe it.
    statusText_ = new QLabel(StatusBar);
    statusText_->setObjectName("StatusText");
    StatusBar->addWidget(statusText_, 1);

    ZugriffstastenVergeben(MainMenu1);
    setFixedSize(kClientWidth, MainMenu1->sizeHint().height() + kClientHeight);
    move(299, 44);

    connect(Beenden1, &QAction::triggered, this, &THauptForm::Beenden1Click);
    connect(N1, &QAction::triggered, this, &THauptForm::N1Click);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &THauptForm::FocusWindowChanged);
}

void THauptForm::SetStatusText(const QString& text) { statusText_->setText(text); }

QString THauptForm::StatusText() const { return statusText_->text(); }

void THauptForm::Beenden1Click() { QCoreApplication::quit(); }

void THauptForm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, even while the info window
    // is still open.
    QCoreApplication::quit();
}

void THauptForm::N1Click() {
    // Already visible: left where it is, even when covered.
    if (AboutBox->isVisible()) return;
    AboutBox->show();
}

void THauptForm::InfoHiddenWhileActive() {
    returnFromInfo_ = true;
    activateWindow();
}

void THauptForm::FocusWindowChanged(QWindow* now) {
    QWindow* const mine = windowHandle();
    QWindow* const info = AboutBox ? AboutBox->windowHandle() : nullptr;
    if (now && now == info) returnFromInfo_ = false;
    if (now && now == mine) {
        const bool fromInfo =
            (previousFocus_ && previousFocus_ == info) || (returnFromInfo_ && !previousFocus_);
        const bool first = !activatedBefore_;
        activatedBefore_ = true;
        returnFromInfo_ = false;
        previousFocus_ = now;
        if (first || fromInfo) emit Activated();
        return;
    }
    previousFocus_ = now;
}

}  // namespace zarnikel
