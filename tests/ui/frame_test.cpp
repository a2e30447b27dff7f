/*
 * Runs the main window and the info window as real windows and checks how they look at start,
 * react to keys and activation, and end the program. init() makes the box watcher before the
 * windows, and cleanup() destroys the windows before boxes_->Verify() runs, so boxes from
 * construction and destruction fall within its lifetime. Tests that need a visible window call
 * ShowAndActivate() themselves, which lets them attach a spy or look at the hidden state first.
 * The info window is opened through ShowInfo(), which needs the main window built. Tests of event
 * loop exits queue their action before exec() and tell the outcomes apart by exit code.
 */
#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "calc/failures.h"
#include "modal_boxes.h"
#include "test_main.h"
#include "ui/application.h"
#include "windows.h"

using namespace zarnikel;

class FrameTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::Windows> windows_;
    std::unique_ptr<testing::ModalBoxes> boxes_;
    // Not owned by the caller and valid only between init() and cleanup(), which destroys the
    // windows.
    THauptForm* haupt() { return windows_->haupt.get(); }
    TAboutBox* about() { return windows_->about.get(); }

    // Goes through the menu action as a user would. A failed wait marks the test as failed but
    // leaves only this helper; the calling test carries on.
    void ShowInfo() {
        haupt()->N1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(about()));
    }

