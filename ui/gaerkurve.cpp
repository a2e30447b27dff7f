#include "ui/gaerkurve.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "calc/number_text.h"
#include "journal/anzeige.h"
#include "ui/farbschema.h"
#include "ui/gaerprotokoll_dialoge.h"
#include "ui/gaerprotokoll_modelle.h"
#include "ui/seiten_fenster.h"

namespace zarnikel {
namespace {

// Lines and points need 3:1 against the background, as any control.
constexpr double kLinienKontrast = 3.0;
constexpr double kTextKontrast = 4.5;
// A point or marker counts as hit within this many pixels.
constexpr double kTrefferAbstand = 8;

// Must weight, alcohol, temperature; and the batches of a comparison.
const QColor kOechsleFarbe(0x1F, 0x5F, 0xAF);
const QColor kAlkoholFarbe(0xB0, 0x3A, 0x2E);
const QColor kTemperaturFarbe(0x2E, 0x7D, 0x32);
const QColor kMassnahmeFarbe(0x6A, 0x1B, 0x9A);
const QColor kVergleichFarben[TGaerkurve::kHoechstensVerglichen] = {
    QColor(0x1F, 0x5F, 0xAF), QColor(0xC6, 0x28, 0x28), QColor(0x2E, 0x7D, 0x32),
    QColor(0xEF, 0x6C, 0x00), QColor(0x6A, 0x1B, 0x9A)};

// Days since the batch was set up, with the time of day as a fraction.
// Date and clock apart, so that the hour skipped in spring exists too.
std::optional<double> Tage(const std::optional<std::chrono::sys_days>& angesetzt,
                           std::string_view zeit) {
    const auto tag = TagAus(zeit);
    const auto minute = MinuteAus(zeit);
    if (!angesetzt || !tag || !minute) return std::nullopt;
    return double((*tag - *angesetzt).count()) + *minute / 1440.0;
}

// Values beyond this are typing errors; they are left out of the drawing
// rather than squeezing every other point into a line.
bool Zeichenbar(const std::optional<double>& w) { return w && std::abs(*w) <= 1e6; }

// 1, 2 or 5 times a power of ten, so that about `anzahl` steps span `spanne`.
double Schritt(double spanne, int anzahl) {
    const double roh = std::max(spanne, 1e-9) / std::max(anzahl, 1);
    const double zehner = std::pow(10.0, std::floor(std::log10(roh)));
    for (const double f : {1.0, 2.0, 5.0, 10.0})
        if (f * zehner >= roh) return f * zehner;
    return 10 * zehner;
}

// Whole days; a week or a multiple of weeks once days would crowd.
double TagSchritt(double spanne, int anzahl) {
    const double roh = std::max(spanne, 1.0) / std::max(anzahl, 1);
    for (const double d : {1.0, 2.0, 7.0, 14.0, 28.0})
        if (d >= roh) return d;
    return 28 * std::ceil(roh / 28);
}

struct TSpanne {
    double von = 0, bis = 1;
    void Nehmen(double w) {
        von = std::min(von, w);
        bis = std::max(bis, w);
    }
};

// A range widened to whole steps, with a little room above and below.
TSpanne Gerundet(double von, double bis, int anzahl, double& schritt) {
    if (bis - von < 1e-9) {
        von -= 1;
        bis += 1;
    }
    schritt = Schritt(bis - von, anzahl);
    return {std::floor(von / schritt) * schritt, std::ceil(bis / schritt) * schritt};
}

// The tick values from `von` to `bis`: at most a few dozen, also where the
// step is lost in the values' magnitude.
std::vector<double> Marken(double von, double bis, double schritt) {
    std::vector<double> marken;
    for (int i = 0; i <= 40; ++i) {
        const double w = von + i * schritt;
        if (!(w <= bis + schritt / 2)) break;
        marken.push_back(w);
    }
    return marken;
}

QString Zahl(double w, int stellen) { return QLocale().toString(w, 'f', stellen); }

}  // namespace

QString EintragKurz(const TAnsatz& ansatz, const TEintrag& e) {
    QStringList teile;
    teile << ZeitText(e.Zeitpunkt);
    if (e.Mostgewicht) teile << ZahlText(e.Mostgewicht) + " °Oe";
    const TAbgeleitet a = Ableiten(ansatz, e);
    if (a.Alkohol) teile << QString::fromStdString(Berechnet(*a.Alkohol)) + " Vol%";
    if (e.Temperatur) teile << ZahlText(e.Temperatur) + " °C";
    if (e.Massnahme != TMassnahme::Keine) teile << MassnahmeMitMenge(e);
    QString text = teile.join(" · ");
    if (!e.Notiz.empty()) text += '\n' + AusUtf8(e.Notiz);
    return text;
}

TGaerkurve::TGaerkurve(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName("Gärkurve");
    Beschreiben();
}

namespace {

// An entry reduced to what choosing the points to draw needs.
struct TRoh {
    double Tag;
    std::size_t Index;  // in the batch's entries
};

// Of many entries, those that draw the same curve: per slice of the time
// axis the first, the last and the extremes of must weight and temperature,
// and every measure. A curve is a few hundred pixels wide; more points only
// cost time.
std::vector<std::size_t> Auswahl(const std::vector<TRoh>& roh,
                                 const std::vector<TEintrag>& eintraege) {
    std::vector<std::size_t> behalten;
    if (roh.size() <= TGaerkurve::kHoechstensPunkte) {
        for (const TRoh& r : roh) behalten.push_back(r.Index);
        return behalten;
    }
    const auto [erster, letzter] = std::minmax_element(
        roh.begin(), roh.end(), [](const TRoh& a, const TRoh& b) { return a.Tag < b.Tag; });
    const double von = erster->Tag, spanne = std::max(letzter->Tag - von, 1e-9);
    const std::size_t scheiben = TGaerkurve::kHoechstensPunkte / 6;
    struct TScheibe {
        std::optional<std::size_t> erster, letzter, oeMin, oeMax, gradMin, gradMax;
    };
    std::vector<TScheibe> s(scheiben);
    const auto extrem = [&](std::optional<std::size_t>& platz, std::size_t i,
                            std::optional<double> TEintrag::*feld, bool kleiner) {
        const std::optional<double>& w = eintraege[i].*feld;
        if (!Zeichenbar(w)) return;
        if (!platz || (kleiner ? *w < *(eintraege[*platz].*feld) : *w > *(eintraege[*platz].*feld)))
            platz = i;
    };
    for (const TRoh& r : roh) {
        const std::size_t k =
            std::min(scheiben - 1, std::size_t((r.Tag - von) / spanne * double(scheiben)));
        TScheibe& sc = s[k];
        if (!sc.erster) sc.erster = r.Index;
        sc.letzter = r.Index;
        extrem(sc.oeMin, r.Index, &TEintrag::Mostgewicht, true);
        extrem(sc.oeMax, r.Index, &TEintrag::Mostgewicht, false);
        extrem(sc.gradMin, r.Index, &TEintrag::Temperatur, true);
        extrem(sc.gradMax, r.Index, &TEintrag::Temperatur, false);
        if (eintraege[r.Index].Massnahme != TMassnahme::Keine) behalten.push_back(r.Index);
    }
    for (const TScheibe& sc : s)
        for (const auto& i : {sc.erster, sc.letzter, sc.oeMin, sc.oeMax, sc.gradMin, sc.gradMax})
            if (i) behalten.push_back(*i);
    std::sort(behalten.begin(), behalten.end());
    behalten.erase(std::unique(behalten.begin(), behalten.end()), behalten.end());
    return behalten;
}

}  // namespace

void TGaerkurve::Setzen(const TAnsatz& ansatz, const std::vector<TEintrag>& eintraege) {
    vergleich_ = false;
    ansaetze_ = {ansatz};
    treffer_.clear();  // they point into the old points
    punkte_ = {Punkte(ansatz, eintraege)};
    Beschreiben();
    update();
}

void TGaerkurve::Vergleichen(std::vector<TReihe> reihen) {
    if (reihen.size() > kHoechstensVerglichen) reihen.resize(kHoechstensVerglichen);
    vergleich_ = true;
    ansaetze_.clear();
    treffer_.clear();
    punkte_.clear();
    for (const TReihe& r : reihen) {
        ansaetze_.push_back(r.Ansatz);
        punkte_.push_back(Punkte(r.Ansatz, r.Eintraege));
    }
    Beschreiben();
    update();
}

void TGaerkurve::Leeren() {
    vergleich_ = false;
    ansaetze_.clear();
    treffer_.clear();
    punkte_.clear();
    Beschreiben();
    update();
}

QString TGaerkurve::ReiheBeschreibung(std::size_t reihe) const {
    // As the axis counts them: the day an entry falls on.
    const auto tag = [](double t) { return "Tag " + QString::number(std::floor(t), 'f', 0); };
    // A minus sign, which speech reads as "minus" where it might skip a hyphen.
    const auto zahl = [](const std::string& text) {
        return AusUtf8(text).replace(u'-', QChar(0x2212));
    };
    const TPunkt* erster = nullptr;
    const TPunkt* letzter = nullptr;
    const TPunkt* alkohol = nullptr;
    QStringList massnahmen;
    for (const TPunkt& p : punkte_[reihe]) {
        if (p.Oechsle) {
            if (!erster) erster = &p;
            letzter = &p;
        }
        if (p.Alkohol) alkohol = &p;
        if (!p.Massnahme.isEmpty()) massnahmen << p.Massnahme + ' ' + tag(p.Tag);
    }
    QString text = AusUtf8(ansaetze_[reihe].Name) + ": ";
    if (punkte_[reihe].empty()) return text + "noch keine Einträge";
    if (!erster) {
        text += "noch kein Mostgewicht";
    } else {
        text += zahl(Messwert(*erster->Oechsle)) + " °Oe am " + tag(erster->Tag);
        if (letzter != erster)
            text += " bis " + zahl(Messwert(*letzter->Oechsle)) + " °Oe am " + tag(letzter->Tag);
    }
    if (alkohol) text += ", " + zahl(Berechnet(*alkohol->Alkohol)) + " % vol";
    if (!massnahmen.isEmpty()) text += "; " + massnahmen.join(", ");
    return text;
}

QString TGaerkurve::Beschreibung() const {
    if (ansaetze_.empty()) return "Gärkurve: kein Ansatz gewählt";
    if (!vergleich_) return "Gärkurve " + ReiheBeschreibung(0);
    QStringList reihen;
    for (std::size_t r = 0; r < ansaetze_.size(); ++r) reihen << ReiheBeschreibung(r);
    return "Gärkurven im Vergleich. " + reihen.join(". ");
}

void TGaerkurve::Beschreiben() { setAccessibleDescription(Beschreibung()); }

std::vector<TGaerkurve::TPunkt> TGaerkurve::Punkte(const TAnsatz& ansatz,
                                                   const std::vector<TEintrag>& eintraege) const {
    // Once per change of the data, not on every paint: dates are parsed and
    // hints written here, for the points drawn only.
    const auto angesetzt = TagAus(ansatz.AngesetztAm);
    std::vector<TRoh> roh;
    roh.reserve(eintraege.size());
    for (std::size_t i = 0; i < eintraege.size(); ++i)
        if (const auto tag = Tage(angesetzt, eintraege[i].Zeitpunkt)) roh.push_back({*tag, i});
    std::vector<TPunkt> punkte;
    std::size_t k = 0;
    for (const std::size_t i : Auswahl(roh, eintraege)) {
        while (roh[k].Index != i) ++k;  // both in the entries' order
        const TEintrag& e = eintraege[i];
        TPunkt p;
        p.Tag = roh[k].Tag;
        p.Oechsle = e.Mostgewicht;
        p.Alkohol = Ableiten(ansatz, e).Alkohol;
        p.Grad = e.Temperatur;
        if (e.Massnahme != TMassnahme::Keine) p.Massnahme = AusUtf8(MassnahmeName(e.Massnahme));
        p.Hinweis = (vergleich_ ? AusUtf8(ansatz.Name) + '\n' : QString()) + EintragKurz(ansatz, e);
        punkte.push_back(std::move(p));
    }
    return punkte;
}

std::vector<QString> TGaerkurve::GezeichneteHinweise() const {
    std::vector<QString> hinweise;
    for (const auto& reihe : punkte_)
        for (const TPunkt& p : reihe) hinweise.push_back(p.Hinweis);
    return hinweise;
}

void TGaerkurve::TemperaturZeigen(bool zeigen) {
    temperatur_ = zeigen;
    update();
}

void TGaerkurve::paintEvent(QPaintEvent*) {
    QPainter maler(this);
    maler.setRenderHint(QPainter::Antialiasing);
    Malen(maler, rect(), palette());
}

bool TGaerkurve::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* hilfe = static_cast<QHelpEvent*>(event);
        const QString text = HinweisBei(hilfe->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(hilfe->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

QString TGaerkurve::HinweisBei(const QPointF& stelle) const {
    const TTreffer* naechster = nullptr;
    double abstand = kTrefferAbstand;
    for (const TTreffer& t : treffer_) {
        const double d = std::hypot(t.Stelle.x() - stelle.x(), t.Stelle.y() - stelle.y());
        if (d <= abstand) {
            abstand = d;
            naechster = &t;
        }
    }
    return naechster ? *naechster->Text : QString();
}

void TGaerkurve::Malen(QPainter& maler, const QRectF& flaeche, const QPalette& farben) const {
    treffer_.clear();
    const QColor grund = farben.color(QPalette::Base);
    const QColor text = farben.color(QPalette::Text);
    const auto linie = [&](const QColor& c) { return Lesbar(c, grund, kLinienKontrast); };
    maler.save();
    maler.fillRect(flaeche, grund);
    maler.setFont(font());
    const QFontMetricsF schrift(maler.font(), maler.device());
    const double zeile = schrift.height();
    // One screen pixel on any device: a page has many more per inch.
    const double px = std::max(1.0, maler.device()->logicalDpiX() / 96.0);

    // The range of what there is to draw.
    TSpanne tage{0, 1}, oechsle{0, 0}, rechts{0, 0};
    bool daten = false, oeDa = false, rechtsDa = false;
    for (const auto& reihe : punkte_) {
        for (const TPunkt& p : reihe) {
            tage.Nehmen(p.Tag);
            daten = true;
            if (Zeichenbar(p.Oechsle)) {
                if (!oeDa) oechsle = {*p.Oechsle, *p.Oechsle};
                oechsle.Nehmen(*p.Oechsle);
                oeDa = true;
            }
            if (!vergleich_)
                for (const auto& w : {p.Alkohol, temperatur_ ? p.Grad : std::nullopt})
                    if (Zeichenbar(w)) {
                        rechts.Nehmen(*w);
                        rechtsDa = true;
                    }
        }
    }
    if (!daten) {
        maler.setPen(Lesbar(text, grund, kTextKontrast));
        maler.drawText(
            flaeche, Qt::AlignCenter,
            ansaetze_.empty() ? QString("Kein Ansatz gewählt") : QString("Noch keine Einträge"));
        maler.restore();
        return;
    }

    // Axes: °Oe on the left, Vol% (and °C) on the right, days below.
    double oeSchritt = 1, rechtsSchritt = 1;
    const TSpanne oeAchse = Gerundet(oechsle.von, oechsle.bis, 5, oeSchritt);
    const TSpanne rechtsAchse = Gerundet(std::min(0.0, rechts.von), rechts.bis, 5, rechtsSchritt);
    const QString rechtsEinheit = temperatur_ ? "Vol% · °C" : "Vol%";
    const double links = schrift.horizontalAdvance("-000") + zeile;
    const double rechtsRand = vergleich_ ? zeile : schrift.horizontalAdvance("000") + zeile;
    const double oben = 1.6 * zeile;
    const double unten = (vergleich_ ? 1.4 : 2.4) * zeile;
    const QRectF feld(flaeche.left() + links, flaeche.top() + oben,
                      std::max(10.0, flaeche.width() - links - rechtsRand),
                      std::max(10.0, flaeche.height() - oben - unten));
    const double tagSchritt =
        TagSchritt(tage.bis - tage.von, std::max(2, int(feld.width() / (6 * zeile))));
    const TSpanne tagAchse{std::floor(tage.von / tagSchritt) * tagSchritt,
                           std::max(std::ceil(tage.bis / tagSchritt) * tagSchritt, tagSchritt)};
    const auto x = [&](double tag) {
        return feld.left() + (tag - tagAchse.von) / (tagAchse.bis - tagAchse.von) * feld.width();
    };
    const auto yOe = [&](double oe) {
        return feld.bottom() - (oe - oeAchse.von) / (oeAchse.bis - oeAchse.von) * feld.height();
    };
    const auto yRechts = [&](double w) {
        return feld.bottom() -
               (w - rechtsAchse.von) / (rechtsAchse.bis - rechtsAchse.von) * feld.height();
    };

    const QColor schrift1 = Lesbar(text, grund, kTextKontrast);
    const QColor gitter = Mischen(grund, text, 0.18);  // faint in either scheme
    maler.setPen(QPen(gitter, 0));
    for (const double w : Marken(oeAchse.von, oeAchse.bis, oeSchritt))
        maler.drawLine(QPointF(feld.left(), yOe(w)), QPointF(feld.right(), yOe(w)));
    for (const double t : Marken(tagAchse.von, tagAchse.bis, tagSchritt))
        maler.drawLine(QPointF(x(t), feld.top()), QPointF(x(t), feld.bottom()));
    maler.setPen(QPen(schrift1, 0));
    maler.drawRect(feld);

    // Left axis, in the must weight's colour where one batch is shown.
    maler.setPen(vergleich_ ? schrift1 : Lesbar(kOechsleFarbe, grund, kTextKontrast));
    const int oeStellen = oeSchritt < 1 ? 1 : 0;
    for (const double w : Marken(oeAchse.von, oeAchse.bis, oeSchritt))
        maler.drawText(QRectF(flaeche.left(), yOe(w) - zeile / 2, links - zeile / 3, zeile),
                       Qt::AlignRight | Qt::AlignVCenter, Zahl(w, oeStellen));
    maler.drawText(QRectF(flaeche.left(), flaeche.top(), links + 5 * zeile, zeile),
                   Qt::AlignLeft | Qt::AlignVCenter, "°Oe");
    if (!vergleich_ && rechtsDa) {
        maler.setPen(Lesbar(kAlkoholFarbe, grund, kTextKontrast));
        const int stellen = rechtsSchritt < 1 ? 1 : 0;
        for (const double w : Marken(rechtsAchse.von, rechtsAchse.bis, rechtsSchritt))
            maler.drawText(
                QRectF(feld.right() + zeile / 3, yRechts(w) - zeile / 2, rechtsRand, zeile),
                Qt::AlignLeft | Qt::AlignVCenter, Zahl(w, stellen));
        maler.drawText(
            QRectF(feld.right() - 20 * zeile, flaeche.top(), 20 * zeile + rechtsRand, zeile),
            Qt::AlignRight | Qt::AlignVCenter, rechtsEinheit);
    }
    // Days below, with the date where one batch is shown.
    maler.setPen(schrift1);
    const QDate tag0 =
        vergleich_ ? QDate() : QDate::fromString(AusUtf8(ansaetze_[0].AngesetztAm), Qt::ISODate);
    for (const double t : Marken(tagAchse.von, tagAchse.bis, tagSchritt)) {
        QString beschriftung = "Tag " + QString::number(qRound(t));
        if (tag0.isValid()) beschriftung += '\n' + tag0.addDays(qRound(t)).toString("dd.MM.");
        maler.drawText(QRectF(x(t) - 5 * zeile, feld.bottom() + zeile / 4, 10 * zeile, 2 * zeile),
                       Qt::AlignHCenter | Qt::AlignTop, beschriftung);
    }

    maler.setClipRect(feld.adjusted(-4 * px, -4 * px, 4 * px, 4 * px));
    const auto kurve = [&](const std::vector<QPointF>& stellen, const QColor& farbe,
                           Qt::PenStyle stil, bool punkteZeigen) {
        if (stellen.empty()) return;
        maler.setPen(QPen(farbe, 2 * px, stil, Qt::RoundCap, Qt::RoundJoin));
        maler.setBrush(Qt::NoBrush);
        maler.drawPolyline(stellen.data(), int(stellen.size()));
        // Dots would merge into the line where they crowd.
        if (!punkteZeigen || stellen.size() > 200) return;
        maler.setBrush(farbe);
        maler.setPen(Qt::NoPen);
        for (const QPointF& s : stellen) maler.drawEllipse(s, 2.5 * px, 2.5 * px);
    };

    for (std::size_t r = 0; r < punkte_.size(); ++r) {
        const QColor oeFarbe = linie(vergleich_ ? kVergleichFarben[r] : kOechsleFarbe);
        std::vector<QPointF> oe, alkohol, grad;
        std::vector<const TPunkt*> oePunkte;
        for (const TPunkt& p : punkte_[r]) {
            if (Zeichenbar(p.Oechsle)) {
                oe.push_back({x(p.Tag), yOe(*p.Oechsle)});
                oePunkte.push_back(&p);
            }
            if (vergleich_) continue;
            if (Zeichenbar(p.Alkohol)) alkohol.push_back({x(p.Tag), yRechts(*p.Alkohol)});
            if (temperatur_ && Zeichenbar(p.Grad)) grad.push_back({x(p.Tag), yRechts(*p.Grad)});
        }
        kurve(oe, oeFarbe, Qt::SolidLine, true);
        if (!vergleich_) {
            kurve(alkohol, linie(kAlkoholFarbe), Qt::DashLine, false);
            kurve(grad, linie(kTemperaturFarbe), Qt::DotLine, false);
        }
        for (std::size_t i = 0; i < oe.size(); ++i)
            treffer_.push_back({oe[i], &oePunkte[i]->Hinweis});

        // Measures: a marker on the curve at their time, with their name.
        if (vergleich_) continue;
        const QColor markeFarbe = Lesbar(kMassnahmeFarbe, grund, kTextKontrast);
        double frei[3] = {-1e9, -1e9, -1e9};  // where each label row is free again
        for (const TPunkt& p : punkte_[r]) {
            if (p.Massnahme.isEmpty()) continue;
            double y = feld.bottom() - zeile;
            const double px0 = x(p.Tag);
            if (Zeichenbar(p.Oechsle)) {
                y = yOe(*p.Oechsle);
            } else if (!oe.empty()) {
                // Between the neighbouring readings, on the line drawn.
                auto danach =
                    std::lower_bound(oe.begin(), oe.end(), px0,
                                     [](const QPointF& a, double wert) { return a.x() < wert; });
                if (danach == oe.begin())
                    y = danach->y();
                else if (danach == oe.end())
                    y = oe.back().y();
                else {
                    const QPointF a = *std::prev(danach), b = *danach;
                    y = b.x() > a.x() ? a.y() + (b.y() - a.y()) * (px0 - a.x()) / (b.x() - a.x())
                                      : a.y();
                }
            }
            const QPointF spitze(px0, y);
            QPainterPath dreieck(spitze);
            dreieck.lineTo(spitze + QPointF(-5 * px, -9 * px));
            dreieck.lineTo(spitze + QPointF(5 * px, -9 * px));
            dreieck.closeSubpath();
            maler.setPen(QPen(markeFarbe, px));
            maler.setBrush(markeFarbe);
            maler.drawPath(dreieck);
            const double breite = schrift.horizontalAdvance(p.Massnahme);
            int reihe = 0;
            while (reihe < 2 && frei[reihe] > spitze.x() - breite / 2) ++reihe;
            frei[reihe] = spitze.x() + breite / 2 + 4 * px;
            QRectF schild(spitze.x() - breite / 2, spitze.y() - 10 * px - (reihe + 1) * zeile,
                          breite, zeile);
            // Near the top the name goes under the curve instead.
            if (schild.top() < feld.top()) schild.moveTop(spitze.y() + 2 * px + reihe * zeile);
            // Inside the field at its sides.
            schild.moveLeft(std::clamp(schild.left(), feld.left() + px,
                                       std::max(feld.left() + px, feld.right() - breite - px)));
            maler.setPen(markeFarbe);
            maler.drawText(schild, Qt::AlignCenter, p.Massnahme);
            treffer_.push_back({spitze + QPointF(0, -5 * px), &p.Hinweis});
        }
    }
    maler.setClipping(false);

    // The legend above the field.
    struct TSchild {
        QString text;
        QColor farbe;
        Qt::PenStyle stil;
    };
    std::vector<TSchild> schilder;
    if (vergleich_) {
        for (std::size_t r = 0; r < ansaetze_.size(); ++r)
            schilder.push_back(
                {AusUtf8(ansaetze_[r].Name), linie(kVergleichFarben[r]), Qt::SolidLine});
    } else {
        schilder.push_back({"Mostgewicht °Oe", linie(kOechsleFarbe), Qt::SolidLine});
        schilder.push_back({"Alkohol Vol%", linie(kAlkoholFarbe), Qt::DashLine});
        if (temperatur_)
            schilder.push_back({"Temperatur °C", linie(kTemperaturFarbe), Qt::DotLine});
    }
    double lx = feld.left() + schrift.horizontalAdvance("°Oe") + zeile;
    for (const TSchild& s : schilder) {
        const double ly = flaeche.top() + zeile / 2;
        maler.setPen(QPen(s.farbe, 2 * px, s.stil));
        maler.drawLine(QPointF(lx, ly), QPointF(lx + 1.5 * zeile, ly));
        maler.setPen(schrift1);
        const QString t = schrift.elidedText(s.text, Qt::ElideRight, 12 * zeile);
        maler.drawText(QPointF(lx + 1.8 * zeile, ly + schrift.ascent() / 2 - 1), t);
        lx += 2.4 * zeile + schrift.horizontalAdvance(t);
    }
    maler.restore();
}

}  // namespace zarnikel
