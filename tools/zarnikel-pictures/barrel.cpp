// A wine barrel with a brass tap, lying on two X-shaped trestles, photographed
// on white. The barrel is seen three-quarters from the front: its head (with
// the tap) faces the viewer on the left, its body runs off to the right.

#include "paint.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

// Picture coordinates are the final pixels (90 x 124); y grows downwards.
// World directions: X right, Y up, Z towards the viewer.
struct Barrel {
    double theta = 52.0 * kPi / 180.0;  // between the barrel's axis and the line of sight
    double sinT = std::sin(theta);
    double cosT = std::cos(theta);
    QPointF head{20.5, 45.0};  // centre of the front head
    double bilge = 25.0;       // radius at the belly
    double length = 63.0;
    double headRatio = 0.80;  // head radius / bilge radius
    double floorY = 112.0;

    QPointF centre(double t) const { return {head.x() + t * length * sinT, head.y()}; }
    double radius(double t) const {
        const double s = 2.0 * t - 1.0;
        return bilge * (1.0 - (1.0 - headRatio) * s * s);
    }
    // t along the axis (0 = front head), phi around it (0 = facing right/front).
    QPointF surface(double t, double phi) const {
        const QPointF c = centre(t);
        const double r = radius(t);
        return {c.x() + r * std::cos(phi) * cosT, c.y() - r * std::sin(phi)};
    }
    // A point in the plane across the axis at t: `side` along the horizontal
    // in that plane, y in picture coordinates.
    QPointF across(double t, double side, double y) const {
        return {centre(t).x() + side * cosT, y};
    }
};

// Light from the upper left front.
constexpr double kLx = -0.25, kLy = 0.70, kLz = 0.65;

double lambert(double nx, double ny, double nz) {
    const double len = std::sqrt(kLx * kLx + kLy * kLy + kLz * kLz);
    return std::max(0.0, (nx * kLx + ny * kLy + nz * kLz) / len);
}

double glint(double nx, double ny, double nz, double power) {
    const double len = std::sqrt(kLx * kLx + kLy * kLy + kLz * kLz);
    double hx = kLx / len, hy = kLy / len, hz = kLz / len + 1.0;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    return std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), power);
}

const QColor kOak(184, 124, 68);
const QColor kHeadWood(196, 142, 86);
const QColor kIron(62, 58, 56);
const QColor kStandWood(128, 78, 42);
const QColor kBrass(206, 160, 66);

// Colour of the round side at height s = sin(phi) on the part facing us.
QColor sideColour(const Barrel& b, const QColor& base, double s, double gloss, double power) {
    const double c = std::sqrt(std::max(0.0, 1.0 - s * s));
    // Normal = c * u + s * up, with u = (cosT, 0, sinT).
    const double nx = c * b.cosT, ny = s, nz = c * b.sinT;
    const QColor lit = scaled(base, 0.32 + 0.85 * lambert(nx, ny, nz));
    return mix(lit, QColor(255, 248, 230), gloss * glint(nx, ny, nz, power));
}

QLinearGradient sliceGradient(const Barrel& b, double t, const QColor& base, double gloss,
                              double power) {
    const QPointF c = b.centre(t);
    const double r = b.radius(t);
    QLinearGradient g(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    for (int i = 0; i <= 16; ++i) {
        const double s = 1.0 - 2.0 * i / 16.0;
        g.setColorAt(i / 16.0, sideColour(b, base, s, gloss, power));
    }
    return g;
}

QPainterPath sliceEllipse(const Barrel& b, double t, double shrink = 0.0) {
    const double r = b.radius(t) - shrink;
    QPainterPath path;
    path.addEllipse(b.centre(t), r * b.cosT, r);
    return path;
}

// The outline of the whole body: the union of its cross-sections.
QPainterPath bodyOutline(const Barrel& b) {
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (int i = 0; i <= 40; ++i) outline = outline.united(sliceEllipse(b, i / 40.0));
    return outline.simplified();
}

// The visible (front-facing) half of the ring at t as a band of width dt.
QPainterPath ringBand(const Barrel& b, double t, double dt) {
    QPainterPath band;
    constexpr int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const QPointF pt = b.surface(t, kPi / 2 - kPi * i / steps);
        i == 0 ? band.moveTo(pt) : band.lineTo(pt);
    }
    for (int i = steps; i >= 0; --i) band.lineTo(b.surface(t + dt, kPi / 2 - kPi * i / steps));
    band.closeSubpath();
    return band;
}

