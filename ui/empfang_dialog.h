#pragma once

#include <QDialog>
#include <QString>

#include "ui_empfang_dialog.h"

namespace zarnikel {

// The receiver's port, addresses and token, written to the settings file
// it reads at its start. A bad port or address, or no token without the
// choice to do without, is marked with its reason and nothing is written.
// The token is shown as dots until asked for, and can be copied for the
// devices' configuration.
class TEmpfangDialog : public QDialog, public Ui::TEmpfangDialog {
    Q_OBJECT
public:
    // `datei`: the program's settings file, which the receiver reads too.
    TEmpfangDialog(QWidget* parent, QString datei);

    void accept() override;

private:
    void OhneTokenGewaehlt(bool ohne);

    QString datei_;
};

}  // namespace zarnikel
