/*
 * Supplies the painting steps that the pictures share: colour arithmetic, a supersampled canvas,
 * soft shapes, wood grain, film-like noise and the writing of files. A picture is painted on the
 * enlarged canvas from makeCanvas through a painter scaled by the same factor, then averaged down
 * by reduce, and only then given its grain, since averaging would smooth the noise away. Nothing
 * is kept between calls. The random state lives in the caller's Rng, or in one seeded inside
 * addGrain, so the order of the draws decides how a picture looks.
 */
#include "paint.h"

#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pictures {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

QColor mix(const QColor& a, const QColor& b, double t) {
    t = clamp01(t);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Each channel is clamped by itself, so a factor above 1 can shift the hue as well as brighten:
// (200, 100, 50) times 1.45 gives 255 for red, not 290, while green still rises to 145. Alpha is
// left alone.
QColor scaled(const QColor& c, double f) {
    return QColor::fromRgbF(float(clamp01(c.redF() * f)), float(clamp01(c.greenF() * f)),
                            float(clamp01(c.blueF() * f)), c.alphaF());
}

QColor withAlpha(const QColor& c, double alpha) {
    QColor out = c;
    out.setAlphaF(float(clamp01(alpha)));
    return out;
}

// RGB32 holds no transparency, so the background is always opaque. A 90 x 124 picture at factor 6
// gets a 540 x 744 canvas.
QImage makeCanvas(QSize finalSize, int supersample, const QColor& background) {
    QImage canvas(finalSize * supersample, QImage::Format_RGB32);
    canvas.fill(background);
    return canvas;
}

QImage reduce(const QImage& canvas, QSize finalSize) {
    // Qt's smooth scaling averages whole areas when shrinking, which is
    // exactly the supersampling filter we want.
    return canvas.convertToFormat(QImage::Format_RGB32)
        .scaled(finalSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void addGrain(QImage& image, double amount, std::uint32_t seed, bool spareWhite) {
    Rng rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        // Reading the line as QRgb requires an image with 32 bits per pixel.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            double strength = amount;
            if (spareWhite) {
                const double lum = (qRed(px) + qGreen(px) + qBlue(px)) / 765.0;
                // The eighth power confines the sparing to near-white pixels: pure white gets
                // strength 0 and stays exactly white, a brightness of 0.9 keeps about 57% of the
                // grain, and 0.5 keeps over 99%.
                strength *= 1.0 - std::pow(lum, 8.0);
            }
            // All three numbers are drawn even when the strength is 0, so a pixel's noise depends
            // on the seed and its position, not on the colours before it. Red and blue get a small
            // extra share each, which tints the grain slightly.
            const double n = rng.normal() * strength;
            const double cr = rng.normal() * strength * 0.3;
            const double cb = rng.normal() * strength * 0.3;
            auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            line[x] = qRgb(channel(qRed(px) + n + cr), channel(qGreen(px) + n),
                           channel(qBlue(px) + n + cb));
        }
    }
}

namespace {

// One horizontal and one vertical box pass over premultiplied ARGB.
void boxPass(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    // Each call smooths in one direction only: along rows if horizontal, along columns otherwise.
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    std::vector<QRgb> row(inner);
    for (int o = 0; o < outer; ++o) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(o))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[o];
        };
        // The results overwrite the image in place, so the window has to read from this untouched
        // copy.
        for (int i = 0; i < inner; ++i) row[i] = at(i);
        long sa = 0, sr = 0, sg = 0, sb = 0;
        auto add = [&](int i, int sign) {
            // Past either end the edge pixel is repeated, which keeps the divisor constant and the
            // borders from darkening.
            const QRgb px = row[std::clamp(i, 0, inner - 1)];
            sa += sign * qAlpha(px);
            sr += sign * qRed(px);
            sg += sign * qGreen(px);
            sb += sign * qBlue(px);
        };
        for (int i = -radius; i <= radius; ++i) add(i, 1);
        const int n = 2 * radius + 1;
        for (int i = 0; i < inner; ++i) {
            // The sums hold the window from i - radius to i + radius; after writing, it slides on
            // by one pixel, so the cost per pixel doesn't grow with the radius. With radius 1, the
            // values 0, 0, 90, 0, 0 become 0, 30, 30, 30, 0.
            at(i) = qRgba(int(sr / n), int(sg / n), int(sb / n), int(sa / n));
            add(i + radius + 1, 1);
            add(i - radius, -1);
        }
    }
}

}  // namespace

void blur(QImage& image, int radius) {
    if (radius <= 0) return;
    const QImage::Format original = image.format();
    // Premultiplied colours count by their alpha in the average, so transparent pixels don't bleed
    // their colour into the result.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int box = std::max(1, int(std::lround(radius / 1.7)));
    // Three box passes in a row come close to a Gaussian. Radius 5 gives a box radius of 3, so
    // colour spreads up to 9 pixels each way.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, box, true);
        boxPass(image, box, false);
    }
    image = image.convertToFormat(original);
}

