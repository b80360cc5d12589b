/*
 * Builds the palette's top and bottom rows as horizontal layouts of glyphs, labels and glyph
 * buttons. PanelHeader keeps a reference to the controller and pointers to its Back and Settings
 * buttons. Each button's click calls straight into the controller. refresh() reads the
 * controller's stage and busy flag to decide whether Back shows and Settings is enabled. The
 * constructor calls refresh() once, so later changes to stage or busy show only when refresh() is
 * called again. makePanelFooter keeps no state and returns a new widget owned by the given parent.
 */
#include "app/panel/panel_header.h"

#include "app/controller/palette_controller.h"
#include "app/texts/ui_texts.h"
#include "app/widgets/glyph_button.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/text_role.h"

#include <QHBoxLayout>
#include <QLabel>

namespace sorvane::app {

PanelHeader::PanelHeader(PaletteController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller),
      back_(new GlyphButton(Glyph::arrowLeft, texts::q(texts::backToActions), this)),
      settings_(new GlyphButton(Glyph::sliders, texts::q(texts::settings), this))
{
    setObjectName(QStringLiteral("panel-header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(makeGlyphView(Glyph::layers, 20, this, QPalette::Highlight));
    row->addWidget(makeLabel(texts::q(texts::productName), TextRole::title, this));
    // The stretch pushes the three buttons to the right edge, while the mark and name stay at the
    // left.
    row->addStretch(1);
    auto* dismiss = new GlyphButton(Glyph::cross, texts::q(texts::dismiss), this);
    back_->setObjectName(QStringLiteral("panel-back"));
    settings_->setObjectName(QStringLiteral("panel-settings"));
    dismiss->setObjectName(QStringLiteral("panel-dismiss"));
    row->addWidget(back_);
    row->addWidget(settings_);
    row->addWidget(dismiss);
    connect(back_, &QAbstractButton::clicked, this, [this] {
        // After a failure Back goes to the options it ran with, so nothing is entered again.
        if (controller_.canReturnToOptions())
            controller_.returnToOptions();
        else
            controller_.home();
    });
    connect(settings_, &QAbstractButton::clicked, this, [this] { controller_.showSettings(); });
    connect(dismiss, &QAbstractButton::clicked, this, [this] { controller_.hide(); });
    // Sets the buttons' first visibility and enabled state from the controller as it stands at
    // construction.
    refresh();
}

void PanelHeader::refresh()
{
    const bool busy = controller_.busy();
    // Back is hidden on the home stage and while busy. For example, the detail stage when idle
    // shows it, and the detail stage while busy hides it.
    back_->setVisible(controller_.stage() != PaletteStage::home && !busy);
    settings_->setEnabled(!busy);
}

QWidget* makePanelFooter(QWidget* parent)
{
    auto* footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("panel-footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 8, 16, 10);
    row->setSpacing(6);
    row->addWidget(makeGlyphView(Glyph::padlock, 13, footer, secondaryText));
    row->addWidget(makeLabel(texts::q(texts::processedLocally), TextRole::small, footer, secondaryText));
    row->addStretch(1);
    row->addWidget(makeLabel(texts::q(texts::escToDismiss), TextRole::small, footer, secondaryText));
    return footer;
}

} // namespace sorvane::app
