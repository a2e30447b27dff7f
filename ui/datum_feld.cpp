#include "ui/datum_feld.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace zarnikel {

namespace {

class TDatumTippen : public QObject {
public:
    TDatumTippen(QDateTimeEdit* feld) : QObject(feld), feld_(feld) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) return Trenner(static_cast<QKeyEvent*>(event));
        if (watched == feld_ && event->type() == QEvent::FocusIn) {
            const Qt::FocusReason grund = static_cast<QFocusEvent*>(event)->reason();
            if (grund == Qt::TabFocusReason || grund == Qt::BacktabFocusReason ||
                grund == Qt::ShortcutFocusReason || grund == Qt::OtherFocusReason) {
                // After Qt's own choice of section, which a backtab puts at the end.
                QPointer<QDateTimeEdit> feld = feld_;
                QTimer::singleShot(0, feld_, [feld] {
                    if (feld && feld->hasFocus()) feld->setSelectedSection(feld->sectionAt(0));
                });
            }
        }
        return false;
    }

private:
    // A separator typed right after the field moved on by itself is the one
    // the field already passed: swallowed.
    bool Trenner(const QKeyEvent* taste) const {
        const QString text = taste->text();
        if (text.size() != 1 || text[0].isLetterOrNumber() ||
            taste->modifiers() & ~Qt::ShiftModifier)
            return false;
        const QLineEdit* zeile = feld_->findChild<QLineEdit*>();
        if (!zeile) return false;
        const int anfang =
            zeile->hasSelectedText() ? zeile->selectionStart() : zeile->cursorPosition();
        return anfang > 0 && zeile->text().at(anfang - 1) == text[0];
    }

    QDateTimeEdit* feld_;
};

}  // namespace

void DatumTippbar(QDateTimeEdit* feld) {
    auto* filter = new TDatumTippen(feld);
    feld->installEventFilter(filter);
    if (QLineEdit* zeile = feld->findChild<QLineEdit*>()) zeile->installEventFilter(filter);
}

}  // namespace zarnikel
