// A hand raising a glass of red wine in a vaulted brick cellar lit by
// candles. The cellar is rendered per pixel (a barrel vault with transverse
// arches, seen down its length, lit by point lights) so the brickwork has
// true perspective; candles, glass and hand are painted over it.

#include "paint.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pictures {

namespace {

constexpr int kWidth = 398;
constexpr int kHeight = 270;
constexpr int kSuper = 2;

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double f) const { return {x * f, y * f, z * f}; }
    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
};

// Camera at the origin looking along +z, eye 1.6 m above the floor; metres.
struct Camera {
    double focal = 290.0;  // in final pixels
    double cx = 172.0, cy = 146.0;
    QPointF project(const Vec3& p) const {
        return {cx + focal * p.x / p.z, cy - focal * p.y / p.z};
    }
};

struct Cellar {
    double floorY = -1.6;
    double spring = -0.25;  // where the walls turn into the vault
    double halfWidth = 1.7;
    double ribStart = 1.2, ribEvery = 2.4, ribDepth = 0.5, ribInset = 0.15;
};

struct Candle {
    Vec3 flame;
    double power;
};

const std::array<Candle, 3> kCandles = {{
    {{-1.48, -0.12, 3.1}, 1.0},
    {{1.48, -0.12, 6.9}, 1.2},
    {{-1.48, -0.12, 12.0}, 1.3},
}};

enum class Surface { Floor, Wall, Vault, RibFace };

struct Hit {
    double z = std::numeric_limits<double>::infinity();
    Surface kind = Surface::Floor;
};

// Where a ray with direction (qx, qy, 1) leaves the tunnel's cross-section,
// made `shrink` metres narrower (the arches stand proud of the walls).
Hit leave(const Cellar& c, double qx, double qy, double shrink) {
    const double w = c.halfWidth - shrink;
    Hit hit;
    if (qy < 0) hit = {c.floorY / qy, Surface::Floor};
    if (std::abs(qx) > 1e-12) {
        const double z = w / std::abs(qx);
        if (z * qy <= c.spring && z < hit.z) hit = {z, Surface::Wall};
    }
    const double a = qx * qx + qy * qy;
    const double b = -2.0 * c.spring * qy;
    const double k = c.spring * c.spring - w * w;
    const double disc = b * b - 4 * a * k;
    if (a > 0 && disc >= 0) {
        const double z = (-b + std::sqrt(disc)) / (2 * a);
        if (z * qy > c.spring && z < hit.z) hit = {z, Surface::Vault};
    }
    return hit;
}

std::uint32_t hash(std::int64_t a, std::int64_t b, std::uint32_t salt) {
    std::uint64_t h =
        std::uint64_t(a) * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(b) + 0x632BE59BD9B4E019ull);
    h ^= salt * 0x94D049BB133111EBull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return std::uint32_t(h);
}

double hash01(std::int64_t a, std::int64_t b, std::uint32_t salt) {
    return hash(a, b, salt) / 4294967296.0;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
    Rgb operator*(double f) const { return {r * f, g * f, b * f}; }
    Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
};

Rgb brickColour(std::uint32_t id) {
    static const Rgb palette[] = {
        {0.46, 0.19, 0.11}, {0.55, 0.27, 0.15}, {0.40, 0.17, 0.10},
        {0.60, 0.33, 0.19}, {0.33, 0.15, 0.10}, {0.52, 0.23, 0.13},
    };
    const Rgb base = palette[id % 6];
    const double v = 0.85 + 0.3 * ((id >> 8) % 256) / 255.0;
    return base * v;
}

// Running-bond brickwork on a surface with coordinates `along` (bricks'
// length) and `up` (courses). Returns the albedo.
Rgb bricks(double along, double up, double course, double length, std::uint32_t salt) {
    const double mortar = 0.012;
    const double rowF = up / course;
    const std::int64_t row = std::int64_t(std::floor(rowF));
    const double shifted = along / length + ((row & 1) ? 0.5 : 0.0);
    const std::int64_t col = std::int64_t(std::floor(shifted));
    const double du = std::min(rowF - row, 1.0 - (rowF - row)) * course;
    const double dv = std::min(shifted - col, 1.0 - (shifted - col)) * length;
    const double edge = std::min(du, dv);
    // Fine speckle on both brick and mortar.
    const double grain =
        0.82 + 0.3 * hash01(std::int64_t(along * 220), std::int64_t(up * 220), salt + 7);
    if (edge < mortar) {
        const double m = 0.9 + 0.2 * hash01(row, col, salt + 3);
        return Rgb{0.34, 0.29, 0.23} * (m * grain);
    }
    // Brick faces are slightly rounded: darker just inside the joints.
    const double round = std::min(1.0, 0.72 + (edge - mortar) / 0.02 * 0.28);
    return brickColour(hash(row, col, salt)) * (grain * round);
}