private slots:
    void init() {
        boxes_ = std::make_unique<testing::ModalBoxes>();
        windows_ = std::make_unique<testing::Windows>();
    }
    void cleanup() {
        windows_.reset();
        boxes_->Verify();
        boxes_.reset();
    }

    void everyObjectNameIsUniqueInItsWindow() {
        // findChild by name must find the one control meant, on every page.
        haupt()->SeitenBauen();
        QCOMPARE(testing::DoppelteNamen(haupt()), QStringList());
        QCOMPARE(testing::DoppelteNamen(windows_->about.get()), QStringList());
    }

    void startsWithTheFirstPageFocusedTabsAndHiddenInfo() {
        // Attached before the window is shown, since the first activation already happens inside
        // ShowAndActivate().
        QSignalSpy activated(haupt(), &THauptForm::Activated);
        QVERIFY(windows_->ShowAndActivate());
        QCOMPARE(haupt()->windowTitle(), QString("Zarnikel"));
        QCOMPARE(haupt()->TabbedNotebook1->currentIndex(), 0);
        // A doubled ampersand is Qt's escape for a literal one, so the tab reads "Hefestamm &
        // Anreicherung" and gets no access key from it.
        QCOMPARE(haupt()->TabbedNotebook1->tabText(0), QString("Hefestamm && Anreicherung"));
        QCOMPARE(haupt()->TabbedNotebook1->tabText(1), QString("Säuregehalt"));
        QCOMPARE(QApplication::focusWidget(), haupt()->TabbedNotebook1->tabBar());
        QVERIFY(!about()->isVisible());
        QCOMPARE(activated.count(), 1);
    }

    void mainWindowHasTheDesignedGeometry() {
        QVERIFY(windows_->ShowAndActivate());
        // The menu's height depends on font and style, so it is measured and every vertical
        // position below is offset by it. The remaining 585 px are 566 for the notebook and 19 for
        // the status bar.
        const int menu = haupt()->MainMenu1->height();
        QCOMPARE(haupt()->size(), QSize(425, menu + 585));
        // Equal minimum and maximum make the size fixed.
        QCOMPARE(haupt()->minimumSize(), haupt()->maximumSize());
        QCOMPARE(haupt()->pos(), QPoint(299, 44));
        QVERIFY(!(haupt()->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(haupt()->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(haupt()->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!haupt()->windowIcon().isNull());

        const QWidget* notebook = haupt()->TabbedNotebook1;
        QCOMPARE(notebook->mapTo(haupt(), QPoint(0, 0)), QPoint(0, menu));
        QCOMPARE(notebook->size(), QSize(425, 566));
        QCOMPARE(haupt()->StatusBar->geometry(), QRect(0, menu + 566, 425, 19));
        QVERIFY(!haupt()->StatusBar->isSizeGripEnabled());
        for (QWidget* page : {haupt()->SeiteZucker, haupt()->SeiteSaeure}) {
            // Brought to the front before measuring, because the layout of a hidden page may still
            // be pending. At (4, 24) with 417 x 538 px a page leaves 4 px free on the right and at
            // the bottom of the 425 x 566 notebook.
            haupt()->TabbedNotebook1->setCurrentWidget(page);
            QCOMPARE(page->mapTo(notebook, QPoint(0, 0)), QPoint(4, 24));
            QCOMPARE(page->size(), QSize(417, 538));
        }
    }

    void statusBarHasOneTextAreaThatStartsEmpty() {
        QVERIFY(windows_->ShowAndActivate());
        QCOMPARE(haupt()->StatusText(), QString());
        haupt()->SetStatusText("Version 0.94");
        QCOMPARE(haupt()->StatusText(), QString("Version 0.94"));
        // Hovering a menu must not wipe it.
        QStatusTipEvent tip{QString()};
        // Qt sends an empty status tip when the pointer leaves a menu entry, and a QMainWindow by
        // default shows it in the status bar, over the text there.
        QApplication::sendEvent(haupt(), &tip);
        QCOMPARE(haupt()->StatusText(), QString("Version 0.94"));
    }

    // Four tabs, numbered 0 to 3. A plain QTabBar stops at either end and moves on Left and Right
    // only, so the wrapping and the Up and Down keys are the program's own.
    void arrowKeysWrapBetweenTheTabs_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("right to the second") << int(Qt::Key_Right) << 0 << 1;
        QTest::newRow("right wraps to the first") << int(Qt::Key_Right) << 3 << 0;
        QTest::newRow("down wraps to the first") << int(Qt::Key_Down) << 3 << 0;
        QTest::newRow("left wraps to the last") << int(Qt::Key_Left) << 0 << 3;
        QTest::newRow("up to the first") << int(Qt::Key_Up) << 1 << 0;
    }
    void arrowKeysWrapBetweenTheTabs() {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        QVERIFY(windows_->ShowAndActivate());
        haupt()->TabbedNotebook1->setCurrentIndex(from);
        QTest::keyClick(haupt()->TabbedNotebook1->tabBar(), Qt::Key(key));
        QCOMPARE(haupt()->TabbedNotebook1->currentIndex(), to);
    }

    // Each caption gets the first letter or digit that no other caption has taken, without regard
    // to case; one with nothing left stays unmarked. In the second row "Datei" takes d, "Drucken"
    // falls back to r, and "D" goes without.
    void accessKeys_data() {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("menu bar") << QStringList{"Datei", "?"} << QStringList{"&Datei", "?"};
        QTest::newRow("first letter taken")
            << QStringList{"Datei", "Drucken", "D"} << QStringList{"&Datei", "D&rucken", "D"};
        // Keys already marked are collected before any is given out: the later "&Bearbeiten" keeps
        // b, which pushes the earlier "Beenden" on to e.
        QTest::newRow("own key is kept and counts as taken")
            << QStringList{"Beenden", "&Bearbeiten"} << QStringList{"B&eenden", "&Bearbeiten"};
        QTest::newRow("case-insensitive") << QStringList{"ab", "Ab"} << QStringList{"&ab", "A&b"};
        // Umlauts and ß are skipped: "Über" gets b, "Ä 1" its digit, and "Öß" has nothing to
        // offer.
        QTest::newRow("digits count, umlauts do not")
            << QStringList{"Über", "Ä 1", "Öß"} << QStringList{"Ü&ber", "Ä &1", "Öß"};
        // The escape pair must survive as it is; only the x behind it can become a key.
        QTest::newRow("literal ampersand is no key")
            << QStringList{"&& x", "&&"} << QStringList{"&& &x", "&&"};
    }
    void accessKeys() {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, expected);
        QCOMPARE(ZugriffstastenVergeben(captions), expected);
    }

    void menuCarriesTheComputedAccessKeys() {
        QVERIFY(windows_->ShowAndActivate());
        QCOMPARE(haupt()->Datei1->title(), QString("&Datei"));
        QCOMPARE(haupt()->Beenden1->text(), QString("&Beenden"));
        QCOMPARE(haupt()->N1->text(), QString("?"));
        // "?" is an action in the menu bar itself, so one click triggers it without opening a
        // menu.
        QVERIFY(haupt()->N1->menu() == nullptr);
        QVERIFY(haupt()->Beenden1->shortcut().isEmpty());
    }

    // The title is the part after the last slash or backslash, cut at its first dot, with the
    // first letter kept and the rest in lower case. "PROGRAMM.NEU.EXE" becomes "PROGRAMM" and then
    // "Programm"; "zARNIKEL" keeps its small z.
    void programTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("upper case with two dots") << "PROGRAMM.NEU.EXE"
                                                  << "Programm";
        QTest::newRow("installed") << "/usr/bin/zarnikel"
                                   << "zarnikel";
        QTest::newRow("folders and extension") << "C:\\Programme\\Zarnikel.exe"
                                               << "Zarnikel";
        QTest::newRow("no dot") << "/opt/wein/ZARNIKEL"
                                << "Zarnikel";
        QTest::newRow("dot in a folder") << "/home/a.b/zARNIKEL"
                                         << "zarnikel";
    }
    void programTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ProgrammTitel(path), title);
    }

    void infoWindowIsCentredFirstAndThenStaysWhereLeft() {
        QVERIFY(windows_->ShowAndActivate());
        ShowInfo();
        QCOMPARE(about()->size(), QSize(289, 304));
        const QPoint centre = about()->screen()->availableGeometry().center();
        // The two offsets are added, so one pixel off in each direction still passes. Odd sizes
        // such as the width of 289 cannot be centred exactly.
        QVERIFY2((about()->frameGeometry().center() - centre).manhattanLength() <= 2,
                 "not centred on the screen");
        about()->move(40, 50);
        // Read back instead of taken as (40, 50), since a window manager may put the window
        // elsewhere. Centring again on the second show would fail the last comparison.
        const QPoint moved = about()->pos();
        about()->close();
        QVERIFY(!about()->isVisible());
        ShowInfo();
        QCOMPARE(about()->pos(), moved);
    }

    void infoWindowIsHiddenByOkEnterAndCloseButNotEscape() {
        QVERIFY(windows_->ShowAndActivate());
        // Turns null if the window is ever deleted, so the check at the end tells hiding from
        // destroying.
        QPointer<TAboutBox> box = about();
        ShowInfo();
        // A plain QDialog would close on Escape, so this has to be prevented deliberately.
        QTest::keyClick(about(), Qt::Key_Escape);
        QVERIFY(about()->isVisible());
        QTest::keyClick(about(), Qt::Key_Return);
        QVERIFY(!about()->isVisible());
        ShowInfo();
        QTest::mouseClick(about()->OKButton, Qt::LeftButton);
        QVERIFY(!about()->isVisible());
        ShowInfo();
        about()->close();
        QVERIFY(!about()->isVisible());
        QVERIFY(box);  // hidden, never destroyed
    }

    void questionMarkLeavesAVisibleInfoWindowAlone() {
        QVERIFY(windows_->ShowAndActivate());
        ShowInfo();
        haupt()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(haupt()));
        haupt()->N1->trigger();
        // That nothing happens cannot be waited for; the short pause gives an unwanted activation
        // time to arrive before the checks.
        QTest::qWait(20);
        QVERIFY(about()->isVisible());
        QVERIFY(haupt()->isActiveWindow());  // not brought to the front
    }

    // The count goes 1 at start, 2 after the click back into the main window, 3 after OK, and
    // stays at 3 when the focus returns from a foreign window or a message box.
    void activationOnlyOnReturnFromTheInfoWindow() {
        QSignalSpy activated(haupt(), &THauptForm::Activated);
        QVERIFY(windows_->ShowAndActivate());
        QCOMPARE(activated.count(), 1);

        ShowInfo();
        haupt()->activateWindow();  // a click into the main window
        QVERIFY(QTest::qWaitForWindowActive(haupt()));
        QCOMPARE(activated.count(), 2);

        about()->activateWindow();  // a click back into the info window
        QVERIFY(QTest::qWaitForWindowActive(about()));
        QTest::mouseClick(about()->OKButton, Qt::LeftButton);
        QTRY_VERIFY(haupt()->isActiveWindow());
        QCOMPARE(activated.count(), 3);

        // Another window, standing in for another program, and a message box.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        haupt()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(haupt()));
        boxes_->Expect(1);
        ZeigeMeldung(haupt(), "Text", "Titel");
        haupt()->activateWindow();  // the focus comes back from the box
        QVERIFY(QTest::qWaitForWindowActive(haupt()));
        QCOMPARE(activated.count(), 3);
    }

    void beendenEndsTheEventLoop() {
        QVERIFY(windows_->ShowAndActivate());
        ShowInfo();
        // Queued before exec() so that it fires inside the running loop.
        QTimer::singleShot(0, haupt()->Beenden1, &QAction::trigger);
        // Ends a loop that failed to stop, so a hang shows up as 99 instead of 0.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QApplication::exec(), 0);
    }

    // The visible info window keeps Qt's rule of quitting after the last window from applying, so
    // closing the main window has to end the loop itself.
    void closingTheMainWindowEndsTheEventLoopEvenWithInfoShown() {
        QVERIFY(windows_->ShowAndActivate());
        ShowInfo();
        QTimer::singleShot(0, haupt(), &QWidget::close);
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QApplication::exec(), 0);
    }

    void closingTheInfoWindowDoesNotEndTheProgram() {
        QVERIFY(windows_->ShowAndActivate());
        ShowInfo();
        QTimer::singleShot(0, about(), &QWidget::close);
        // Here the timer is the expected end: 7 proves the loop was still running 200 ms later,
        // while 0 would mean that closing the info window had stopped it.
        QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
        QCOMPARE(QApplication::exec(), 7);
        QVERIFY(haupt()->isVisible());
    }

    // The exception leaves a slot in the middle of Qt's event delivery, which does not support
    // that, so the application has to catch it and report it. The second click proves events still
    // arrive afterwards.
    void failureFromAHandlerReachesTheErrorBoxAndTheProgramGoesOn() {
        QVERIFY(windows_->ShowAndActivate());
        // A local with a parent: it goes out of scope before cleanup() and removes itself from the
        // page, so it is not deleted twice.
        QPushButton button(haupt()->SeiteZucker);
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            if (clicks == 1) throw OverflowFailure();
        });
        button.show();
        boxes_->Expect(1);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(boxes_->Seen().size(), 1);
        const auto box = boxes_->Seen().front();
        QCOMPARE(box.text, QString("Gleitkommaüberlauf."));
        QCOMPARE(box.caption, ProgrammTitel(QCoreApplication::applicationFilePath()));
        QCOMPARE(box.caption, qobject_cast<TZarnikelApplication*>(qApp)->Title());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
    }

    void labelsFitTheirDesignedWidthsInTheChosenFont() {
        QVERIFY(windows_->ShowAndActivate());
        // QFontInfo tells which font is really in use, not which was asked for, so a missing font
        // shows up here before the width checks mislead.
        QCOMPARE(QFontInfo(haupt()->font()).family(), QString("Liberation Sans Narrow"));
        QCOMPARE(QFontInfo(haupt()->font()).pixelSize(), 11);
        const QFontMetrics metrics(haupt()->font());
        // Captions of the sugar page with the width their labels have there.
        QVERIFY(metrics.horizontalAdvance("min. AlkToleranz Vol%") <= 104);
        QVERIFY(metrics.horizontalAdvance("gewünschte Restsuesse gr/l") <= 135);
        QVERIFY(metrics.horizontalAdvance(
                    "Fällung mit Calciumcarbonat (nur bei Weinsäure anwendbar):") <= 286);

        for (QLabel* label : about()->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            // The width is the label's own, so wrapping breaks where the label breaks it; the
            // height of 1000 leaves room for the text to show how much it needs.
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), 1000),
                Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0),
                label->text());
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                     qPrintable(label->objectName()));
        }
    }

    void infoWindowShowsTheBarrelAndTheTexts() {
        QVERIFY(windows_->ShowAndActivate());
        QVERIFY(about()->ProgramIcon->pixmap().isNull());  // not decoded before it is shown
        ShowInfo();
        // The size of the picture itself; the scaled contents checked next fit it to the label.
        QCOMPARE(about()->ProgramIcon->pixmap().size(), QSize(90, 124));
        QVERIFY(about()->ProgramIcon->hasScaledContents());
        QCOMPARE(about()->Version->text(), QString("Version 0.94"));
        QCOMPARE(about()->windowTitle(), QString("Info"));
        QVERIFY(about()->OKButton->isDefault());
        QVERIFY(!about()->isModal());
        QVERIFY(haupt()->isEnabled());  // both windows stay usable
    }
};

// The moc output has to follow the class, which is declared in this .cpp file and not in a header.
ZARNIKEL_TEST_MAIN(FrameTest)
#include "frame_test.moc"
