#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>

namespace zarnikel::testing {

struct SeenBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
};

// Closes every modal message box from a timer and records it, so that a test
// can never hang on a box. A test says how many boxes it expects; any other
// box counts as unexpected and fails the test in Verify().
class ModalBoxes : public QObject {
    Q_OBJECT
public:
    ModalBoxes();

    // The boxes the next steps may show; while a box is open, `whileOpen`
    // runs first (to look at the windows behind it).
    void Expect(int count, std::function<void(const SeenBox&)> whileOpen = {});

    // Boxes closed so far, expected or not.
    const QList<SeenBox>& Seen() const { return seen_; }
    void Clear();

    // Fails (QTest) if a box came that no Expect() announced.
    bool Verify() const;

private:
    void Poll();

    QTimer timer_;
    QList<SeenBox> seen_;
    int expected_ = 0;
    int unexpected_ = 0;
    std::function<void(const SeenBox&)> whileOpen_;
};

}  // namespace zarnikel::testing