Rgb flagstones(double x, double z) {
    const double sx = x / 0.55 + 0.31, sz = z / 0.42;
    const std::int64_t ix = std::int64_t(std::floor(sx)), iz = std::int64_t(std::floor(sz));
    const double e = std::min({sx - ix, 1 - (sx - ix), (sz - iz) * 0.75, (1 - (sz - iz)) * 0.75});
    const double grain = 0.8 + 0.35 * hash01(std::int64_t(x * 180), std::int64_t(z * 180), 91);
    if (e < 0.025) return Rgb{0.10, 0.085, 0.07} * grain;
    const double tone = 0.75 + 0.5 * hash01(ix, iz, 5);
    return Rgb{0.27, 0.22, 0.18} * (tone * grain);
}

// Radiance of the cellar along the ray (qx, qy, 1).
Rgb shadeRay(const Cellar& c, double qx, double qy) {
    const Hit full = leave(c, qx, qy, 0.0);
    const Hit inner = leave(c, qx, qy, c.ribInset);

    Hit hit = full;
    double shrink = 0.0;
    bool onRib = false;
    if (inner.kind != Surface::Floor) {
        // Inside an arch when the narrower outline is left within its depth.
        const double k = std::floor((inner.z - c.ribStart) / c.ribEvery);
        const double zr = c.ribStart + k * c.ribEvery;
        if (k >= 0 && inner.z - zr < c.ribDepth) {
            hit = inner;
            shrink = c.ribInset;
            onRib = true;
        } else {
            // Or the ray meets the front face of the next arch first.
            const double next = std::max(c.ribStart, c.ribStart + (k + 1) * c.ribEvery);
            if (next > inner.z && next < full.z) {
                hit = {next, Surface::RibFace};
                onRib = true;
            }
        }
    }

    const Vec3 p{hit.z * qx, hit.z * qy, hit.z};
    const double w = c.halfWidth - shrink;
    Vec3 n;
    Rgb albedo;
    double soot = 1.0;
    switch (hit.kind) {
        case Surface::Floor:
            n = {0, 1, 0};
            albedo = flagstones(p.x, p.z);
            break;
        case Surface::Wall: {
            n = {p.x > 0 ? -1.0 : 1.0, 0, 0};
            const double up = p.y - c.floorY;
            // On an arch the bricks lie across the tunnel, elsewhere along it.
            albedo =
                onRib ? bricks(up, p.z * 2.2, 0.085, 0.24, 11) : bricks(p.z, up, 0.085, 0.25, 3);
            break;
        }
        case Surface::Vault: {
            const double dx = p.x, dy = p.y - c.spring;
            const double len = std::sqrt(dx * dx + dy * dy);
            n = {-dx / len, -dy / len, 0};
            const double angle = std::atan2(dy, std::abs(dx));
            const double arc = (c.spring - c.floorY) + w * angle;
            // The arches are built of radial bricks, the vault of courses along
            // the tunnel.
            albedo =
                onRib ? bricks(arc, p.z * 2.2, 0.085, 0.24, 11) : bricks(p.z, arc, 0.085, 0.25, 3);
            // Centuries of candles have blackened the crown.
            soot = 1.0 - 0.45 * std::pow(angle / (kPi / 2), 3.0);
            break;
        }
        case Surface::RibFace: {
            n = {0, 0, -1};
            // Voussoirs radiate from the centre of the vault; below the spring
            // the arch continues as a straight pier.
            const double dy = p.y - c.spring;
            double around;
            if (dy > 0)
                around = std::atan2(dy, p.x) * c.halfWidth;
            else
                around = p.x > 0 ? -dy : kPi * c.halfWidth - dy;
            const double outward = std::hypot(p.x, std::max(dy, 0.0));
            albedo = bricks(outward * 3.0, around, 0.085, 0.24, 17);
            break;
        }
    }

    // Candle light: warm, falling off with distance, a little wrapped so the
    // shading stays soft.
    Rgb light{0.02, 0.012, 0.008};
    for (const Candle& cd : kCandles) {
        const Vec3 l = cd.flame - p;
        const double d2 = l.dot(l);
        const double ndl = std::max(0.0, (n.dot(l) / std::sqrt(d2) + 0.15) / 1.15);
        light = light + Rgb{1.0, 0.62, 0.30} * (cd.power * ndl / (d2 + 0.05));
    }
    return albedo * light * soot;
}

