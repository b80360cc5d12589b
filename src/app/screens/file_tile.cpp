/*
 * Builds the tile that sums up a selection: a 42-pixel rounded square with a glyph chosen from the
 * first file's kind, beside a bold name line and a secondary detail line, both elided. With one
 * file the lines show its name and detail; with several, the count and every name joined by
 * commas.
 */
#include "app/screens/file_tile.h"

#include "app/texts/ui_texts.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/screen_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

namespace sorvane::app {

namespace {

// A fixed 42×42 square: a rounded fill of the Highlight colour at 12% alpha, with the glyph drawn
// in full Highlight inside a 10-pixel inset, so it takes 22×22.
class GlyphTile : public QWidget {
public:
    GlyphTile(Glyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) { setFixedSize(42, 42); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
        paintGlyph(painter, glyph_, QRectF(rect()).adjusted(10, 10, -10, -10), palette().color(QPalette::Highlight));
    }

private:
    Glyph glyph_;
};

} // namespace

QWidget* makeFileTile(const std::vector<SelectedFile>& files, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("file-tile"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The picture glyph only for images; a video, a document or an archive gets a plain page.
    const std::string kind = files.empty() ? std::string() : files.front().kind;
    const Glyph glyph =
        kind == "pdf" ? Glyph::pdfDocument : (kind == "image" ? Glyph::pictureFrame : Glyph::documentOutline);
    auto* glyphTile = new GlyphTile(glyph, tile);
    glyphTile->setObjectName(QStringLiteral("file-tile-glyph"));
    // The chosen glyph is also kept as an int property named "glyph" on the widget, where it can
    // be read back by name.
    glyphTile->setProperty("glyph", static_cast<int>(glyph));
    row->addWidget(glyphTile);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    QString name = files.size() == 1 ? QString::fromStdString(files.front().name)
                                     : QString::number(files.size()) + texts::q(texts::filesSelected);
    QString detail;
    // Any count other than one takes the list branch: two files give "2" plus the filesSelected
    // text and "a.png, b.png"; none give "0" and an empty detail.
    if (files.size() == 1) {
        detail = QString::fromStdString(files.front().detail);
    } else {
        QStringList names;
        for (const auto& file : files)
            names << QString::fromStdString(file.name);
        detail = names.join(QStringLiteral(", "));
    }
    auto* nameLabel = new ElidedLabel(name, TextRole::body, tile);
    QFont nameFont = nameLabel->font();
    nameFont.setWeight(QFont::DemiBold);
    nameLabel->setFont(nameFont);
    nameLabel->setObjectName(QStringLiteral("file-tile-name"));
    auto* detailLabel = new ElidedLabel(detail, TextRole::small, tile, secondaryText);
    detailLabel->setObjectName(QStringLiteral("file-tile-detail"));
    // Stretches on both sides centre the two lines vertically against the taller glyph tile.
    lines->addStretch(1);
    lines->addWidget(nameLabel);
    lines->addWidget(detailLabel);
    lines->addStretch(1);
    row->addLayout(lines, 1);
    return tile;
}

} // namespace sorvane::app
