#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "calc/number_text.h"
#include "modal_boxes.h"
#include "ui/about.h"
#include "ui/main.h"

namespace zarnikel::testing {

// The program's two windows as the entry creates them, shown and active.
struct Windows {
    std::unique_ptr<THauptForm> haupt;
    std::unique_ptr<TAboutBox> about;

    Windows() {
        haupt = std::make_unique<THauptForm>();
        HauptForm = haupt.get();
        about = std::make_unique<TAboutBox>();
        AboutBox = about.get();
    }
    bool ShowAndActivate() {
        haupt->show();
        haupt->activateWindow();
        return QTest::qWaitForWindowActive(haupt.get());
    }
    ~Windows() {
        AboutBox = nullptr;
        HauptForm = nullptr;
        about.reset();
        haupt.reset();
    }
};

// A page test's start: German separators, the box fixture, and the windows
// after their first activation has filled the status bar.
struct PageFixture {
    std::unique_ptr<ModalBoxes> boxes;
    std::unique_ptr<Windows> windows;

    bool Start() {
        SetSeparators(kGermanSeparators);
        boxes = std::make_unique<ModalBoxes>();
        windows = std::make_unique<Windows>();
        return windows->ShowAndActivate() &&
               QTest::qWaitFor([this] { return windows->haupt->StatusText() == "Version 0.94"; });
    }
    // Fails the test if a box came that it did not expect.
    void Stop() {
        windows.reset();
        boxes->Verify();
        boxes.reset();
    }
};

// The object names used more than once among the objects of one window
// (not of the windows it owns, such as its dialogs); Qt's own internal names
// ("qt_…") are left out.
inline QStringList DoppelteNamen(QWidget* fenster) {
    QStringList namen;
    for (QObject* objekt : fenster->findChildren<QObject*>()) {
        QObject* besitzer = objekt;
        while (besitzer && !besitzer->isWidgetType()) besitzer = besitzer->parent();
        if (!besitzer || static_cast<QWidget*>(besitzer)->window() != fenster) continue;
        const QString name = objekt->objectName();
        if (!name.isEmpty() && !name.startsWith("qt_")) namen << name;
    }
    QStringList doppelt;
    for (const QString& name : namen)
        if (namen.count(name) > 1 && !doppelt.contains(name)) doppelt << name;
    return doppelt;
}

// Replaces a field's text as a user types it.
inline void Tippe(QLineEdit* feld, const QString& text) {
    feld->setFocus();
    feld->selectAll();
    QTest::keyClicks(feld, text);
}

// The controls the focus visits from `start` on, `count` of them with `start`,
// pressing Tab in between; the notebook's tab strip reads "tab strip".
inline QStringList TabFolge(QWidget* start, qsizetype count) {
    const auto name = [](QWidget* widget) {
        return qobject_cast<QTabBar*>(widget) ? QString("tab strip") : widget->objectName();
    };
    start->setFocus();
    QStringList seen{name(QApplication::focusWidget())};
    while (seen.size() < count) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << name(QApplication::focusWidget());
    }
    return seen;
}

}  // namespace zarnikel::testing
