/*
 * Builds the small widgets that panel screens are made from: a divider line, a glyph view, a
 * tinted notice, info and switch rows, section headings and scroll pages. Private widget classes
 * paint themselves from the palette at paint time, and the public make functions create them, lay
 * them out and parent them. makeScrollPage builds on makeScrollArea. revealInScrollArea walks up
 * from a widget to the nearest scroll area that holds it.
 */
#include "app/widgets/screen_parts.h"

#include "app/widgets/elided_label.h"
#include "app/widgets/palette_style.h"
#include "app/widgets/text_role.h"
#include "app/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace sorvane::app {

namespace {

// A line one pixel high that stretches across its row and fills itself with Midlight at 60 %
// opacity.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor color = palette().color(QPalette::Midlight);
        color.setAlphaF(0.6f);
        painter.fillRect(rect(), color);
    }
};

class GlyphView : public QWidget {
public:
    GlyphView(Glyph glyph, int side, QWidget* parent, QPalette::ColorRole role) : QWidget(parent), glyph_(glyph)
    {
        setFixedSize(side, side);
        setForegroundRole(role);
        // Clicks pass through to whatever lies beneath, so a glyph never takes a press meant for
        // its row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The glyph fills the whole widget, in the colour of the foreground role set at
        // construction.
        paintGlyph(painter, glyph_, QRectF(rect()), palette().color(foregroundRole()));
    }

private:
    Glyph glyph_;
};

class NoticeBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(0.09f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        // Draws a box with a radius of 12, in the highlight colour at 9 % opacity, behind the
        // notice's contents.
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

class PanelScrollArea : public QScrollArea {
public:
    explicit PanelScrollArea(QWidget* parent) : QScrollArea(parent)
    {
        // The area itself takes no focus; the controls inside it do. widgetResizable makes the
        // content follow the viewport's width, so no horizontal scroll bar is needed.
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Up and Down are ignored so that they pass to the parent widgets instead of scrolling;
        // all other keys scroll as usual.
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            event->ignore();
            return;
        }
        QScrollArea::keyPressEvent(event);
    }
};

} // namespace

QScrollArea* makeScrollArea(QWidget* parent)
{
    return new PanelScrollArea(parent);
}

void revealInScrollArea(QWidget* widget)
{
    // Walks up through the widget's parents; a null widget gives no walk at all.
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            // Only the nearest scroll area is considered. The function returns there even when the
            // widget is not inside that area's content widget, so outer areas are never scrolled.
            // The 10-pixel margins keep the widget clear of the edges.
            if (area->widget() && area->widget()->isAncestorOf(widget))
                area->ensureWidgetVisible(widget, 10, 10);
            return;
        }
    }
}

QWidget* makeDivider(QWidget* parent)
{
    return new Divider(parent);
}

QWidget* makeGlyphView(Glyph glyph, int side, QWidget* parent, int colorRole)
{
    // The int is cast to a QPalette::ColorRole, so callers pass a role such as
    // QPalette::Highlight.
    return new GlyphView(glyph, side, parent, static_cast<QPalette::ColorRole>(colorRole));
}

QWidget* makeNotice(Glyph glyph, const QString& text, QWidget* parent)
{
    auto* box = new NoticeBox(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Top alignment keeps the 18-pixel glyph beside the first line when the text wraps, and the
    // label takes the rest of the width with stretch 1.
    row->addWidget(makeGlyphView(glyph, 18, box, QPalette::Highlight), 0, Qt::AlignTop);
    QLabel* label = makeLabel(text, TextRole::small, box, QPalette::WindowText);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("notice"));
    row->addWidget(label, 1);
    return box;
}

QWidget* makeInfoRow(const QString& label, const QString& value, const QString& objectName, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    // The caption keeps its natural width, and the value takes the remaining width with stretch 1,
    // aligned right.
    QLabel* caption = makeLabel(label, TextRole::caption, row, secondaryText);
    layout->addWidget(caption);
    auto* valueLabel = new ElidedLabel(value, TextRole::body, row, QPalette::WindowText, Qt::AlignRight);
    valueLabel->setObjectName(objectName + QStringLiteral("-value"));
    layout->addWidget(valueLabel, 1);
    return row;
}

QLabel* makeSectionHeading(const QString& title, QWidget* parent)
{
    // The title is upper-cased here, so callers pass it as written.
    QLabel* heading = makeLabel(title.toUpper(), TextRole::caption, parent, secondaryText);
    heading->setContentsMargins(0, 10, 0, 0);
    return heading;
}

QWidget* makeSwitchRow(const QString& title, const QString& subtitle, ToggleSwitch*& toggle, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* titleLabel = makeLabel(title, TextRole::body, row);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    // An empty subtitle adds no label, so the row holds only the title.
    if (!subtitle.isEmpty())
        texts->addWidget(makeLabel(subtitle, TextRole::small, row, secondaryText));
    // Stretch 1 on the text column pushes the switch to the right edge.
    layout->addLayout(texts, 1);
    // The new switch is handed back through toggle so the caller can connect to it; it is built
    // with the row's title.
    toggle = new ToggleSwitch(title, row);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

QScrollArea* makeScrollPage(QWidget* parent, QVBoxLayout*& column)
{
    QScrollArea* scroll = makeScrollArea(parent);
    auto* content = new QWidget(scroll);
    column = new QVBoxLayout(content);
    column->setContentsMargins(18, 12, 18, 14);
    column->setSpacing(8);
    // The content is parented to the scroll area first and then set as its widget; styleScrollArea
    // runs last, on the finished area.
    scroll->setWidget(content);
    styleScrollArea(scroll);
    return scroll;
}

} // namespace sorvane::app