void shadedSphere(QPainter& p, QPointF centre, double radius, const QColor& base, QPointF light,
                  double gloss) {
    p.save();
    p.setPen(Qt::NoPen);
    // Moving the focal point towards the light puts the brightest part of the
    // diffuse shading there and leaves a dark terminator on the far side.
    QRadialGradient body(centre, radius, centre + light * (radius * 0.45));
    body.setColorAt(0.0, scaled(base, 1.45));
    body.setColorAt(0.45, base);
    body.setColorAt(0.82, scaled(base, 0.62));
    body.setColorAt(1.0, scaled(base, 0.42));
    p.setBrush(body);
    p.drawEllipse(centre, radius, radius);

    if (gloss > 0.0) {
        // With a light vector of length 1 the highlight ends at 0.48 + 0.32 = 0.8 of the radius,
        // so it stays inside the sphere.
        const QPointF spot = centre + light * (radius * 0.48);
        const double r = radius * 0.32;
        QRadialGradient shine(spot, r);
        shine.setColorAt(0.0, QColor(255, 255, 255, int(255 * clamp01(gloss))));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(shine);
        p.drawEllipse(spot, r, r);
    }
    p.restore();
}

void softShadow(QPainter& p, const QRectF& ellipse, const QColor& colour) {
    p.save();
    p.translate(ellipse.center());
    // The gradient and circle are drawn at unit size and stretched, which makes the fade follow
    // the ellipse instead of staying circular.
    p.scale(ellipse.width() / 2.0, ellipse.height() / 2.0);
    QRadialGradient g(QPointF(0, 0), 1.0);
    g.setColorAt(0.0, colour);
    // withAlpha replaces the alpha instead of multiplying it, so the colour's own alpha has to be
    // factored in here.
    g.setColorAt(0.5, withAlpha(colour, colour.alphaF() * 0.6));
    g.setColorAt(1.0, withAlpha(colour, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.restore();
}

// Cuts the geometry itself and leaves the painter's clip alone. The pen line is turned into an
// outline first, because only an area can be intersected; fill comes before stroke, as in
// drawPath.
void drawCut(QPainter& p, const QPainterPath& shape, const QPainterPath* cut) {
    if (!cut) {
        p.drawPath(shape);
        return;
    }
    if (p.brush().style() != Qt::NoBrush) p.fillPath(shape.intersected(*cut), p.brush());
    if (p.pen().style() != Qt::NoPen)
        p.fillPath(QPainterPathStroker(p.pen()).createStroke(shape).intersected(*cut),
                   p.pen().brush());
}

void woodGrain(QPainter& p, const std::function<QPointF(double, double)>& surface,
               const QColor& dark, const QColor& light, Rng& rng, int lines, double width,
               double opacity, const QPainterPath* cut) {
    p.save();
    p.setBrush(Qt::NoBrush);
    constexpr int steps = 48;
    for (int i = 0; i < lines; ++i) {
        const double u0 = rng.uniform();
        const double wobble = rng.uniform(0.002, 0.012);
        const double freq = rng.uniform(3.0, 11.0);
        const double phase = rng.uniform(0.0, 6.283);
        const double v0 = rng.uniform(-0.3, 0.2);
        const double v1 = rng.uniform(0.8, 1.3);
        QPainterPath path;
        for (int s = 0; s <= steps; ++s) {
            // Clamping lets some lines start or end at the border and others inside the wood. With
            // v0 = -0.2 and v1 = 1.0, steps 0 to 8 all fall on v = 0 and yield the same point, as
            // u is computed from the clamped v.
            const double v = std::clamp(v0 + (v1 - v0) * s / steps, 0.0, 1.0);
            const double u = u0 + wobble * std::sin(freq * v + phase);
            const QPointF pt = surface(std::clamp(u, 0.0, 1.0), v);
            if (s == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        const bool isDark = rng.uniform() < 0.65;
        // These draws advance the caller's generator too, so adding or reordering one changes
        // every later line and whatever is drawn from it afterwards.
        QPen pen(withAlpha(isDark ? dark : light, opacity * rng.uniform(0.4, 1.0)));
        pen.setWidthF(width * rng.uniform(0.5, 1.6));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        drawCut(p, path, cut);
    }
    p.restore();
}

bool savePng(const QImage& image, const QString& path) {
    QImageWriter writer(path, "png");
    // RGB888 drops any alpha channel, so the file is always opaque.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

bool saveJpeg(const QImage& image, const QString& path, int quality) {
    QImageWriter writer(path, "jpg");
    writer.setQuality(quality);
    // Plain baseline files: the simplest decoders read them.
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace pictures
