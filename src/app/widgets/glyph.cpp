/*
 * Draws the app's line icons from vector paths on a 24-unit grid. A table pairs each Glyph with a
 * builder that fills an Outline, meaning a path to stroke and an optional path to fill. outline()
 * runs every builder once into a static array indexed by the glyph's enum value. paintGlyph scales
 * the chosen outline into a square within a box, strokes it and then fills it. GlyphIconEngine
 * wraps paintGlyph so a glyph can serve as a QIcon at any size and scale, and glyphFor maps action
 * icons to glyphs with a fallback.
 */
#include "app/widgets/glyph.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <cmath>
#include <utility>

namespace sorvane::app {

namespace {

// A glyph on the 24-unit grid: outlines stroked at 1.8 units with round ends, and small solid
// parts (dots, sparkles) filled.
struct Outline {
    // Drawn with a round-capped pen and no brush.
    QPainterPath stroke;
    // Drawn after the stroke, with a brush and no pen, so solid parts sit on top.
    QPainterPath fill;
};

using Builder = void (*)(Outline&);

// Each call starts a new subpath, so separate lines never join.
void line(QPainterPath& p, double x1, double y1, double x2, double y2)
{
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
}

// The first point starts a new open subpath, and an empty list adds nothing. Builders may continue
// the same subpath afterward with quadTo or lineTo from the last point.
void polyline(QPainterPath& p, std::initializer_list<QPointF> points)
{
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            p.moveTo(point);
        else
            p.lineTo(point);
        first = false;
    }
}

// A closed circle added as its own subpath.
void circle(QPainterPath& p, double cx, double cy, double r)
{
    p.addEllipse(QPointF(cx, cy), r, r);
}

// A closed rounded rectangle added as its own subpath.
void frame(QPainterPath& p, double x, double y, double w, double h, double radius)
{
    p.addRoundedRect(QRectF(x, y, w, h), radius, radius);
}

// A four-pointed sparkle, filled.
void sparkle(QPainterPath& p, double cx, double cy, double r)
{
    // Four curves run between tips at distance r. Each control point lies 0.12r from the centre
    // along a diagonal, which pulls the sides in to a concave star.
    p.moveTo(cx, cy - r);
    p.quadTo(cx + r * 0.12, cy - r * 0.12, cx + r, cy);
    p.quadTo(cx + r * 0.12, cy + r * 0.12, cx, cy + r);
    p.quadTo(cx - r * 0.12, cy + r * 0.12, cx - r, cy);
    p.quadTo(cx - r * 0.12, cy - r * 0.12, cx, cy - r);
    p.closeSubpath();
}

// The page's top-right corner is cut off by the closing edge from (19, 8.5) back to (13.5, 3). The
// fold is then drawn as a separate open polyline.
void document(QPainterPath& p)
{
    p.moveTo(13.5, 3);
    p.lineTo(7, 3);
    p.quadTo(5, 3, 5, 5);
    p.lineTo(5, 19);
    p.quadTo(5, 21, 7, 21);
    p.lineTo(17, 21);
    p.quadTo(19, 21, 19, 19);
    p.lineTo(19, 8.5);
    p.closeSubpath();
    polyline(p, {{13.5, 3}, {13.5, 8.5}, {19, 8.5}});
}

// A framed picture with a mountain line and a small sun.
void picture(QPainterPath& p)
{
    frame(p, 3.5, 4.5, 17, 15, 2.5);
    polyline(p, {{3.8, 17}, {9, 11.8}, {13, 15.6}, {15.5, 13.2}, {20.2, 17.6}});
    circle(p, 15.3, 9, 1.6);
}

void ring(QPainterPath& p)
{
    // A radius-9 circle centred on the grid, shared by the circled glyphs.
    circle(p, 12, 12, 9);
}

void dot(QPainterPath& p, double cx, double cy)
{
    // A small solid disc, meant for the fill path.
    p.addEllipse(QPointF(cx, cy), 1.15, 1.15);
}

// The table holds 34 entries, the same count as the cache array in outline(). Adding a glyph means
// raising both counts.
const std::array<std::pair<Glyph, Builder>, 34>& builders()
{
    // A function-local static, so the table is built once, on first use.
    static const std::array<std::pair<Glyph, Builder>, 34> table{{
        {Glyph::pictureFrame, [](Outline& o) { picture(o.stroke); }},
        {Glyph::photo,
         [](Outline& o) {
             // A photo in front of a second one.
             frame(o.stroke, 3, 7, 15, 13, 2.2);
             polyline(o.stroke, {{3.3, 17.6}, {7.6, 13.4}, {10.8, 16.4}, {12.8, 14.6}, {17.7, 18.6}});
             circle(o.stroke, 13.2, 10.9, 1.3);
             // An open L path draws the top and right edges of the photo behind the front one.
             o.stroke.moveTo(6.5, 4);
             o.stroke.lineTo(19, 4);
             o.stroke.quadTo(21, 4, 21, 6);
             o.stroke.lineTo(21, 16.5);
         }},
        {Glyph::mergeArrows,
         [](Outline& o) {
             // Two curves from the top corners meet at (12, 13.5), and a stem with an arrowhead
             // continues down from there.
             o.stroke.moveTo(5.5, 3.5);
             o.stroke.quadTo(12, 9, 12, 13.5);
             o.stroke.moveTo(18.5, 3.5);
             o.stroke.quadTo(12, 9, 12, 13.5);
             line(o.stroke, 12, 13.5, 12, 20.5);
             polyline(o.stroke, {{8.3, 16.8}, {12, 20.5}, {15.7, 16.8}});
         }},
        {Glyph::scissors,
         [](Outline& o) {
             // Two handle rings with blades that cross above them.
             circle(o.stroke, 6.5, 17.5, 2.8);
             circle(o.stroke, 17.5, 17.5, 2.8);
             line(o.stroke, 8.6, 15.6, 19.5, 3.5);
             line(o.stroke, 15.4, 15.6, 4.5, 3.5);
         }},
        {Glyph::rotateClockwise,
         [](Outline& o) {
             // In Qt, angles count counter-clockwise from 3 o'clock, so this arc starts at 35° and
             // sweeps 305° clockwise. It ends at 90°, the circle's top at (12, 5.5), where the
             // polyline forms the arrowhead.
             QRectF box(4.5, 5.5, 15, 15);
             o.stroke.arcMoveTo(box, 35);
             o.stroke.arcTo(box, 35, -305);
             polyline(o.stroke, {{9.2, 2.6}, {12.3, 5.5}, {9.2, 8.4}});
         }},
        {Glyph::tileGrid,
         [](Outline& o) {
             frame(o.stroke, 4, 4, 7, 7, 1.6);
             frame(o.stroke, 13, 4, 7, 7, 1.6);
             frame(o.stroke, 4, 13, 7, 7, 1.6);
             frame(o.stroke, 13, 13, 7, 7, 1.6);
         }},
        {Glyph::textLines,
         [](Outline& o) {
             line(o.stroke, 4, 6, 20, 6);
             line(o.stroke, 4, 10, 20, 10);
             line(o.stroke, 4, 14, 20, 14);
             line(o.stroke, 4, 18, 14, 18);
         }},
        {Glyph::documentScanner,
         [](Outline& o) {
             // Four corner brackets, each a short straight piece plus a rounded corner, leave the
             // middle of every side open. Three scan lines follow inside.
             polyline(o.stroke, {{3.5, 8}, {3.5, 5.5}});
             o.stroke.quadTo(3.5, 3.5, 5.5, 3.5);
             o.stroke.lineTo(8, 3.5);
             polyline(o.stroke, {{16, 3.5}, {18.5, 3.5}});
             o.stroke.quadTo(20.5, 3.5, 20.5, 5.5);
             o.stroke.lineTo(20.5, 8);
             polyline(o.stroke, {{20.5, 16}, {20.5, 18.5}});
             o.stroke.quadTo(20.5, 20.5, 18.5, 20.5);
             o.stroke.lineTo(16, 20.5);
             polyline(o.stroke, {{8, 20.5}, {5.5, 20.5}});
             o.stroke.quadTo(3.5, 20.5, 3.5, 18.5);
             o.stroke.lineTo(3.5, 16);
             line(o.stroke, 7.5, 9, 16.5, 9);
             line(o.stroke, 3.5, 12, 20.5, 12);
             line(o.stroke, 7.5, 15, 13.5, 15);
         }},
        {Glyph::pdfDocument,
         [](Outline& o) {
             document(o.stroke);
             // A banner across the page with the letters cut out of it, as on printed PDF icons.
             o.fill.setFillRule(Qt::OddEvenFill);
             // The odd-even rule set above is what turns the text's overlap with the banner into
             // holes.
             o.fill.addRoundedRect(QRectF(2.5, 12, 14.5, 6.6), 1.4, 1.4);
             QFont font(QStringLiteral("DejaVu Sans"));
             font.setPixelSize(6);
             font.setWeight(QFont::Black);
             // The text becomes an outline once, at build time and in grid units, so it scales
             // with the glyph like every other path.
             o.fill.addText(QPointF(3.6, 17.4), font, QStringLiteral("PDF"));
         }},
        {Glyph::expandArrows,
         [](Outline& o) {
             // A diagonal with an arrowhead at each end.
             line(o.stroke, 5, 19, 19, 5);
             polyline(o.stroke, {{12.5, 5}, {19, 5}, {19, 11.5}});
             polyline(o.stroke, {{5, 12.5}, {5, 19}, {11.5, 19}});
         }},
        {Glyph::swapArrows,
         [](Outline& o) {
             // Two opposite arrows, the upper pointing right and the lower pointing left.
             line(o.stroke, 4, 8, 19.5, 8);
             polyline(o.stroke, {{15.8, 4.3}, {19.5, 8}, {15.8, 11.7}});
             line(o.stroke, 20, 16, 4.5, 16);
             polyline(o.stroke, {{8.2, 12.3}, {4.5, 16}, {8.2, 19.7}});
         }},
        {Glyph::sliders,
         [](Outline& o) {
             // Each track stops 2.4 units from its knob's centre, just outside the 2.3 radius, so
             // the track is not drawn through the knob.
             line(o.stroke, 4, 6.5, 6.6, 6.5);
             circle(o.stroke, 9, 6.5, 2.3);
             line(o.stroke, 11.4, 6.5, 20, 6.5);
             line(o.stroke, 4, 12, 12.6, 12);
             circle(o.stroke, 15, 12, 2.3);
             line(o.stroke, 17.4, 12, 20, 12);
             line(o.stroke, 4, 17.5, 5.6, 17.5);
             circle(o.stroke, 8, 17.5, 2.3);
             line(o.stroke, 10.4, 17.5, 20, 17.5);
         }},
        {Glyph::magnifier,
         [](Outline& o) {
             // The handle starts just outside the lens rim, along the 45° diagonal.
             circle(o.stroke, 10.5, 10.5, 6.5);
             line(o.stroke, 15.3, 15.3, 20, 20);
         }},
        {Glyph::plus,
         [](Outline& o) {
             line(o.stroke, 12, 5, 12, 19);
             line(o.stroke, 5, 12, 19, 12);
         }},
        {Glyph::cross,
         [](Outline& o) {
             line(o.stroke, 6.5, 6.5, 17.5, 17.5);
             line(o.stroke, 17.5, 6.5, 6.5, 17.5);
         }},
        {Glyph::layers,
         [](Outline& o) {
             // A closed diamond on top with two open chevrons stacked below it.
             polyline(o.stroke, {{12, 3.5}, {20.5, 8}, {12, 12.5}, {3.5, 8}});
             o.stroke.closeSubpath();
             polyline(o.stroke, {{3.5, 12}, {12, 16.5}, {20.5, 12}});
             polyline(o.stroke, {{3.5, 16}, {12, 20.5}, {20.5, 16}});
         }},
        {Glyph::arrowLeft,
         [](Outline& o) {
             line(o.stroke, 19.5, 12, 5, 12);
             polyline(o.stroke, {{11, 6}, {5, 12}, {11, 18}});
         }},
        {Glyph::arrowRight,
         [](Outline& o) {
             line(o.stroke, 4.5, 12, 19, 12);
             polyline(o.stroke, {{13, 6}, {19, 12}, {13, 18}});
         }},
        {Glyph::chevronLeft,
         [](Outline& o) {
             polyline(o.stroke, {{14.5, 5.5}, {8, 12}, {14.5, 18.5}});
         }},
        {Glyph::chevronRight,
         [](Outline& o) {
             polyline(o.stroke, {{9.5, 5.5}, {16, 12}, {9.5, 18.5}});
         }},
        {Glyph::padlock,
         [](Outline& o) {
             frame(o.stroke, 5, 10.5, 14, 10, 2.2);
             o.stroke.moveTo(8, 10.5);
             o.stroke.lineTo(8, 7.5);
             // The arc's box has its left point at (8, 7.5), where the line ends, so the shackle
             // has no extra joining segment. The −180° sweep runs clockwise over the top to (16,
             // 7.5).
             o.stroke.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
             o.stroke.lineTo(16, 10.5);
             dot(o.fill, 12, 15.5);
         }},
        {Glyph::fileOpen,
         [](Outline& o) {
             // The page outline with a downward arrow inside.
             document(o.stroke);
             line(o.stroke, 12, 11, 12, 17.5);
             polyline(o.stroke, {{9.2, 14.8}, {12, 17.6}, {14.8, 14.8}});
         }},
        {Glyph::information,
         [](Outline& o) {
             ring(o.stroke);
             line(o.stroke, 12, 11, 12, 16.5);
             // The dot sits above the stem here; errorOutline puts it below.
             dot(o.fill, 12, 7.8);
         }},
        {Glyph::opacity,
         [](Outline& o) {
             // Four cubics trace a drop from its tip at (12, 3.5) around the rounded bottom and
             // back.
             o.stroke.moveTo(12, 3.5);
             o.stroke.cubicTo(9.2, 7.4, 5.5, 10.8, 5.5, 14.5);
             o.stroke.cubicTo(5.5, 18.2, 8.4, 21, 12, 21);
             o.stroke.cubicTo(15.6, 21, 18.5, 18.2, 18.5, 14.5);
             o.stroke.cubicTo(18.5, 10.8, 14.8, 7.4, 12, 3.5);
             o.stroke.closeSubpath();
             // The lower half filled: a drop that is half see-through.
             o.fill.moveTo(5.7, 14.5);
             // The fill follows the lower outline 0.2 units further in, so it stays inside the
             // stroke.
             o.fill.cubicTo(5.9, 18.2, 8.6, 20.8, 12, 20.8);
             o.fill.cubicTo(15.4, 20.8, 18.1, 18.2, 18.3, 14.5);
             o.fill.closeSubpath();
         }},
        {Glyph::folder,
         [](Outline& o) {
             // The tab is the step from (9.2, 5) down to (11.2, 7.2).
             o.stroke.moveTo(3.5, 17.5);
             o.stroke.lineTo(3.5, 6.5);
             o.stroke.quadTo(3.5, 5, 5, 5);
             o.stroke.lineTo(9.2, 5);
             o.stroke.lineTo(11.2, 7.2);
             o.stroke.lineTo(19, 7.2);
             o.stroke.quadTo(20.5, 7.2, 20.5, 8.7);
             o.stroke.lineTo(20.5, 17.5);
             o.stroke.quadTo(20.5, 19, 19, 19);
             o.stroke.lineTo(5, 19);
             o.stroke.quadTo(3.5, 19, 3.5, 17.5);
             o.stroke.closeSubpath();
         }},
        {Glyph::folderOpen,
         [](Outline& o) {
             // The back of the folder stops at (19, 10.5). The slanted front flap is then drawn as
             // its own polyline.
             o.stroke.moveTo(3.5, 18);
             o.stroke.lineTo(3.5, 6.5);
             o.stroke.quadTo(3.5, 5, 5, 5);
             o.stroke.lineTo(9.2, 5);
             o.stroke.lineTo(11.2, 7.2);
             o.stroke.lineTo(17.5, 7.2);
             o.stroke.quadTo(19, 7.2, 19, 8.7);
             o.stroke.lineTo(19, 10.5);
             polyline(o.stroke, {{3.5, 18.8}, {6.6, 11.6}, {21.5, 11.6}, {18.2, 19}, {4, 19}});
         }},
        {Glyph::sparklesCards,
         [](Outline& o) {
             // The front card is a closed frame and the card behind it is an open L. One filled
             // sparkle sits above the cards and one sits inside the front card.
             frame(o.stroke, 3.5, 10, 13, 10.5, 2.2);
             o.stroke.moveTo(6.5, 7);
             o.stroke.lineTo(17.5, 7);
             o.stroke.quadTo(19.5, 7, 19.5, 9);
             o.stroke.lineTo(19.5, 17.5);
             sparkle(o.fill, 19, 3.6, 2.6);
             sparkle(o.fill, 10, 15.2, 2.4);
         }},
        {Glyph::errorOutline,
         [](Outline& o) {
             ring(o.stroke);
             line(o.stroke, 12, 7.5, 12, 13);
             dot(o.fill, 12, 16.3);
         }},
        {Glyph::pauseCircle,
         [](Outline& o) {
             // Two vertical bars inside the ring.
             ring(o.stroke);
             line(o.stroke, 10, 8.8, 10, 15.2);
             line(o.stroke, 14, 8.8, 14, 15.2);
         }},
        {Glyph::checkCircle,
         [](Outline& o) {
             ring(o.stroke);
             // A check mark inside the ring.
             polyline(o.stroke, {{8, 12.3}, {10.8, 15}, {16, 9.6}});
         }},
        {Glyph::check,
         [](Outline& o) {
             polyline(o.stroke, {{5, 12.5}, {9.5, 17}, {19, 7}});
         }},
        {Glyph::documentOutline, [](Outline& o) { document(o.stroke); }},
        {Glyph::brokenImage,
         [](Outline& o) {
             // The frame is split into two open halves. Each half ends in its own zigzag crack,
             // offset from the other, so a gap runs between them.
             o.stroke.moveTo(11, 4.5);
             o.stroke.lineTo(6, 4.5);
             o.stroke.quadTo(3.5, 4.5, 3.5, 7);
             o.stroke.lineTo(3.5, 17);
             o.stroke.quadTo(3.5, 19.5, 6, 19.5);
             o.stroke.lineTo(9.5, 19.5);
             polyline(o.stroke, {{11, 4.5}, {9, 10}, {12, 13}, {9.5, 19.5}});
             o.stroke.moveTo(14, 4.5);
             o.stroke.lineTo(18, 4.5);
             o.stroke.quadTo(20.5, 4.5, 20.5, 7);
             o.stroke.lineTo(20.5, 17);
             o.stroke.quadTo(20.5, 19.5, 18, 19.5);
             o.stroke.lineTo(12.5, 19.5);
             polyline(o.stroke, {{14, 4.5}, {12.2, 9.6}, {15.2, 12.8}, {12.5, 19.5}});
         }},
        {Glyph::bin,
         [](Outline& o) {
             // The lid line and its handle come first, then a body tapering from 6 to 6.9 units on
             // the left and from 18 to 17.1 on the right, then two slats.
             line(o.stroke, 4, 6.5, 20, 6.5);
             polyline(o.stroke, {{9, 6.5}, {9, 4.8}});
             o.stroke.quadTo(9, 3.5, 10.3, 3.5);
             o.stroke.lineTo(13.7, 3.5);
             o.stroke.quadTo(15, 3.5, 15, 4.8);
             o.stroke.lineTo(15, 6.5);
             o.stroke.moveTo(6, 6.5);
             o.stroke.lineTo(6.9, 19);
             o.stroke.quadTo(7, 20.5, 8.5, 20.5);
             o.stroke.lineTo(15.5, 20.5);
             o.stroke.quadTo(17, 20.5, 17.1, 19);
             o.stroke.lineTo(18, 6.5);
             line(o.stroke, 10, 10, 10, 17);
             line(o.stroke, 14, 10, 14, 17);
         }},
    }};
    return table;
}

// Outlines are built once per glyph; painting only transforms them.
const Outline& outline(Glyph glyph)
{
    // The immediately invoked lambda runs once, on first use. Each glyph's builder writes into the
    // slot given by its enum value, so every Glyph value must be below 34.
    static const auto cache = [] {
        std::array<Outline, 34> out;
        for (const auto& [g, build] : builders())
            build(out[static_cast<std::size_t>(g)]);
        return out;
    }();
    // The same bound applies here; the array is indexed by the raw enum value.
    return cache[static_cast<std::size_t>(glyph)];
}

class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(Glyph glyph, QColor color) : glyph_(glyph), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = color_;
        // A disabled icon keeps 38% of its colour's alpha.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        paintGlyph(*painter, glyph_, QRectF(rect), color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Delegates at a scale of 1.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap is allocated in device pixels with its ratio set, so paint works in logical
        // coordinates. It is cleared to transparent before painting.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon calls clone when it needs its own copy of the engine.
    QIconEngine* clone() const override { return new GlyphIconEngine(glyph_, color_); }

private:
    Glyph glyph_;
    QColor color_;
};

} // namespace

