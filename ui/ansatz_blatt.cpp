#include "ui/ansatz_blatt.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

#include "ui/gaerkurve.h"
#include "ui/gaerprotokoll_modelle.h"
#include "ui/seiten_fenster.h"

namespace zarnikel {
namespace {

constexpr const char* kSchrift = "Liberation Sans";

QFont Schrift(double punkte, bool fett = false) {
    QFont f(kSchrift);
    f.setPointSizeF(punkte);
    f.setBold(fett);
    return f;
}

// Paper colours: the sheet never takes the desktop's.
QPalette Papier() {
    QPalette p;
    for (const auto gruppe : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(gruppe, QPalette::Base, Qt::white);
        p.setColor(gruppe, QPalette::Window, Qt::white);
        p.setColor(gruppe, QPalette::Text, Qt::black);
        p.setColor(gruppe, QPalette::WindowText, Qt::black);
    }
    return p;
}

}  // namespace

int AnsatzBlattMalen(QPagedPaintDevice& geraet, const TAnsatz& ansatz,
                     const std::vector<TEintrag>& eintraege, const QString& gedruckt) {
    QPainter maler(&geraet);
    if (!maler.isActive()) return 0;
    const double mm = geraet.logicalDpiX() / 25.4;
    const QRectF seite(0, 0, geraet.width(), geraet.height());
    const QColor linie(0x99, 0x99, 0x99);

    // The table's texts, as the window shows them.
    TEintragTabelle tabelle;
    tabelle.Setzen(ansatz, eintraege);
    const int spalten = TEintragTabelle::Spalten;
    const double abstand = 1.5 * mm;
    const auto text = [&](int zeile, int spalte) {
        if (spalte == TEintragTabelle::Notiz)  // the whole note on paper
            return AusUtf8(eintraege[std::size_t(zeile)].Notiz);
        return tabelle.data(tabelle.index(zeile, spalte), Qt::DisplayRole).toString();
    };
    // 8 pt, or smaller where long figures would leave the note less than a
    // fifth of the page: a figure is never cut.
    double punkte = 8;
    QFont tabellenSchrift, kopfSchrift;
    std::vector<double> breite(spalten, 0);
    for (;; punkte -= 0.5) {
        tabellenSchrift = Schrift(punkte);
        kopfSchrift = Schrift(punkte, true);
        const QFontMetricsF tm(tabellenSchrift, &geraet), km(kopfSchrift, &geraet);
        double fest = 0;
        for (int s = 0; s < spalten; ++s) {
            breite[s] = km.horizontalAdvance(
                tabelle.headerData(s, Qt::Horizontal, Qt::DisplayRole).toString());
            if (s == TEintragTabelle::Notiz) continue;
            for (int z = 0; z < tabelle.rowCount(); ++z)
                breite[s] = std::max(breite[s], tm.horizontalAdvance(text(z, s)));
            breite[s] += 2 * abstand + mm;  // a little slack: print hinting differs from measuring
            fest += breite[s];
        }
        breite[TEintragTabelle::Notiz] = std::max(seite.width() - fest, 10 * mm);
        if (breite[TEintragTabelle::Notiz] >= seite.width() / 5 || punkte <= 4) break;
    }
    const QFontMetricsF tm(tabellenSchrift, &geraet), km(kopfSchrift, &geraet);
    const double kopfHoehe = km.height() + abstand;
    const double fussHoehe = 8 * mm;
    // A row never runs over a page: a note longer than that is cut there.
    const double hoechsteZeile = seite.height() - fussHoehe - kopfHoehe;
    const auto zeilenHoehe = [&](int z) {
        const QRectF notiz =
            tm.boundingRect(QRectF(0, 0, breite[TEintragTabelle::Notiz] - 2 * abstand, 1e6),
                            Qt::TextWordWrap | Qt::AlignLeft, text(z, TEintragTabelle::Notiz));
        return std::min(std::max(tm.height(), notiz.height()) + abstand, hoechsteZeile);
    };
    const double kurvenHoehe = 85 * mm;

    // Page 1: title, data, curve; then the table, page after page.
    const QFont titel = Schrift(16, true), daten = Schrift(9.5);
    const QFontMetricsF titelM(titel, &geraet), datenM(daten, &geraet);
    const QString datenText = AnsatzDaten(ansatz);
    QRectF datenRect = datenM.boundingRect(QRectF(0, 0, seite.width(), 1e6),
                                           Qt::TextWordWrap | Qt::AlignLeft, datenText);
    // A very long batch note is cut so that the curve still fits page 1.
    datenRect.setHeight(std::min(datenRect.height(), seite.height() / 4));
    const double tabelleAnfang1 =
        titelM.height() + 2 * mm + datenRect.height() + 4 * mm + kurvenHoehe + 6 * mm;

    // Which rows go on which page.
    std::vector<std::pair<int, int>> seiten;  // first row, end row
    {
        const double ende = seite.height() - fussHoehe;
        double y = tabelleAnfang1 + kopfHoehe;
        int anfang = 0;
        for (int z = 0; z < tabelle.rowCount(); ++z) {
            const double h = zeilenHoehe(z);
            // Page 1 may hold no row at all when the first does not fit
            // under the curve; later pages take at least one.
            if (y + h > ende && (z > anfang || seiten.empty())) {
                seiten.push_back({anfang, z});
                anfang = z;
                y = kopfHoehe;
            }
            y += h;
        }
        seiten.push_back({anfang, tabelle.rowCount()});
    }
    const int anzahl = int(seiten.size());

    const auto fuss = [&](int nummer) {
        maler.setFont(Schrift(8));
        maler.setPen(Qt::black);
        const QRectF f(0, seite.height() - fussHoehe + 2 * mm, seite.width(), fussHoehe - 2 * mm);
        maler.drawText(f, Qt::AlignLeft | Qt::AlignVCenter, AusUtf8(ansatz.Name));
        maler.drawText(f, Qt::AlignHCenter | Qt::AlignVCenter,
                       "Seite " + QString::number(nummer) + " von " + QString::number(anzahl));
        maler.drawText(f, Qt::AlignRight | Qt::AlignVCenter, "Zarnikel · " + gedruckt);
    };
    // Left or right, as the window's table aligns the column.
    const auto waagrecht = [&](int s) {
        return Qt::Alignment(tabelle.data(tabelle.index(0, s), Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    const auto tabellenKopf = [&](double y) {
        maler.setFont(kopfSchrift);
        maler.setPen(Qt::black);
        double x = 0;
        for (int s = 0; s < spalten; ++s) {
            maler.drawText(QRectF(x + abstand, y, breite[s] - 2 * abstand, kopfHoehe),
                           waagrecht(s) | Qt::AlignVCenter,
                           tabelle.headerData(s, Qt::Horizontal, Qt::DisplayRole).toString());
            x += breite[s];
        }
        maler.setPen(QPen(Qt::black, 0.3 * mm));
        maler.drawLine(QPointF(0, y + kopfHoehe), QPointF(seite.width(), y + kopfHoehe));
        return y + kopfHoehe;
    };

    for (int nummer = 1; nummer <= anzahl; ++nummer) {
        if (nummer > 1) geraet.newPage();
        double y = 0;
        if (nummer == 1) {
            maler.setFont(titel);
            maler.setPen(Qt::black);
            maler.drawText(QRectF(0, 0, seite.width(), titelM.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, AusUtf8(ansatz.Name));
            y = titelM.height() + 2 * mm;
            maler.setFont(daten);
            maler.save();
            maler.setClipRect(QRectF(0, y, seite.width(), datenRect.height()));
            maler.drawText(QRectF(0, y, seite.width(), datenRect.height()),
                           Qt::TextWordWrap | Qt::AlignLeft, datenText);
            maler.restore();
            y += datenRect.height() + 4 * mm;
            TGaerkurve kurve;
            kurve.setFont(Schrift(8));
            kurve.TemperaturZeigen(true);
            kurve.Setzen(ansatz, eintraege);
            kurve.Malen(maler, QRectF(0, y, seite.width(), kurvenHoehe), Papier());
            y = tabelleAnfang1;
        }
        if (tabelle.rowCount() == 0) {
            maler.setFont(daten);
            maler.setPen(Qt::black);
            maler.drawText(QRectF(0, y, seite.width(), datenM.height()), Qt::AlignLeft,
                           "Noch keine Einträge.");
        } else if (const auto [von, bis] = seiten[std::size_t(nummer - 1)]; von < bis) {
            y = tabellenKopf(y);
            maler.setFont(tabellenSchrift);
            for (int z = von; z < bis; ++z) {
                const double h = zeilenHoehe(z);
                double x = 0;
                maler.setPen(Qt::black);
                for (int s = 0; s < spalten; ++s) {
                    // Only the note wraps; a figure or a time is never split.
                    const int umbruch =
                        s == TEintragTabelle::Notiz ? Qt::TextWordWrap : Qt::TextSingleLine;
                    const QRectF zelle(x + abstand, y + abstand / 2, breite[s] - 2 * abstand,
                                       h - abstand);
                    maler.save();
                    maler.setClipRect(QRectF(x, y, breite[s], h));
                    maler.drawText(zelle, waagrecht(s) | Qt::AlignTop | umbruch, text(z, s));
                    maler.restore();
                    x += breite[s];
                }
                y += h;
                maler.setPen(QPen(linie, 0));
                maler.drawLine(QPointF(0, y), QPointF(seite.width(), y));
            }
        }
        fuss(nummer);
    }
    return anzahl;
}

}  // namespace zarnikel
