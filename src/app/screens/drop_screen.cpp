/*
 * Shows the panel's body for an empty selection: a file glyph, a 17-pixel title, a wrapped hint
 * line and an outlined Choose Files button that calls controller_.chooseFiles. refresh writes the
 * controller's message into the hint line when there is one, and otherwise a shortcut hint built
 * from the shortcutKey setting.
 */
#include "app/screens/drop_screen.h"

#include "app/controller/palette_controller.h"
#include "app/settings/settings_values.h"
#include "app/texts/ui_texts.h"
#include "app/widgets/palette_button.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"

#include <QLabel>
#include <QVBoxLayout>

namespace sorvane::app {

DropScreen::DropScreen(PaletteController& controller, QWidget* parent) : StageScreen(controller, parent)
{
    setObjectName(QStringLiteral("drop-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 12, 28, 16);
    column->setSpacing(8);
    // Together with the stretch at the end, this keeps the whole block vertically centred whatever
    // the panel's height.
    column->addStretch(1);
    column->addWidget(makeGlyphView(Glyph::fileOpen, 40, this, QPalette::Highlight), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    QLabel* title = makeLabel(texts::q(texts::dropHere), TextRole::title, this);
    QFont titleFont = title->font();
    // The title role's size is overridden for this screen only, on a copy of the label's font.
    titleFont.setPixelSize(17);
    title->setFont(titleFont);
    column->addWidget(title, 0, Qt::AlignHCenter);
    line_ = makeLabel({}, TextRole::body, this, secondaryText);
    line_->setObjectName(QStringLiteral("drop-line"));
    line_->setAlignment(Qt::AlignHCenter);
    line_->setWordWrap(true);
    column->addWidget(line_);
    column->addSpacing(6);
    auto* choose = new PaletteButton(PaletteButton::Variant::outlined, texts::q(texts::chooseFiles), this, Glyph::plus);
    choose->setObjectName(QStringLiteral("drop-choose"));
    connect(choose, &QAbstractButton::clicked, this, [this] { controller_.chooseFiles(); });
    column->addWidget(choose, 0, Qt::AlignHCenter);
    column->addStretch(1);
    refresh();
}

void DropScreen::refresh()
{
    // A message from the controller wins over the shortcut hint; the early return leaves the hint
    // out entirely.
    if (!controller_.message().empty()) {
        line_->setText(QString::fromStdString(controller_.message()));
        return;
    }
    // "C" is passed as the fallback for the shortcutKey setting; a key of "K" makes the line end
    // in "K.".
    QString letter = QString::fromStdString(settings_values::text(controller_.settings(), "shortcutKey", "C"));
    line_->setText(texts::q(texts::shortcutHintBefore) + letter + QLatin1Char('.'));
}

} // namespace sorvane::app
