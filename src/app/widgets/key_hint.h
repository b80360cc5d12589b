#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace sorvane::app {

// A label that names the key opening it ("Convert Shift", "Tools Ctrl") is drawn as its words
// followed by the key in a small key cap.
struct KeyHint {
    QString words;
    QString key; // empty when the label names no key

    static KeyHint split(const QString& label);
};

// The key cap's size for the key in the font.
QSizeF keyCapSize(const QString& key, const QFont& font);

// Draws the key cap in the box: a rounded outline and the key's name, both in the colour.
void paintKeyCap(QPainter& painter, const QRectF& box, const QString& key, const QFont& font, const QColor& color);

// The font of key caps next to text in `font`.
QFont keyCapFont(const QFont& font);

} // namespace sorvane::app
