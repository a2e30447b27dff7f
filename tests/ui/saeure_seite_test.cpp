#include <QLineEdit>
#include <QTest>

#include "calc/number_text.h"
#include "modal_boxes.h"
#include "test_main.h"
#include "windows.h"

using namespace zarnikel;

namespace {

const QString kAlarm =
    "Weil mehr als 3,5 ml Milchäure pro 1l Wein den Geschmack verändern können, sollte der Rest "
    "Säure z.B. mit Zitronensäure zugesetzt werden. Die Berechnung erfolgte automatisch.";
const QString kFehler = "Fehler beim Berechnen. Bitte eingetragene Werte überprüfen !";
const QStringList kErgebnisse{"EditSauereDifferenz", "EditSauereDiffIns", "EditMilchSaeure80",
                              "EditZitSaeure",       "EditAndereSaeure",  "EditCalziumcarbonat"};

}  // namespace

class SaeureSeiteTest : public QObject {
    Q_OBJECT

private:
    testing::PageFixture fixture_;

    THauptForm* haupt() { return fixture_.windows->haupt.get(); }
    QLineEdit* Feld(const QString& name) {
        return haupt()->SeiteSaeure->findChild<QLineEdit*>(name);
    }
    QStringList Ergebnisse() {
        QStringList texts;
        for (const QString& name : kErgebnisse) texts << Feld(name)->text();
        return texts;
    }
    void Tippe(const char* name, const QString& text) { testing::Tippe(Feld(name), text); }
    void Berechne(const QString& menge, const QString& vorhanden, const QString& gewuenscht) {
        Tippe("EditSaeureAnsatzMenge", menge);
        Tippe("EditSaeureVorhanden", vorhanden);
        Tippe("EditSaeureGewuenscht", gewuenscht);
        QTest::mouseClick(haupt()->btSaeureWenigerBerechnen, Qt::LeftButton);
    }

private slots:
    void init() {
        QVERIFY(fixture_.Start());
        haupt()->TabbedNotebook1->setCurrentWidget(haupt()->SeiteSaeure);
    }
    void cleanup() { fixture_.Stop(); }

    void startTextsAndLook() {
        QCOMPARE(Feld("EditSaeureAnsatzMenge")->text(), QString("10"));
        QCOMPARE(Feld("EditSaeureVorhanden")->text(), QString("0"));
        QCOMPARE(Feld("EditSaeureGewuenscht")->text(), QString("0"));
        QCOMPARE(Ergebnisse(), QStringList(6, "0"));
        for (const QString& name : kErgebnisse) {
            QVERIFY(Feld(name)->isReadOnly());
            QCOMPARE(Feld(name)->palette().color(QPalette::Base), QColor(0xEE, 0xEE, 0xEE));
        }
        for (const char* name : {"EditSauereDifferenz", "EditSauereDiffIns"})
            QCOMPARE(Feld(name)->palette().color(QPalette::Text), QColor(0, 0, 0));
        QVERIFY(haupt()->LabelDoppelfaellung->font().italic());
        QVERIFY(haupt()->btSaeureWenigerBerechnen->font().bold());
        QCOMPARE(haupt()->ImageWein->size(), QSize(177, 113));
        QVERIFY(haupt()->ImageWein->hasScaledContents());
        QCOMPARE(haupt()->ImageWein->pixmap().size(), QSize(398, 270));
    }

    void photographIsNotDecodedBeforeItsPageIsShown() {
        fixture_.windows.reset();  // a fresh start, with the first page in front
        fixture_.windows = std::make_unique<testing::Windows>();
        QVERIFY(fixture_.windows->ShowAndActivate());
        QVERIFY(haupt()->ImageWein->pixmap().isNull());
        haupt()->TabbedNotebook1->setCurrentIndex(1);
        QVERIFY(!haupt()->ImageWein->pixmap().isNull());
    }

    void raiseWithinTheLacticLimit() {
        Berechne("10", "5", "6");
        QCOMPARE(Ergebnisse(), (QStringList{"1", "10", "12,5", "0", "10", "0"}));
    }