Glyph glyphFor(ActionIcon icon)
{
    // A linear search over 12 pairs. Any action icon not listed falls back to swapArrows.
    static constexpr std::pair<ActionIcon, Glyph> table[] = {
        {ActionIcon::pictureFrame, Glyph::pictureFrame},
        {ActionIcon::photo, Glyph::photo},
        {ActionIcon::mergeArrows, Glyph::mergeArrows},
        {ActionIcon::scissors, Glyph::scissors},
        {ActionIcon::rotateClockwise, Glyph::rotateClockwise},
        {ActionIcon::tileGrid, Glyph::tileGrid},
        {ActionIcon::textLines, Glyph::textLines},
        {ActionIcon::documentScanner, Glyph::documentScanner},
        {ActionIcon::pdfDocument, Glyph::pdfDocument},
        {ActionIcon::expandArrows, Glyph::expandArrows},
        {ActionIcon::swapArrows, Glyph::swapArrows},
        {ActionIcon::sliders, Glyph::sliders},
    };
    for (const auto& [action, glyph] : table)
        if (action == icon)
            return glyph;
    return Glyph::swapArrows;
}

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color)
{
    const Outline& o = outline(glyph);
    // Glyphs stay square: they scale to the box's shorter side and are centred. For example, a
    // 30×20 box gives side 20 and scale 0.833, with the grid's origin at the box centre minus (10,
    // 10).
    double side = std::min(box.width(), box.height());
    double scale = side / 24.0;
    // save and restore keep the transform, pen and brush from leaking to the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(scale, scale);
    // Small glyphs keep a stroke of at least about 1.4 device-independent pixels.
    QPen pen(color, std::max(1.8, 1.4 / scale), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The pen width is in grid units because the scale is already applied. In a 12 px box the
    // scale is 0.5, so the width is max(1.8, 2.8) = 2.8 units, which is 1.4 px on screen. In a 24
    // px box it stays at 1.8.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(o.stroke);
    // Glyphs with no solid parts skip the second draw.
    if (!o.fill.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(o.fill);
    }
    painter.restore();
}

QIcon glyphIcon(Glyph glyph, const QColor& color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, color));
}

} // namespace sorvane::app
