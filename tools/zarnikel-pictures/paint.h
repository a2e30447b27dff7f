// Small drawing helpers shared by the pictures.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <numbers>
#include <random>

class QPainter;

namespace pictures {

inline constexpr double kPi = std::numbers::pi;

// std::mt19937 produces the same sequence everywhere, the standard
// distributions do not; converting by hand keeps the output byte-identical
// across compilers.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : engine_(seed) {}
    double uniform() { return engine_() / 4294967296.0; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Close enough to a unit normal for texture jitter.
    double normal() {
        double sum = 0.0;
        for (int i = 0; i < 4; ++i) sum += uniform();
        return (sum - 2.0) * 1.7320508;
    }

private:
    std::mt19937 engine_;
};

double clamp01(double v);
QColor mix(const QColor& a, const QColor& b, double t);
// Multiplies the RGB channels (f > 1 lightens), keeps alpha.
QColor scaled(const QColor& c, double f);
QColor withAlpha(const QColor& c, double alpha);

// Everything is drawn several times larger than the final picture and then
// averaged down: that gives the soft edges and fine detail of a photograph.
QImage makeCanvas(QSize finalSize, int supersample, const QColor& background);
QImage reduce(const QImage& canvas, QSize finalSize);

// Film grain: luminance noise of about `amount` levels plus a trace of colour
// noise. With spareWhite, white stays clean (product-photo backgrounds).
void addGrain(QImage& image, double amount, std::uint32_t seed, bool spareWhite = false);

// Three passes of a box blur, close to a Gaussian of the given radius.
void blur(QImage& image, int radius);

// A lit sphere: `light` points (in screen space) towards the light source.
void shadedSphere(QPainter& p, QPointF centre, double radius, const QColor& base, QPointF light,
                  double gloss);

// A soft elliptic shadow that fades out to its rim.
void softShadow(QPainter& p, const QRectF& ellipse, const QColor& colour);

// Draws `shape` with the painter's pen and brush, cut to `cut` by geometry
// rather than by a clip: SVG files made by Qt carry no clip paths, and many
// SVG viewers would honour none. Without `cut`, plainly drawPath.
void drawCut(QPainter& p, const QPainterPath& shape, const QPainterPath* cut);

// Fine streaks of wood grain. `surface` maps (across, along) in [0,1]^2 onto
// the picture, so the grain can follow a curved stave; the caller clips, or
// passes the shape to cut the streaks to.
void woodGrain(QPainter& p, const std::function<QPointF(double, double)>& surface,
               const QColor& dark, const QColor& light, Rng& rng, int lines, double width,
               double opacity, const QPainterPath* cut = nullptr);

bool savePng(const QImage& image, const QString& path);
bool saveJpeg(const QImage& image, const QString& path, int quality);

}  // namespace pictures
