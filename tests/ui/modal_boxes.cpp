#include "modal_boxes.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace zarnikel::testing {

ModalBoxes::ModalBoxes() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalBoxes::Poll);
    timer_.start();
}

void ModalBoxes::Expect(int count, std::function<void(const SeenBox&)> whileOpen) {
    expected_ += count;
    whileOpen_ = std::move(whileOpen);
}

void ModalBoxes::Clear() {
    seen_.clear();
    expected_ = 0;
    unexpected_ = 0;
}

void ModalBoxes::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const SeenBox seen{box->text(), box->windowTitle(), box->icon()};
    seen_ << seen;
    if (expected_ > 0) {
        --expected_;
        if (whileOpen_) whileOpen_(seen);
    } else {
        ++unexpected_;
        qWarning("unexpected box: %s / %s", qPrintable(seen.caption), qPrintable(seen.text));
    }
    box->button(QMessageBox::Ok)->click();
}

bool ModalBoxes::Verify() const {
    if (unexpected_ == 0) return true;
    QTest::qFail(qPrintable(QString("%1 unexpected message box(es)").arg(unexpected_)), __FILE__,
                 __LINE__);
    return false;
}

}  // namespace zarnikel::testing
