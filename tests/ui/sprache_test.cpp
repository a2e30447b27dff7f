// Qt's own texts are German whatever the user's language: ctest runs this
// under an English and a German setting.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "ui/about.h"
#include "ui/application.h"
#include "ui/main.h"

using namespace zarnikel;

namespace {

// Qt's English texts of the file dialog and the fields' context menu.
const QStringList kEnglisch{"Look in:",
                            "File name:",
                            "Files of type:",
                            "Open",
                            "Cancel",
                            "Size",
                            "Type",
                            "Date Modified",
                            "Back",
                            "Forward",
                            "Parent Directory",
                            "Create New Folder",
                            "List View",
                            "Detail View",
                            "Undo",
                            "Redo",
                            "Cut",
                            "Copy",
                            "Paste",
                            "Delete",
                            "Select All"};

QString OhneZugriffstaste(QString text) {
    return text.remove(QRegularExpression("&(?=[^&])")).remove(QRegularExpression("\\t.*$"));
}

}  // namespace

class SpracheTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<THauptForm> haupt_;
    std::unique_ptr<TAboutBox> about_;

    static void KeinEnglisch(const QStringList& texte) {
        for (const QString& text : texte)
            QVERIFY2(!kEnglisch.contains(OhneZugriffstaste(text)), qPrintable(text));
    }

private slots:
    void init() {
        haupt_ = std::make_unique<THauptForm>();
        HauptForm = haupt_.get();
        about_ = std::make_unique<TAboutBox>();
        AboutBox = about_.get();
    }
    void cleanup() {
        AboutBox = nullptr;
        HauptForm = nullptr;
        about_.reset();
        haupt_.reset();
    }

    void yeastDialogSpeaksGerman() {
        QFileDialog* dialog = haupt_->OpenDialogHefe();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QStringList texte;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) texte << label->text();
        for (const QAbstractButton* knopf : dialog->findChildren<QAbstractButton*>())
            if (knopf->isVisible()) texte << knopf->text() << knopf->toolTip();
        const QHeaderView* kopf = dialog->findChild<QTreeView*>("treeView")->header();
        for (int spalte = 0; spalte < kopf->count(); ++spalte)
            texte << kopf->model()->headerData(spalte, Qt::Horizontal).toString();
        KeinEnglisch(texte);
        for (const char* deutsch : {"Suchen in:", "Dateiname:", "Dateien des Typs:", "Öffnen",
                                    "Abbrechen", "Größe", "Änderungsdatum"})
            QVERIFY2(
                texte.contains(deutsch) ||
                    std::any_of(texte.begin(), texte.end(),
                                [&](const QString& t) { return OhneZugriffstaste(t) == deutsch; }),
                deutsch);
        dialog->hide();
    }

    void fieldContextMenuSpeaksGerman() {
        const std::unique_ptr<QMenu> menu(haupt_->MostgewichtEdit->createStandardContextMenu());
        QStringList texte;
        for (const QAction* eintrag : menu->actions())
            if (!eintrag->isSeparator()) texte << eintrag->text();
        QVERIFY(texte.size() >= 6);
        KeinEnglisch(texte);
        QVERIFY2(texte.contains("Alles auswählen") || texte.contains("&Alles auswählen") ||
                     std::any_of(texte.begin(), texte.end(),
                                 [](const QString& t) {
                                     return OhneZugriffstaste(t) == "Alles auswählen";
                                 }),
                 qPrintable(texte.join(", ")));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TZarnikelApplication application(argc, argv);
    SpracheTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sprache_test.moc"