QImage renderCellar(const Camera& cam, const Cellar& cellar) {
    QImage img(kWidth * kSuper, kHeight * kSuper, QImage::Format_RGB32);
    const double exposure = 2.0;
    for (int py = 0; py < img.height(); ++py) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(py));
        for (int px = 0; px < img.width(); ++px) {
            Rgb sum;
            // 2 x 2 rays per pixel keep the distant brickwork from shimmering.
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    const double fx = (px + 0.25 + 0.5 * sx) / kSuper;
                    const double fy = (py + 0.25 + 0.5 * sy) / kSuper;
                    sum = sum +
                          shadeRay(cellar, (fx - cam.cx) / cam.focal, -(fy - cam.cy) / cam.focal);
                }
            }
            sum = sum * 0.25;
            auto tone = [exposure](double v) {
                const double mapped = 1.0 - std::exp(-v * exposure);
                return std::clamp(int(std::lround(255.0 * std::pow(mapped, 1.0 / 2.2))), 0, 255);
            };
            line[px] = qRgb(tone(sum.r), tone(sum.g), tone(sum.b));
        }
    }
    return img;
}

void drawCandle(QPainter& p, const Camera& cam, const Candle& cd) {
    const QPointF f = cam.project(cd.flame);
    const double scale = cam.focal / cd.flame.z;  // pixels per metre there
    const double r = 0.045 * scale;
    const double h = 0.16 * scale;
    const double topY = f.y() + 0.05 * scale;

    // Iron bracket from the wall and the dish the candle stands in.
    const Vec3 wallPoint{cd.flame.x > 0 ? 1.7 : -1.7, cd.flame.y - 0.23, cd.flame.z};
    const Vec3 dish{cd.flame.x, cd.flame.y - 0.22, cd.flame.z};
    QPen iron(QColor(20, 14, 10));
    iron.setWidthF(std::max(0.8, 0.02 * scale));
    p.setPen(iron);
    p.drawLine(cam.project(wallPoint), cam.project(dish));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 20, 14));
    p.drawEllipse(QPointF(f.x(), topY + h), r * 1.7, r * 0.45);

    // Wax, lit from its own flame at the top.
    QLinearGradient wax(QPointF(f.x(), topY), QPointF(f.x(), topY + h));
    wax.setColorAt(0.0, QColor(255, 236, 190));
    wax.setColorAt(0.3, QColor(230, 180, 120));
    wax.setColorAt(1.0, QColor(110, 70, 40));
    p.setBrush(wax);
    p.drawRect(QRectF(f.x() - r, topY, 2 * r, h));
    p.setBrush(QColor(255, 245, 215));
    p.drawEllipse(QPointF(f.x(), topY), r, r * 0.3);

    // Glow around the flame, added to what is there.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const double glow = 0.7 * scale * std::sqrt(cd.power);
    QRadialGradient halo(f, glow);
    halo.setColorAt(0.0, QColor(255, 190, 110, 150));
    halo.setColorAt(0.15, QColor(255, 150, 70, 70));
    halo.setColorAt(0.5, QColor(200, 90, 30, 18));
    halo.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(halo);
    p.drawEllipse(f, glow, glow);
    p.restore();

    // The flame: a teardrop, white at the core, orange at the rim.
    const double fh = 0.085 * scale;
    const double fw = 0.022 * scale;
    const QPointF base(f.x(), topY - 0.004 * scale);
    QPainterPath flame;
    flame.moveTo(base.x(), base.y() - fh);
    flame.cubicTo(base.x() + fw * 0.6, base.y() - fh * 0.55, base.x() + fw * 1.3,
                  base.y() - fh * 0.1, base.x(), base.y());
    flame.cubicTo(base.x() - fw * 1.3, base.y() - fh * 0.1, base.x() - fw * 0.6,
                  base.y() - fh * 0.55, base.x(), base.y() - fh);
    QRadialGradient core(QPointF(base.x(), base.y() - fh * 0.3), fh * 0.75);
    core.setColorAt(0.0, QColor(255, 255, 245));
    core.setColorAt(0.45, QColor(255, 236, 150));
    core.setColorAt(1.0, QColor(255, 140, 40));
    p.setBrush(core);
    p.drawPath(flame);
    p.setPen(QPen(QColor(30, 20, 10), std::max(0.5, 0.006 * scale)));
    p.drawLine(QPointF(base.x(), base.y()), QPointF(base.x(), base.y() - fh * 0.2));
    p.setPen(Qt::NoPen);
}

