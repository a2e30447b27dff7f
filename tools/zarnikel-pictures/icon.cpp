// The program icon: an upright, yellowish wooden barrel seen a little from
// above, on a pale yellow ground.

#include "paint.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

// The motif lives in a 100 x 100 box.
constexpr double kCx = 50.0;
constexpr double kTop = 17.0;
constexpr double kBottom = 85.0;
constexpr double kEndHalfWidth = 27.0;
constexpr double kBilgeHalfWidth = 34.0;
// Cross-sections are ellipses this flat (height / width), as seen from above.
constexpr double kTiltRatio = 0.26;

const QColor kGroundLight(255, 250, 208);
const QColor kGroundDark(243, 229, 156);
const QColor kWood(226, 176, 72);
const QColor kEndGrain(240, 206, 128);
const QColor kIron(78, 66, 54);

double halfWidth(double y) {
    const double mid = (kTop + kBottom) / 2.0;
    const double s = std::clamp((y - mid) / ((kBottom - kTop) / 2.0), -1.0, 1.0);
    return kEndHalfWidth + (kBilgeHalfWidth - kEndHalfWidth) * (1.0 - s * s);
}

// A point on the barrel's surface: `across` in [-1,1] from the left
// silhouette to the right one (through the front), at height y.
QPointF onSurface(double across, double y) {
    const double hw = halfWidth(y);
    const double front = std::sqrt(std::max(0.0, 1.0 - across * across));
    return {kCx + across * hw, y + kTiltRatio * hw * front};
}

// Brightness of the round side at `across`, lit from the upper left front.
QColor sideColour(const QColor& base, double across, double gloss) {
    const double nx = across;
    const double nz = std::sqrt(std::max(0.0, 1.0 - across * across));
    const double lx = -0.55, ly = 0.35, lz = 0.76;
    const double diffuse = std::max(0.0, nx * lx + nz * lz);
    // Half vector between the light and the viewer (0,0,1).
    const double hx = lx, hz = lz + 1.0;
    const double hl = std::sqrt(hx * hx + ly * ly + hz * hz);
    const double glintAmount = std::pow(std::max(0.0, (nx * hx + nz * hz) / hl), 24.0);
    QColor c = scaled(base, 0.38 + 0.78 * diffuse);
    return mix(c, QColor(255, 250, 225), gloss * glintAmount);
}

QLinearGradient acrossGradient(const QColor& base, double y, double gloss) {
    const double hw = halfWidth(y);
    QLinearGradient g(QPointF(kCx - hw, y), QPointF(kCx + hw, y));
    for (int i = 0; i <= 24; ++i) {
        const double across = -1.0 + 2.0 * i / 24.0;
        g.setColorAt((across + 1.0) / 2.0, sideColour(base, across, gloss));
    }
    return g;
}

QPainterPath bodyOutline() {
    QPainterPath path;
    constexpr int steps = 60;
    for (int i = 0; i <= steps; ++i) {
        const double y = kTop + (kBottom - kTop) * i / steps;
        const QPointF pt(kCx - halfWidth(y), y);
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    for (int i = 0; i <= steps; ++i)  // front half of the bottom rim
        path.lineTo(onSurface(-1.0 + 2.0 * i / steps, kBottom));
    for (int i = steps; i >= 0; --i)
        path.lineTo(kCx + halfWidth(kTop + (kBottom - kTop) * i / steps),
                    kTop + (kBottom - kTop) * i / steps);
    path.closeSubpath();
    return path;
}

QPainterPath topEllipse(double inset, double drop) {
    const double rx = halfWidth(kTop) - inset;
    QPainterPath path;
    path.addEllipse(QPointF(kCx, kTop + drop), rx, rx * kTiltRatio);
    return path;
}

void drawGround(QPainter& p) {
    QRadialGradient g(QPointF(42, 40), 78);
    g.setColorAt(0.0, kGroundLight);
    g.setColorAt(1.0, kGroundDark);
    p.fillRect(QRectF(-20, -20, 140, 140), g);
    softShadow(p, QRectF(18, 78, 78, 20), QColor(120, 95, 30, 150));
    softShadow(p, QRectF(26, 82, 54, 9), QColor(90, 65, 20, 150));
}

void drawStaves(QPainter& p, Rng& rng, const QPainterPath& body) {
    // Wood grain first, then the joints between the staves over it.
    woodGrain(
        p,
        [](double u, double v) { return onSurface(-1.0 + 2.0 * u, kTop + (kBottom - kTop) * v); },
        scaled(kWood, 0.6), QColor(255, 236, 170), rng, 140, 0.3, 0.22, &body);

    constexpr int staves = 18;
    for (int k = 0; k < staves; ++k) {
        const double angle = -kPi / 2 + (k + 0.5) * 2 * kPi / staves;
        if (std::abs(angle) >= kPi / 2) continue;
        const double across = std::sin(angle);
        QPainterPath joint;
        for (int i = 0; i <= 40; ++i) {
            const QPointF pt = onSurface(across, kTop + (kBottom - kTop) * i / 40.0);
            i == 0 ? joint.moveTo(pt) : joint.lineTo(pt);
        }
        QPen pen(QColor(110, 70, 20, 110));
        pen.setWidthF(0.7);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        drawCut(p, joint, &body);
    }
}

void drawHoop(QPainter& p, double y, double width, const QPainterPath& body) {
    QPainterPath band;
    constexpr int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const QPointF pt = onSurface(-1.0 + 2.0 * i / steps, y);
        i == 0 ? band.moveTo(pt) : band.lineTo(pt);
    }
    for (int i = steps; i >= 0; --i) band.lineTo(onSurface(-1.0 + 2.0 * i / steps, y + width));
    band.closeSubpath();

    // The hoop darkens the wood just below it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 55, 10, 70));
    drawCut(p, band.translated(0.0, width * 0.45), &body);

    p.setBrush(acrossGradient(kIron, y, 0.9));
    drawCut(p, band, &body);

    QPainterPath rim;
    for (int i = 2; i <= steps - 2; ++i) {
        const QPointF pt = onSurface(-1.0 + 2.0 * i / steps, y + 0.5);
        i == 2 ? rim.moveTo(pt) : rim.lineTo(pt);
    }
    QPen shine(QColor(230, 215, 190, 120));
    shine.setWidthF(0.7);
    p.setPen(shine);
    p.setBrush(Qt::NoBrush);
    drawCut(p, rim, &body);
}

