// Renders the program's windows to PNG files, so that anyone can look at them
// without a display: zarnikel-shots OUTDIR [SCALE]
// Writes hauptform-zucker.png, hauptform-saeure.png, hauptform-ausbau.png,
// hauptform-messen.png and info.png.
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "ui/about.h"
#include "ui/application.h"
#include "ui/main.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [SCALE]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2) qputenv("QT_SCALE_FACTOR", argv[2]);
    // The program's users read German number texts.
    if (qEnvironmentVariableIsEmpty("LC_ALL")) qputenv("LC_ALL", "de_DE.UTF-8");
    zarnikel::TZarnikelApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) return 1;

    zarnikel::THauptForm hauptForm;
    zarnikel::HauptForm = &hauptForm;
    zarnikel::TAboutBox aboutBox;
    zarnikel::AboutBox = &aboutBox;
    hauptForm.show();
    hauptForm.activateWindow();
    if (!QTest::qWaitForWindowActive(&hauptForm)) return 1;

    bool ok = true;
    const auto save = [&](QWidget* widget, const char* name) {
        QCoreApplication::processEvents();
        const QString path = out.filePath(name);
        const bool saved = widget->grab().save(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        ok = ok && saved;
    };
    hauptForm.TabbedNotebook1->setCurrentIndex(0);
    save(&hauptForm, "hauptform-zucker.png");
    hauptForm.TabbedNotebook1->setCurrentIndex(1);
    save(&hauptForm, "hauptform-saeure.png");
    hauptForm.TabbedNotebook1->setCurrentWidget(hauptForm.SeiteAusbau);
    save(&hauptForm, "hauptform-ausbau.png");
    hauptForm.TabbedNotebook1->setCurrentWidget(hauptForm.SeiteMessen);
    save(&hauptForm, "hauptform-messen.png");
    hauptForm.TabbedNotebook1->setCurrentIndex(0);
    hauptForm.N1->trigger();
    if (!QTest::qWaitForWindowExposed(&aboutBox)) return 1;
    save(&aboutBox, "info.png");
    return ok ? 0 : 1;
}