    void raiseOverTheLimitWarnsBeforeTheResults() {
        QStringList whileOpen;
        fixture_.boxes->Expect(1, [&](const testing::SeenBox&) { whileOpen = Ergebnisse(); });
        Berechne("10", "4", "8");
        QCOMPARE(fixture_.boxes->Seen().size(), 1);
        QCOMPARE(fixture_.boxes->Seen()[0].text, kAlarm);
        QCOMPARE(fixture_.boxes->Seen()[0].caption, QString("Säurealarm"));
        QCOMPARE(whileOpen, (QStringList{"0", "0", "0", "0", "0", "0"}));
        QCOMPARE(Ergebnisse(), (QStringList{"4", "40", "35", "12", "40", "0"}));
    }

    void raiseLowerAndZeroEachShowTheirOwnDifference() {
        fixture_.boxes->Expect(1);  // the raise is over the limit
        Berechne("10", "4", "8");
        QCOMPARE(Ergebnisse(), (QStringList{"4", "40", "35", "12", "40", "0"}));
        Berechne("20", "9", "7");
        QCOMPARE(Ergebnisse(), (QStringList{"-2", "-40", "0", "0", "0", "26,8"}));
        Berechne("20", "7", "7");
        QCOMPARE(Ergebnisse(), QStringList(6, "0"));
        QCOMPARE(fixture_.boxes->Seen().size(), 1);
    }

    void failingInputShowsTheErrorBoxOverZeroAmountsAndStops() {
        Berechne("10", "7", "6");  // a decrease, 6,7 g of carbonate
        QStringList whileOpen;
        fixture_.boxes->Expect(1, [&](const testing::SeenBox&) { whileOpen = Ergebnisse(); });
        Berechne("10", "7", "viel");
        QCOMPARE(fixture_.boxes->Seen().size(), 1);
        QCOMPARE(fixture_.boxes->Seen()[0].text, kFehler);
        QCOMPARE(fixture_.boxes->Seen()[0].caption, QString("Fehler"));
        // The failed click writes no difference: the last one stays.
        QCOMPARE(whileOpen, (QStringList{"-1", "-10", "0", "0", "0", "0"}));
        QCOMPARE(Ergebnisse(), (QStringList{"-1", "-10", "0", "0", "0", "0"}));
    }

    void decreaseOverflowReachesTheTopLevelErrorBox() {
        // The click sequence stops after a failed difference step, so only a
        // stored state this large can make the decrease overflow.
        haupt()->SaeureWerte().SaeureDifferenz = -1e308;
        haupt()->SaeureWerte().SaeureAnsatzMenge = 10;
        fixture_.boxes->Expect(1);
        QMetaObject::invokeMethod(
            haupt(),
            [this] { SaeureWenigerBerechnen(haupt()->SaeureWerte(), haupt()->SaeureSeite()); },
            Qt::QueuedConnection);
        QTRY_COMPARE(fixture_.boxes->Seen().size(), 1);
        QCOMPARE(fixture_.boxes->Seen()[0].text, QString("Gleitkommaüberlauf."));
        QCOMPARE(fixture_.boxes->Seen()[0].icon, QMessageBox::Critical);
        QCOMPARE(Feld("EditCalziumcarbonat")->text(), QString("0"));
    }

    void enterInAnInputRunsNothing() {
        Tippe("EditSaeureGewuenscht", "6");
        Tippe("EditSaeureVorhanden", "5");
        QTest::keyClick(Feld("EditSaeureVorhanden"), Qt::Key_Return);
        QCOMPARE(Ergebnisse(), QStringList(6, "0"));
    }

    void resultFieldsTakeNoTyping() {
        Feld("EditZitSaeure")->setFocus();
        QTest::keyClicks(Feld("EditZitSaeure"), "123");
        QCOMPARE(Feld("EditZitSaeure")->text(), QString("0"));
        QCOMPARE(QApplication::focusWidget(), Feld("EditZitSaeure"));
    }

    void tabOrderOfThePage() {
        const QStringList expected{
            "EditSaeureAnsatzMenge", "EditSaeureVorhanden", "EditSaeureGewuenscht",
            "EditSauereDifferenz",   "EditMilchSaeure80",   "EditSauereDiffIns",
            "EditZitSaeure",         "EditAndereSaeure",    "btSaeureWenigerBerechnen",
            "EditCalziumcarbonat"};
        QCOMPARE(testing::TabFolge(Feld("EditSaeureAnsatzMenge"), expected.size()), expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), haupt()->TabbedNotebook1->tabBar());
    }
};

ZARNIKEL_TEST_MAIN(SaeureSeiteTest)
#include "saeure_seite_test.moc"
