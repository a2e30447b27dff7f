#pragma once

#include <QDialog>

#include "ui_about.h"

namespace zarnikel {

// The info window: shown by "?", hidden (never destroyed) by "OK", Enter or
// its close button; Escape does nothing, as the window has no cancel button.
class TAboutBox : public QDialog, public Ui::TAboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void OKButtonClick();

private:
    bool shownBefore_ = false;
};

extern TAboutBox* AboutBox;

}  // namespace zarnikel
