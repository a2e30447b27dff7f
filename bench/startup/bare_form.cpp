// The yardstick of the same kind as the program's main window: a bare Qt main
// window with a menu, a status bar and a two-page tab widget holding 60 line
// edits, of the same size and caption, and nothing else.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    QMenu* datei = window.menuBar()->addMenu("Datei");
    datei->addAction("Gärprotokoll…");
    datei->addSeparator();
    datei->addAction("Beenden");
    window.menuBar()->addAction("?");
    window.statusBar()->showMessage("Version");
    auto* tabs = new QTabWidget;
    for (const char* title : {"Seite 1", "Seite 2"}) {
        auto* page = new QWidget;
        // Two columns of 15 fields, as the designed pages place theirs.
        for (int i = 0; i < 30; ++i) {
            auto* field = new QLineEdit(QString::number(i), page);
            field->setGeometry(i < 15 ? 148 : 296, 8 + 24 * (i % 15), 57, 21);
        }
        tabs->addTab(page, title);
    }
    window.setCentralWidget(tabs);
    window.setWindowTitle("Zarnikel");
    window.resize(425, 606);
    window.show();
    return application.exec();
}