// The glass in its own frame: origin at the centre of the rim, y down the stem.
QPainterPath bowlPath() {
    QPainterPath bowl;
    bowl.moveTo(-25, 0);
    bowl.cubicTo(-31, 18, -36, 48, -27, 70);
    bowl.cubicTo(-21, 83, -9, 88, 0, 88);
    bowl.cubicTo(9, 88, 21, 83, 27, 70);
    bowl.cubicTo(36, 48, 31, 18, 25, 0);
    bowl.closeSubpath();
    return bowl;
}

void drawGlassAndHand(QPainter& p) {
    // Raised and tipped towards the viewer's left, as in a toast.
    QTransform glass;
    glass.translate(300, 62);
    glass.rotate(-13);
    const QPainterPath bowl = glass.map(bowlPath());
    const QRectF box = bowl.boundingRect();

    // Foot and stem.
    p.save();
    p.setTransform(glass, true);
    p.setPen(Qt::NoPen);
    QLinearGradient stem(QPointF(-3, 0), QPointF(3, 0));
    stem.setColorAt(0.0, QColor(255, 240, 220, 150));
    stem.setColorAt(0.4, QColor(255, 255, 255, 30));
    stem.setColorAt(1.0, QColor(255, 230, 200, 90));
    p.setBrush(stem);
    p.drawRect(QRectF(-2.6, 86, 5.2, 68));
    QRadialGradient foot(QPointF(-6, 154), 30);
    foot.setColorAt(0.0, QColor(255, 245, 225, 120));
    foot.setColorAt(1.0, QColor(255, 230, 200, 30));
    p.setBrush(foot);
    p.drawEllipse(QPointF(0, 154), 26, 4.5);
    p.setPen(QPen(QColor(255, 235, 205, 150), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 154), 26, 4.5);
    p.restore();

    // The bowl: a faint film of glass.
    QLinearGradient film(box.topLeft(), box.topRight());
    film.setColorAt(0.0, QColor(255, 235, 210, 45));
    film.setColorAt(0.5, QColor(255, 255, 255, 8));
    film.setColorAt(1.0, QColor(255, 225, 190, 35));
    p.setPen(Qt::NoPen);
    p.setBrush(film);
    p.drawPath(bowl);

    // Wine: its surface stays level while the glass tips.
    const double level = box.top() + box.height() * 0.5;
    QPainterPath below;
    below.addRect(QRectF(box.left() - 5, level, box.width() + 10, box.height()));
    const QPainterPath wine = bowl.intersected(below);
    const QRectF wb = wine.boundingRect();
    QLinearGradient body(QPointF(0, level), QPointF(0, wb.bottom()));
    body.setColorAt(0.0, QColor(100, 6, 20));
    body.setColorAt(0.5, QColor(58, 2, 11));
    body.setColorAt(1.0, QColor(28, 0, 6));
    p.setBrush(body);
    p.drawPath(wine);
    // Candle light shining through the wine.
    p.save();
    p.setClipPath(wine);
    QRadialGradient glowIn(QPointF(wb.left() + wb.width() * 0.3, wb.bottom() - wb.height() * 0.3),
                           wb.width() * 0.45);
    glowIn.setColorAt(0.0, QColor(200, 30, 48, 170));
    glowIn.setColorAt(1.0, QColor(215, 40, 55, 0));
    p.setBrush(glowIn);
    p.drawRect(wb);
    QPen rimDark(QColor(30, 0, 5, 170), 3.0);
    p.setPen(rimDark);
    p.setBrush(Qt::NoBrush);
    p.drawPath(wine);
    p.restore();

    // The surface, seen almost edge-on, catches the light.
    double left = wb.right(), right = wb.left();
    for (double x = wb.left(); x <= wb.right(); x += 0.25) {
        if (bowl.contains(QPointF(x, level + 0.3))) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    p.setPen(QPen(QColor(230, 120, 120, 160), 0.8));
    p.setBrush(QColor(150, 30, 40, 200));
    p.drawEllipse(QPointF((left + right) / 2, level), (right - left) / 2, 2.4);

    // Highlights on the glass.
    p.save();
    p.setTransform(glass, true);
    p.setPen(QPen(QColor(255, 240, 220, 110), 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bowlPath());
    p.drawEllipse(QPointF(0, 0), 25, 3.2);
    QPainterPath streak;
    streak.moveTo(-24, 10);
    streak.cubicTo(-28, 28, -29, 46, -24, 62);
    streak.cubicTo(-25, 46, -23, 28, -19, 12);
    streak.closeSubpath();
    QLinearGradient shine(QPointF(0, 8), QPointF(0, 64));
    shine.setColorAt(0.0, QColor(255, 255, 255, 210));
    shine.setColorAt(1.0, QColor(255, 255, 255, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawPath(streak);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(QPointF(21, 22), 1.6, 6);
    // Reflections of the candles.
    p.setBrush(QColor(255, 230, 170, 230));
    p.drawEllipse(QPointF(-14, 20), 1.3, 2.0);
    p.drawEllipse(QPointF(15, 34), 1.0, 1.5);
    p.restore();

    // The hand, gripping the stem from the right. The candles are on the
    // left, so the skin is lit there and falls into shadow to the right.
    p.save();
    p.setTransform(glass, true);
    const QColor lit(214, 142, 102), shade(92, 50, 34);
    auto skin = [&](const QRectF& r, double lift) {
        QLinearGradient g(r.topLeft(), QPointF(r.right(), r.top() + r.height() * 0.6));
        g.setColorAt(0.0, scaled(lit, 1.0 + lift));
        g.setColorAt(0.5, mix(lit, shade, 0.55));
        g.setColorAt(1.0, shade);
        return g;
    };
    p.setPen(Qt::NoPen);

    // Forearm, in a dark sleeve, running off the bottom right.
    QPainterPath arm;
    arm.moveTo(18, 130);
    arm.cubicTo(36, 124, 54, 132, 62, 152);
    arm.lineTo(100, 270);
    arm.lineTo(20, 280);
    arm.closeSubpath();
    p.setBrush(skin(QRectF(15, 125, 60, 60), -0.1));
    p.drawPath(arm);
    QPainterPath sleeve;
    sleeve.moveTo(14, 176);
    sleeve.cubicTo(34, 166, 58, 164, 76, 172);
    sleeve.lineTo(118, 290);
    sleeve.lineTo(6, 300);
    sleeve.closeSubpath();
    QLinearGradient cloth(QPointF(10, 170), QPointF(80, 210));
    cloth.setColorAt(0.0, QColor(74, 36, 28));
    cloth.setColorAt(0.4, QColor(40, 20, 16));
    cloth.setColorAt(1.0, QColor(14, 8, 7));
    p.setBrush(cloth);
    p.drawPath(sleeve);
    // Folds in the cuff.
    p.setPen(QPen(QColor(0, 0, 0, 90), 2.0));
    p.drawLine(QPointF(30, 182), QPointF(38, 230));
    p.drawLine(QPointF(52, 178), QPointF(66, 222));
    p.setPen(QPen(QColor(150, 80, 55, 110), 1.4));
    p.drawLine(QPointF(16, 176), QPointF(74, 171));
    p.setPen(Qt::NoPen);

    // Back of the hand.
    QPainterPath back;
    back.moveTo(8, 104);
    back.cubicTo(26, 94, 46, 102, 53, 122);
    back.cubicTo(58, 140, 56, 160, 50, 172);
    back.lineTo(18, 176);
    back.cubicTo(10, 156, 6, 130, 8, 104);
    back.closeSubpath();
    p.setBrush(skin(QRectF(5, 96, 52, 78), 0.0));
    p.drawPath(back);
    // Tendons and knuckles show as soft ridges.
    for (int i = 0; i < 3; ++i) {
        QLinearGradient ridge(QPointF(30 + i * 6, 115), QPointF(36 + i * 6, 160));
        ridge.setColorAt(0.0, QColor(255, 200, 160, 40));
        ridge.setColorAt(1.0, QColor(255, 200, 160, 0));
        p.setBrush(ridge);
        p.drawEllipse(QPointF(31 + i * 6.5, 132 + i * 2), 2.0, 16.0);
    }

    // Curled fingers round the stem, one above the other.
    const double fingerTop[] = {104, 117, 130, 142.5};
    const double fingerH[] = {13.5, 13.5, 12.5, 11};
    const double fingerLeft[] = {-8, -9.5, -8.5, -6};
    for (int i = 3; i >= 0; --i) {
        const QRectF r(fingerLeft[i], fingerTop[i], 36 - i * 2.5, fingerH[i]);
        QPainterPath finger;
        finger.addRoundedRect(r, fingerH[i] / 2, fingerH[i] / 2);
        p.setBrush(skin(r, 0.12));
        p.drawPath(finger);
        // Round in cross-section: lighter on top, darker underneath.
        QLinearGradient roundness(QPointF(0, r.top()), QPointF(0, r.bottom()));
        roundness.setColorAt(0.0, QColor(255, 220, 190, 45));
        roundness.setColorAt(0.45, QColor(255, 220, 190, 0));
        roundness.setColorAt(0.8, QColor(40, 15, 10, 40));
        roundness.setColorAt(1.0, QColor(40, 15, 10, 120));
        p.setBrush(roundness);
        p.drawPath(finger);
        // Knuckle catching the candle light.
        QRadialGradient knuckle(QPointF(r.left() + 6, r.top() + 4), 6);
        knuckle.setColorAt(0.0, QColor(255, 210, 170, 90));
        knuckle.setColorAt(1.0, QColor(255, 210, 170, 0));
        p.setBrush(knuckle);
        p.drawEllipse(QPointF(r.left() + 6, r.top() + 4), 6, 5);
    }
    // Thumb along the front of the stem.
    QPainterPath thumb;
    thumb.moveTo(24, 114);
    thumb.cubicTo(16, 101, 7, 93, 0, 92);
    thumb.cubicTo(-6, 91, -7, 99, -2, 103);
    thumb.cubicTo(4, 108, 10, 116, 14, 122);
    thumb.closeSubpath();
    p.setBrush(skin(QRectF(-6, 90, 30, 30), 0.15));
    p.drawPath(thumb);
    p.setBrush(QColor(235, 180, 150, 120));  // thumbnail
    p.drawEllipse(QPointF(-1.5, 95.5), 3.0, 2.2);
    p.setPen(QPen(QColor(50, 22, 14, 110), 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(thumb);
    p.restore();
}

}  // namespace

QImage drawWine() {
    const Camera cam;
    const Cellar cellar;
    QImage canvas = renderCellar(cam, cellar);
    // A touch of softness: the background is behind the focal plane.
    blur(canvas, 2);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kSuper, kSuper);
        // Far candles first so nearer glows lie over them.
        for (auto it = kCandles.rbegin(); it != kCandles.rend(); ++it) drawCandle(p, cam, *it);
        drawGlassAndHand(p);

        // Darker corners, as through a real lens.
        QRadialGradient vignette(QPointF(kWidth / 2.0, kHeight / 2.0), kWidth * 0.65);
        vignette.setColorAt(0.0, QColor(0, 0, 0, 0));
        vignette.setColorAt(0.6, QColor(0, 0, 0, 30));
        vignette.setColorAt(1.0, QColor(0, 0, 0, 170));
        p.fillRect(QRectF(0, 0, kWidth, kHeight), vignette);
    }
    QImage out = reduce(canvas, QSize(kWidth, kHeight));
    addGrain(out, 3.0, 8080);
    return out;
}

}  // namespace pictures
