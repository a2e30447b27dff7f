// Budding yeast cells as they look under a bright-field microscope: a warm,
// softly vignetted field with a cluster of orange and brown spheres, a few
// with daughter buds, and some out-of-focus cells behind them.

#include "paint.h"
#include "pictures.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace pictures {

namespace {

struct Cell {
    double x, y, r;
    QColor colour;
    double budAngle;   // degrees, screen convention (0 = right, 90 = down)
    double budRadius;  // 0: no bud
};

// Light comes from the upper left, as from a slightly oblique condenser.
const QPointF kLight(-0.62, -0.78);

void drawHalo(QPainter& p, QPointF c, double r) {
    // Bright-field cells sit in a thin bright ring from refraction.
    QRadialGradient halo(c, r * 1.45);
    halo.setColorAt(0.0, QColor(255, 250, 225, 0));
    halo.setColorAt(0.62, QColor(255, 250, 225, 0));
    halo.setColorAt(0.72, QColor(255, 250, 225, 150));
    halo.setColorAt(1.0, QColor(255, 250, 225, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, r * 1.45, r * 1.45);
}

void drawCell(QPainter& p, QPointF c, double r, const QColor& colour, Rng& rng) {
    shadedSphere(p, c, r, colour, kLight, 0.75);
    // Vacuole: a paler, blurred patch inside the cell.
    const QPointF v = c + QPointF(rng.uniform(-0.25, 0.25) * r, rng.uniform(0.0, 0.3) * r);
    const double vr = r * rng.uniform(0.3, 0.42);
    QRadialGradient vac(v, vr);
    vac.setColorAt(0.0, QColor(255, 220, 170, 70));
    vac.setColorAt(1.0, QColor(255, 220, 170, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(vac);
    p.drawEllipse(v, vr, vr);
    // A few granules.
    for (int i = 0; i < 3; ++i) {
        const QPointF g = c + QPointF(rng.uniform(-0.5, 0.5) * r, rng.uniform(-0.4, 0.55) * r);
        const double gr = r * rng.uniform(0.06, 0.11);
        p.setBrush(withAlpha(scaled(colour, 0.45), 0.55));
        p.drawEllipse(g, gr, gr);
    }
}

}  // namespace

QImage drawYeast(int scale) {
    // Drawn in units of the 47 x 47 picture; scale 2 is the HiDPI variant.
    const QSize size(47 * scale, 47 * scale);
    const int supersample = 8;
    const int ss = supersample * scale;  // canvas pixels per unit
    QImage canvas = makeCanvas(size, supersample, QColor(200, 165, 110));
    Rng rng(777);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ss, ss);
        QRadialGradient field(QPointF(22, 21), 36);
        field.setColorAt(0.0, QColor(242, 222, 176));
        field.setColorAt(0.55, QColor(222, 190, 136));
        field.setColorAt(1.0, QColor(150, 108, 60));
        p.fillRect(QRectF(0, 0, 47, 47), field);
    }

    // Cells out of the focal plane: drawn on their own layer and blurred.
    {
        QImage layer(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ss, ss);
        const Cell blurred[] = {
            {5, 6, 6.0, QColor(190, 120, 60), 0, 0},   {42, 6, 5.0, QColor(170, 100, 50), 0, 0},
            {44, 22, 4.5, QColor(200, 130, 60), 0, 0}, {4, 40, 5.5, QColor(160, 95, 45), 0, 0},
            {41, 44, 4.0, QColor(185, 115, 55), 0, 0},
        };
        for (const Cell& c : blurred)
            shadedSphere(p, QPointF(c.x, c.y), c.r, withAlpha(c.colour, 0.8), kLight, 0.3);
        p.end();
        blur(layer, 2 * ss);
        QPainter q(&canvas);
        q.drawImage(0, 0, layer);
    }

    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ss, ss);
        // Back to front, so later cells lie over earlier ones.
        const std::vector<Cell> cells = {
            {33.0, 14.5, 6.3, QColor(150, 78, 32), -45, 2.9},
            {11.5, 17.0, 5.4, QColor(214, 128, 48), 200, 0},
            {20.5, 19.5, 7.6, QColor(218, 118, 40), -100, 3.3},
            {37.0, 30.5, 5.6, QColor(176, 94, 38), 10, 2.6},
            {13.5, 31.5, 6.6, QColor(168, 88, 36), 150, 3.0},
            {26.5, 29.5, 7.9, QColor(205, 108, 38), 0, 0},
            {23.0, 40.5, 5.4, QColor(140, 70, 28), 100, 2.4},
            {34.5, 41.0, 4.3, QColor(200, 116, 45), 0, 0},
        };
        auto budCentre = [](const Cell& c) {
            const double a = c.budAngle * kPi / 180.0;
            const QPointF dir(std::cos(a), std::sin(a));
            return QPointF(c.x, c.y) + dir * (c.r + c.budRadius * 0.55);
        };
        // All halos first: a halo drawn over a neighbour would ring it.
        for (const Cell& c : cells) {
            drawHalo(p, QPointF(c.x, c.y), c.r);
            if (c.budRadius > 0) drawHalo(p, budCentre(c), c.budRadius);
        }
        for (const Cell& c : cells) {
            const QPointF centre(c.x, c.y);
            if (c.budRadius > 0) {
                const double a = c.budAngle * kPi / 180.0;
                const QPointF dir(std::cos(a), std::sin(a));
                const QPointF bud = budCentre(c);
                drawCell(p, bud, c.budRadius, scaled(c.colour, 1.08), rng);
                // The neck where the bud grows out of its mother.
                p.setPen(Qt::NoPen);
                p.setBrush(withAlpha(scaled(c.colour, 0.6), 0.7));
                p.drawEllipse(centre + dir * c.r, c.budRadius * 0.55, c.budRadius * 0.55);
            }
            drawCell(p, centre, c.r, c.colour, rng);
        }
    }

    QImage out = reduce(canvas, size);
    addGrain(out, 3.0, 778);
    return out;
}

}  // namespace pictures