void drawTop(QPainter& p, Rng& rng) {
    // The stave ends form a ring; the head sits a little lower inside it.
    const QPainterPath chime = topEllipse(0.0, 0.0);
    QLinearGradient ring(QPointF(kCx - 27, kTop - 6), QPointF(kCx + 27, kTop + 6));
    ring.setColorAt(0.0, scaled(kEndGrain, 1.12));
    ring.setColorAt(1.0, scaled(kEndGrain, 0.8));
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawPath(chime);

    const QPainterPath head = topEllipse(3.0, 0.7);
    QLinearGradient face(QPointF(kCx - 20, kTop - 5), QPointF(kCx + 22, kTop + 6));
    face.setColorAt(0.0, QColor(236, 196, 112));
    face.setColorAt(1.0, QColor(204, 156, 70));
    p.setBrush(face);
    p.drawPath(head);

    p.save();
    woodGrain(
        p,
        [](double u, double v) {
            const double rx = halfWidth(kTop) - 3.0;
            return QPointF(kCx - rx + 2 * rx * v, kTop + 0.7 + rx * kTiltRatio * (2 * u - 1));
        },
        QColor(150, 100, 30), QColor(255, 235, 170), rng, 26, 0.3, 0.35, &head);
    // Joints between the head boards.
    QPen joint(QColor(120, 80, 25, 120));
    joint.setWidthF(0.6);
    p.setPen(joint);
    for (double dy : {-2.4, 2.2}) {
        QPainterPath linie(QPointF(kCx - 30, kTop + 0.7 + dy));
        linie.lineTo(QPointF(kCx + 30, kTop + 0.7 + dy));
        drawCut(p, linie, &head);
    }
    // The back of the ring shades the head.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 55, 10, 90));
    p.drawPath(head.subtracted(head.translated(0.0, 1.6)));
    p.restore();
}

}  // namespace

// The whole motif in its 100 x 100 box, for any paint device; `step` is the
// height of the bands that shade the body, each reaching `overlap` into the
// next, so that no seam shows between them.
void paintIcon(QPainter& p, double step, double overlap) {
    Rng rng(1701);
    drawGround(p);

    const QPainterPath body = bodyOutline();
    p.save();
    p.setPen(Qt::NoPen);
    // Row by row, so the side shading follows the bulge.
    for (double y = kTop - 10; y < kBottom + 12; y += step) {
        const double yc = std::clamp(y, kTop, kBottom);
        p.setBrush(acrossGradient(kWood, yc, 0.35));
        QPainterPath row;
        row.addRect(QRectF(0, y, 100, step + overlap));
        drawCut(p, row, &body);
    }
    // A little darker towards the foot, where less light reaches.
    QLinearGradient foot(QPointF(0, kTop), QPointF(0, kBottom + 10));
    foot.setColorAt(0.0, QColor(255, 245, 200, 40));
    foot.setColorAt(0.6, QColor(0, 0, 0, 0));
    foot.setColorAt(1.0, QColor(70, 40, 0, 80));
    p.setBrush(foot);
    QPainterPath lower;
    lower.addRect(QRectF(0, kTop - 10, 100, kBottom - kTop + 25));
    drawCut(p, lower, &body);
    drawStaves(p, rng, body);
    for (double y : {kTop + 5.0, kTop + 17.0}) drawHoop(p, y, 4.6, body);
    for (double y : {kBottom - 21.0, kBottom - 9.0}) drawHoop(p, y, 4.6, body);
    p.restore();

    // A faint dark edge keeps the barrel apart from the pale ground.
    QPen edge(QColor(110, 70, 15, 120));
    edge.setWidthF(0.8);
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);

    drawTop(p, rng);
}

QImage drawIcon(QSize size) {
    const int ss = size.width() < 64 ? 8 : 2;
    QImage canvas = makeCanvas(size, ss, kGroundDark);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ss, ss);
        const double unit = std::min(size.width(), size.height()) / 100.0;
        p.translate((size.width() - 100 * unit) / 2.0, (size.height() - 100 * unit) / 2.0);
        p.scale(unit, unit);
        paintIcon(p, 0.25, 0.05);
    }
    QImage out = reduce(canvas, size);
    addGrain(out, size.width() < 64 ? 1.2 : 2.0, 1702);
    return out;
}

bool saveIconSvg(const QString& file) {
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(100, 100));
    svg.setViewBox(QRectF(0, 0, 100, 100));
    svg.setTitle(QStringLiteral("Zarnikel"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    // Broader bands keep the file small; they are smooth at any size.
    paintIcon(p, 1.0, 0.5);
    return p.end();
}

}  // namespace pictures
