/*
 * Wraps Fusion in a proxy style that changes only line edits and scroll bars. A line edit is drawn
 * as a softly filled 12-radius rounded panel, and its separate frame is suppressed. Scroll bars
 * are 10 pixels thick with no arrow buttons. Their handle, page areas and groove are computed
 * directly from the slider values and painted as a rounded pill. A single instance, parented to
 * the application, is handed out by paletteStyle and applied widget by widget through styleField
 * and styleScrollArea.
 */
#include "app/widgets/palette_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

namespace sorvane::app {

namespace {

// Fusion, with the theme's text fields and thin scroll bars.
class PaletteStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style it is given here.
    PaletteStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Only the two line-edit primitives are restyled; everything else is drawn by Fusion.
        if (element != PE_PanelLineEdit && element != PE_FrameLineEdit) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (element == PE_FrameLineEdit)
            return; // the panel draws its own outline
        const QPalette& p = option->palette;
        const bool enabled = option->state & State_Enabled;
        const bool focused = option->state & State_HasFocus;
        // The text colour at 3.5 % gives a faint tint that works on light and dark windows alike.
        QColor fill = p.color(QPalette::Active, QPalette::WindowText);
        fill.setAlphaF(0.035f);
        QColor outline = p.color(QPalette::Active, QPalette::Midlight);
        // Focused: the highlight colour at 1.5 pixels. Enabled: midlight at 65 %. Disabled:
        // midlight at full alpha.
        if (focused)
            outline = p.color(QPalette::Active, QPalette::Highlight);
        else if (enabled)
            outline.setAlphaF(0.65f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(outline, focused ? 1.5 : 1.0));
        painter->setBrush(fill);
        // A 0.75 inset keeps even the 1.5-pixel pen inside the option's rectangle.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter->restore();
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Frame width 1 for fields; the bar's thickness is 10 pixels.
        if (metric == PM_DefaultFrameWidth)
            return 1;
        if (metric == PM_ScrollBarExtent)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        // No arrow buttons: the handle runs along the whole bar.
        const bool vertical = bar->orientation == Qt::Vertical;
        const QRect r = bar->rect;
        const int length = vertical ? r.height() : r.width();
        const int range = bar->maximum - bar->minimum;
        // The handle's share of the length is pageStep / (range + pageStep), with a minimum of 32.
        // Length 200, range 0–800 and page 200 give 200 * 200 / 1000 = 40. The product is taken in
        // long long so that it cannot overflow int. With no range, the handle fills the bar.
        const int handle = range > 0 ? std::max(32, static_cast<int>(static_cast<long long>(length) * bar->pageStep /
                                                                     (range + bar->pageStep)))
                                     : length;
        // Maps the slider position onto 0 to length - handle, reversed when upsideDown. Position
        // 400 of 0–800 with a 40-pixel handle in 200 pixels gives 80.
        const int start =
            sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
        // Builds a rectangle along the bar's axis at an offset and length, keeping the full
        // thickness across it.
        auto span = [&](int from, int size) {
            return vertical ? QRect(r.left(), r.top() + from, r.width(), size)
                            : QRect(r.left() + from, r.top(), size, r.height());
        };
        switch (sub) {
        case SC_ScrollBarSlider:
            return span(start, handle);
        case SC_ScrollBarSubPage:
            // The page areas are the stretches before and after the handle, so clicks on either
            // side page the bar.
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + handle, length - start - handle);
        case SC_ScrollBarGroove:
            return r;
        default:
            // Arrow buttons and any other sub-control get an empty rectangle, so nothing is drawn
            // or hit there.
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Only the handle is painted; no groove is drawn behind it.
        QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        const bool vertical = qstyleoption_cast<const QStyleOptionSlider*>(option)->orientation == Qt::Vertical;
        // Insets 3 on one side and 2 on the other, leaving a 5-pixel handle in the 10-pixel bar.
        handle = vertical ? handle.adjusted(3, 2, -2, -2) : handle.adjusted(2, 3, -2, -2);
        QColor ink = option->palette.color(QPalette::Active, QPalette::WindowText);
        // The handle is darker, at 38 % instead of 22 %, while hovered or pressed.
        const bool active = option->state & (State_MouseOver | State_Sunken);
        ink.setAlphaF(active ? 0.38f : 0.22f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        // A radius of half the short side gives fully round ends.
        const double radius = std::min(handle.width(), handle.height()) / 2;
        painter->drawRoundedRect(handle, radius, radius);
        painter->restore();
    }
};

QStyle* paletteStyle()
{
    // One style for every field, owned by the application so that it outlives them.
    static QPointer<PaletteStyle> style;
    // QPointer becomes null if the style is destroyed with its parent, so a later call creates a
    // new one.
    if (!style) {
        style = new PaletteStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

void styleField(QLineEdit* field)
{
    // Only this field gets the style; the rest of the application keeps its own.
    field->setStyle(paletteStyle());
    // Margins of 13 and 9 keep the text clear of the rounded corners of the panel.
    field->setTextMargins(13, 9, 13, 9);
    // The macOS focus rectangle is turned off because the panel draws its own focused outline.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void styleScrollArea(QScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // Only the two scroll bars take the style; the area itself keeps its own.
    area->verticalScrollBar()->setStyle(paletteStyle());
    area->horizontalScrollBar()->setStyle(paletteStyle());
    // setWidget() turns the content's background on; the panel shows through instead.
    if (area->widget())
        area->widget()->setAutoFillBackground(false);
}

} // namespace sorvane::app
