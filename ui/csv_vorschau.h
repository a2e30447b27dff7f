#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "journal/csv.h"

#include "ui_csv_vorschau.h"

namespace zarnikel {

// What a CSV file would bring into a batch, before anything is written:
// the rows found, the columns as understood, and the first bad line. Enter
// takes the rows, all in one go; Escape leaves the batch as it is. While a
// line is bad, or nothing would be new, there is nothing to take.
class TCsvVorschau : public QDialog, public Ui::TCsvVorschau {
    Q_OBJECT
public:
    // `neu` of the file's rows are not in the batch yet.
    TCsvVorschau(QWidget* parent, const QString& dateiName, const TCsvLesung& lesung, int neu,
                 std::function<void()> uebernehmen);

    void accept() override;

private:
    std::function<void()> uebernehmen_;
};

}  // namespace zarnikel