// One board of a trestle, from `from` to `to` in the trestle's plane, with
// its edge showing behind it (the board has thickness along the axis).
void drawBoard(QPainter& p, const Barrel& b, double t, QPointF from, QPointF to, double width,
               double thickness) {
    const QPointF a = b.across(t, from.x(), from.y());
    const QPointF z = b.across(t, to.x(), to.y());
    const QPointF dir = (z - a) / std::hypot(z.x() - a.x(), z.y() - a.y());
    const QPointF normal(-dir.y() * width / 2, dir.x() * width / 2);
    const QPointF depth(thickness * b.sinT, 0.0);

    QPolygonF front{a + normal, z + normal, z - normal, a - normal};
    QPolygonF back = front.translated(depth);

    p.setPen(Qt::NoPen);
    p.setBrush(scaled(kStandWood, 0.45));
    p.drawPolygon(back);
    // The faces between front and back: edges 0 and 2 are the long sides
    // (at +normal and -normal); the one facing up catches the light.
    for (int i = 0; i < 4; ++i) {
        QPolygonF side{front[i], front[(i + 1) % 4], back[(i + 1) % 4], back[i]};
        const bool facingUp = (i == 0 && normal.y() < 0) || (i == 2 && normal.y() > 0);
        p.setBrush(scaled(kStandWood, facingUp ? 0.95 : 0.5));
        p.drawPolygon(side);
    }
    // The front face faces the viewer and the left, like the barrel's head.
    const double lit = lambert(-b.sinT, 0.0, b.cosT);
    QLinearGradient face(a, z);
    face.setColorAt(0.0, scaled(kStandWood, 0.55 + 0.7 * lit));
    face.setColorAt(1.0, scaled(kStandWood, 0.45 + 0.6 * lit));
    p.setBrush(face);
    p.drawPolygon(front);
}

struct Trestle {
    double t;
    double cross;  // y of the crossing
    double arm;    // how far the arms reach sideways
    double foot;   // how far the feet stand apart (each side)
};

Trestle trestleAt(const Barrel& b, double t) {
    // The arms cross at right angles and touch the barrel.
    const double r = b.radius(t);
    return {t, b.head.y() + r * std::sqrt(2.0), r * 1.12, (b.floorY - b.head.y()) * 0.62};
}

// Board A runs from the upper right (in front of the barrel) to the lower
// left; board B from the upper left (behind it) to the lower right.
void drawBoardA(QPainter& p, const Barrel& b, const Trestle& tr) {
    drawBoard(p, b, tr.t, QPointF(tr.arm, tr.cross - tr.arm), QPointF(-tr.foot, b.floorY), 5.0,
              3.5);
}

void drawBoardB(QPainter& p, const Barrel& b, const Trestle& tr) {
    drawBoard(p, b, tr.t, QPointF(-tr.arm, tr.cross - tr.arm), QPointF(tr.foot, b.floorY), 5.0,
              3.5);
}

