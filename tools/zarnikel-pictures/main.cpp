// zarnikel-pictures OUTDIR
//
// Draws the program's pictures and writes them into OUTDIR. Everything is
// painted from code with a fixed random seed, so running it again gives the
// same files. Needs no display: run with QT_QPA_PLATFORM=offscreen.

#include "paint.h"
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: zarnikel-pictures OUTDIR\n");
        return 2;
    }
    QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }
    auto file = [&](const char* name) { return out.filePath(QString::fromLatin1(name)); };

    using namespace pictures;
    bool ok = true;
    ok &= savePng(drawIcon(QSize(31, 32)), file("zarnikel-icon.png"));
    // Desktop icon themes want square sizes.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        ok &= savePng(drawIcon(QSize(size, size)),
                      out.filePath(QStringLiteral("zarnikel-icon-%1.png").arg(size)));
    ok &= saveIconSvg(file("zarnikel-icon.svg"));
    ok &= saveJpeg(drawBarrel(), file("fass.jpg"), 90);
    ok &= savePng(drawYeast(), file("hefe.png"));
    // Picked by the button's icon on screens with a device pixel ratio of 2.
    ok &= savePng(drawYeast(2), file("hefe@2x.png"));
    ok &= saveJpeg(drawWine(), file("wein.jpg"), 90);
    return ok ? 0 : 1;
}
