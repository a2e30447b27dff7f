// The yardstick for start-up time: a bare Qt main window with a two-page tab
// widget, of the same size and caption as the program's main window.
#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, "Seite 1");
    tabs->addTab(new QWidget, "Seite 2");
    window.setCentralWidget(tabs);
    window.setWindowTitle("Zarnikel");
    window.resize(425, 606);
    window.show();
    return application.exec();
}
