#pragma once

#include "app/models/conversion_action.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace sorvane::app {

// Every glyph the palette shows. They are drawn from our own vector outlines on a 24-unit grid,
// so they stay sharp at any scale and never depend on an icon theme the desktop may lack.
enum class Glyph {
    // action icons
    pictureFrame,
    photo,
    mergeArrows,
    scissors,
    rotateClockwise,
    tileGrid,
    textLines,
    documentScanner,
    pdfDocument,
    expandArrows,
    swapArrows,
    sliders,
    // interface
    magnifier,
    plus,
    cross,
    layers,
    arrowLeft,
    arrowRight,
    chevronLeft,
    chevronRight,
    padlock,
    fileOpen,
    information,
    opacity,
    folder,
    folderOpen,
    sparklesCards,
    errorOutline,
    pauseCircle,
    checkCircle,
    check,
    documentOutline,
    brokenImage,
    bin,
};

// The glyph of an action's icon.
Glyph glyphFor(ActionIcon icon);

// Paints the glyph fitted into box (kept square, centred) in the colour.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);

// An icon that draws the glyph at whatever size and pixel ratio it is asked for; disabled icons
// are drawn at 38 % opacity.
QIcon glyphIcon(Glyph glyph, const QColor& color);

} // namespace sorvane::app