void drawStretcher(QPainter& p, const Barrel& b, const Trestle& front, const Trestle& back) {
    const QPointF a = b.across(front.t, 0.0, front.cross + 3.0);
    const QPointF z = b.across(back.t, 0.0, back.cross + 3.0);
    QPolygonF board{a + QPointF(0, -2.2), z + QPointF(0, -2.2), z + QPointF(0, 2.2),
                    a + QPointF(0, 2.2)};
    QLinearGradient g(a + QPointF(0, -2.2), a + QPointF(0, 2.2));
    g.setColorAt(0.0, scaled(kStandWood, 0.95));
    g.setColorAt(0.35, scaled(kStandWood, 0.75));
    g.setColorAt(1.0, scaled(kStandWood, 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPolygon(board);
}

void drawBody(QPainter& p, const Barrel& b, Rng& rng) {
    // Cross-sections from the back to the front; each one leaves only its
    // front-facing rim visible, which together make the round side.
    p.setPen(Qt::NoPen);
    constexpr int slices = 360;
    for (int i = slices; i >= 0; --i) {
        const double t = double(i) / slices;
        p.setBrush(sliceGradient(b, t, kOak, 0.3, 5.0));  // a broad sheen of oiled wood
        p.drawPath(sliceEllipse(b, t));
    }

    const QPainterPath outline = bodyOutline(b);
    p.save();
    p.setClipPath(outline);
    auto onSide = [&b](double u, double v) { return b.surface(v, kPi / 2 - kPi * u); };
    // No two staves are quite the same shade.
    constexpr int staves = 26;
    p.setPen(Qt::NoPen);
    for (int k = 0; k < staves; ++k) {
        const double phi0 = -kPi / 2 + (k + 0.5) * 2 * kPi / staves;
        const double phi1 = phi0 + 2 * kPi / staves;
        QPainterPath strip;
        for (int i = 0; i <= 30; ++i)
            i == 0 ? strip.moveTo(b.surface(0.0, phi0)) : strip.lineTo(b.surface(i / 30.0, phi0));
        for (int i = 30; i >= 0; --i) strip.lineTo(b.surface(i / 30.0, phi1));
        strip.closeSubpath();
        const double tone = rng.uniform(-1.0, 1.0);
        p.setBrush(tone < 0 ? QColor(40, 20, 5, int(-tone * 45))
                            : QColor(255, 230, 190, int(tone * 30)));
        p.drawPath(strip);
    }
    woodGrain(p, onSide, QColor(70, 40, 15), QColor(235, 190, 140), rng, 110, 0.28, 0.4);

    // Joints between the staves.
    for (int k = 0; k < staves; ++k) {
        const double phi = -kPi / 2 + (k + 0.5) * 2 * kPi / staves;
        if (std::cos(phi) <= 0.02) continue;
        QPainterPath joint;
        for (int i = 0; i <= 40; ++i) {
            const QPointF pt = b.surface(i / 40.0, phi);
            i == 0 ? joint.moveTo(pt) : joint.lineTo(pt);
        }
        QPen pen(QColor(60, 32, 12, 80));
        pen.setWidthF(0.3);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(joint);
    }

    // Iron hoops; each darkens the wood next to it a little.
    p.setPen(Qt::NoPen);
    for (double t : {0.045, 0.16, 0.33, 0.67, 0.84, 0.955}) {
        const double dt = 2.3 / b.length;
        p.setBrush(QColor(40, 20, 5, 60));
        p.drawPath(ringBand(b, t + dt * 0.6, dt));
        p.setBrush(sliceGradient(b, t, kIron, 0.9, 10.0));
        p.drawPath(ringBand(b, t, dt));
    }

    // The bung on top of the belly.
    const QPointF bung = b.surface(0.5, 1.25);
    p.setBrush(QColor(50, 28, 12));
    p.drawEllipse(bung, 1.5 * b.sinT + 0.6, 0.8);
    p.setBrush(QColor(150, 100, 55));
    p.drawEllipse(bung + QPointF(-0.2, -0.15), 1.1 * b.sinT + 0.4, 0.55);
    p.restore();
}

void drawHead(QPainter& p, const Barrel& b, Rng& rng) {
    const double headLit = lambert(-b.sinT, 0.0, b.cosT);
    const QPointF c = b.centre(0.0);
    const double r = b.radius(0.0);

    // The stave ends round the head.
    p.setPen(Qt::NoPen);
    QLinearGradient ring(c + QPointF(-r * b.cosT, -r), c + QPointF(r * b.cosT, r));
    ring.setColorAt(0.0, scaled(kHeadWood, 0.75 + 0.55 * headLit));
    ring.setColorAt(1.0, scaled(kHeadWood, 0.45 + 0.45 * headLit));
    p.setBrush(ring);
    p.drawEllipse(c, r * b.cosT, r);

    // The head itself, set back a little inside them.
    const double inset = 1.9;
    const QPointF hc = c + QPointF(1.6 * b.sinT, 0.0);
    QPainterPath head;
    head.addEllipse(hc, (r - inset) * b.cosT, r - inset);
    QLinearGradient face(hc + QPointF(-r * b.cosT, -r), hc + QPointF(r * b.cosT, r));
    face.setColorAt(0.0, scaled(kHeadWood, 0.65 + 0.6 * headLit));
    face.setColorAt(1.0, scaled(kHeadWood, 0.42 + 0.5 * headLit));
    p.setBrush(face);
    p.drawPath(head);

    p.save();
    p.setClipPath(head);
    const double hw = (r - inset) * b.cosT;
    woodGrain(
        p,
        [&](double u, double v) {
            return QPointF(hc.x() - hw + 2 * hw * u, hc.y() - r + 2 * r * v);
        },
        QColor(90, 55, 25), QColor(240, 200, 150), rng, 45, 0.25, 0.4);
    QPen joint(QColor(70, 40, 18, 140));
    joint.setWidthF(0.4);
    p.setPen(joint);
    for (double side : {-0.62, -0.22, 0.2, 0.6}) {
        const double x = hc.x() + side * hw;
        p.drawLine(QPointF(x, hc.y() - r), QPointF(x, hc.y() + r));
    }
    // The rim of stave ends throws a shadow onto the upper left of the head.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 20, 5, 110));
    p.drawPath(head.subtracted(head.translated(0.9, 1.4)));
    p.restore();
}

void drawTap(QPainter& p, const Barrel& b) {
    const QPointF c = b.centre(0.0) + QPointF(1.6 * b.sinT, 0.0);
    const QPointF root = c + QPointF(0.0, b.radius(0.0) * 0.5);
    const double len = 12.0 * b.sinT;
    const double rad = 2.2;
    const QPointF tip = root - QPointF(len, 0.0);
    // A thin dark edge keeps the brass apart from the similar-coloured head.
    QPen edge(QColor(70, 45, 10, 150));
    edge.setWidthF(0.3);

    auto brassAcross = [](QPointF from, QPointF to) {
        QLinearGradient g(from, to);
        g.setColorAt(0.0, scaled(kBrass, 0.75));
        g.setColorAt(0.28, QColor(255, 242, 190));
        g.setColorAt(0.5, kBrass);
        g.setColorAt(1.0, scaled(kBrass, 0.38));
        return g;
    };

    // Shadow on the head below the tap.
    softShadow(p, QRectF(root.x() - 7.0, root.y() - 0.5, 10.0, 9.0), QColor(30, 15, 0, 140));

    // Flange against the head.
    p.setPen(edge);
    QRadialGradient flange(root + QPointF(-0.6, -0.9), 3.4);
    flange.setColorAt(0.0, QColor(255, 235, 170));
    flange.setColorAt(1.0, scaled(kBrass, 0.5));
    p.setBrush(flange);
    p.drawEllipse(root, 3.4 * b.cosT + 0.6, 3.4);

    // The horizontal body.
    p.setBrush(brassAcross(QPointF(0, root.y() - rad), QPointF(0, root.y() + rad)));
    p.drawRect(QRectF(tip.x(), root.y() - rad, len, 2 * rad));

    // Spout pointing down at the outer end.
    const QPointF spoutTop = tip + QPointF(1.8, 0.0);
    const double sw = 1.6;
    p.setBrush(brassAcross(spoutTop - QPointF(sw, 0), spoutTop + QPointF(sw, 0)));
    p.drawRect(QRectF(spoutTop.x() - sw, spoutTop.y(), 2 * sw, 6.0));
    p.setBrush(QColor(40, 25, 10));
    p.drawEllipse(QPointF(spoutTop.x(), spoutTop.y() + 6.0), sw, 0.55);

    // End cap of the body.
    p.setBrush(brassAcross(tip + QPointF(0, -rad), tip + QPointF(0, rad)));
    p.drawEllipse(tip, rad * b.cosT + 0.3, rad);

    // Turning key on top.
    const QPointF key = root - QPointF(len * 0.5, rad);
    p.setBrush(brassAcross(key - QPointF(0.8, 0), key + QPointF(0.8, 0)));
    p.drawRect(QRectF(key.x() - 0.8, key.y() - 2.6, 1.6, 2.8));
    p.setBrush(brassAcross(key + QPointF(0, -5.4), key + QPointF(0, -2.4)));
    p.drawRoundedRect(QRectF(key.x() - 3.4, key.y() - 5.2, 6.8, 2.8), 1.3, 1.3);
}

}  // namespace

QImage drawBarrel() {
    const QSize size(90, 124);
    const int ss = 6;
    QImage canvas = makeCanvas(size, ss, Qt::white);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ss, ss);
        Rng rng(4242);
        const Barrel b;
        const Trestle front = trestleAt(b, 0.2);
        const Trestle back = trestleAt(b, 0.8);

        // Shadow on the floor under the whole stand, darker at the feet.
        softShadow(p, QRectF(4, b.floorY - 5, 86, 10), QColor(0, 0, 0, 70));
        for (const Trestle& tr : {front, back}) {
            for (double side : {-tr.foot, tr.foot}) {
                const QPointF f = b.across(tr.t, side, b.floorY);
                softShadow(p, QRectF(f.x() - 5, f.y() - 1.8, 12, 4.5), QColor(0, 0, 0, 120));
            }
        }

        drawBoardB(p, b, back);
        drawBoardA(p, b, back);
        drawStretcher(p, b, front, back);
        drawBoardB(p, b, front);
        drawBody(p, b, rng);
        drawHead(p, b, rng);
        drawTap(p, b);
        drawBoardA(p, b, front);
    }
    QImage out = reduce(canvas, size);
    addGrain(out, 2.2, 4243, true);
    return out;
}

}  // namespace pictures
