/*
 * Builds the catalog page: a top column holding the formats/tools switch, a summary of the
 * selection and a search field, then either a scroll area of CapabilityRow buttons or a centred
 * "no matching" label in its place. refresh reads the side, the files and the catalog from the
 * controller. It makes a new search field only when the side flips, and rebuildRows replaces the
 * rows only when the list of capability ids differs from the one last shown. Typing forwards the
 * text to controller_.search, and a click on a row or Enter in the field hands a capability to
 * controller_.chooseCapability.
 */
#include "app/screens/catalog_screen.h"

#include "app/controller/palette_controller.h"
#include "app/screens/capability_row.h"
#include "app/texts/ui_texts.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/palette_style.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/segmented_switch.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace sorvane::app {

CatalogScreen::CatalogScreen(PaletteController& controller, QWidget* parent) : StageScreen(controller, parent)
{
    setObjectName(QStringLiteral("catalog-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    top_ = new QVBoxLayout(top);
    top_->setContentsMargins(16, 12, 16, 8);
    top_->setSpacing(8);
    // The first segment is the formats side, so the switch's bool goes straight to showCatalog;
    // refresh later mirrors the controller's side back with setFirstChosen.
    sides_ = new SegmentedSwitch(
        {Glyph::swapArrows, texts::q(texts::convertSide), QStringLiteral("catalog-formats")},
        {Glyph::sliders, texts::q(texts::toolsSide), QStringLiteral("catalog-tools")},
        [this](bool formats) { controller_.showCatalog(formats); }, top);
    top_->addWidget(sides_);
    summary_ = new ElidedLabel({}, TextRole::small, top, secondaryText);
    summary_->setObjectName(QStringLiteral("catalog-summary"));
    top_->addWidget(summary_);
    column->addWidget(top);

    list_ = makeScrollArea(this);
    column->addWidget(list_, 1);
    empty_ = makeLabel(texts::q(texts::noMatchingOperations), TextRole::body, this, secondaryText);
    empty_->setObjectName(QStringLiteral("catalog-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(24, 0, 24, 0);
    column->addWidget(empty_, 1);
    // search_ is still null here, so this first refresh builds the field, and initialFocus has
    // something to return once construction ends.
    refresh();
}

// Returns whichever field refresh built last, which is a different object after every change of
// side.
QWidget* CatalogScreen::initialFocus() const
{
    return search_;
}

void CatalogScreen::refresh()
{
    const bool formats = controller_.showingFormats();
    sides_->setFirstChosen(formats);
    const auto& files = controller_.files();
    // One file "a.png" gives "a.png"; three files give "3" followed by the selectedFiles text;
    // with no files the count is 0 and no kind is appended.
    QString summary = files.size() == 1 ? QString::fromStdString(files.front().name)
                                        : QString::number(files.size()) + texts::q(texts::selectedFiles);
    if (!files.empty()) {
        // Mixed as soon as any file's kind differs from the first one's: kinds image, image, pdf
        // give the mixedKinds text instead of "image".
        const bool mixed = std::any_of(files.begin(), files.end(),
                                       [&files](const SelectedFile& f) { return f.kind != files.front().kind; });
        summary += QStringLiteral(" \u00B7 ") +
                   (mixed ? texts::q(texts::mixedKinds) : QString::fromStdString(files.front().kind));
    }
    summary_->setText(summary);

    // The field is made anew (empty) when the side changes.
    if (!search_ || formats != shownSide_) {
        // Focus is read before the old field is deleted, so that typing can go on in the new field
        // when the side changes while the user is in the search.
        const bool hadFocus = search_ && search_->hasFocus();
        delete search_;
        search_ = new QLineEdit(this);
        search_->setObjectName(QStringLiteral("catalog-search"));
        search_->setPlaceholderText(texts::q(texts::findFormatHint));
        search_->setAccessibleName(texts::q(texts::findFormatHint));
        search_->setClearButtonEnabled(true);
        styleField(search_);
        search_->addAction(glyphIcon(Glyph::magnifier, palette().color(QPalette::PlaceholderText)),
                           QLineEdit::LeadingPosition);
        connect(search_, &QLineEdit::textChanged, this,
                [this](const QString& text) { controller_.search(text.toStdString()); });
        // Enter picks the first capability that can run, as a click on it would.
        connect(search_, &QLineEdit::returnPressed, this, [this] {
            for (const auto& capability : controller_.catalog())
                if (capability.available) {
                    controller_.chooseCapability(capability);
                    return;
                }
        });
        // The old field was deleted, so the new one takes the same last place in the top column,
        // under the summary.
        top_->addWidget(search_);
        shownSide_ = formats;
        if (hadFocus)
            search_->setFocus(Qt::OtherFocusReason);
    }
    rebuildRows();
}

void CatalogScreen::rebuildRows()
{
    // The catalog is taken by value and reduced to its ids in order; the ids alone decide whether
    // the rows must be rebuilt.
    const std::vector<FileCapability> catalog = controller_.catalog();
    std::vector<std::string> ids;
    for (const auto& capability : catalog)
        ids.push_back(capability.id);
    // Visibility is set before the early return, so an empty catalog shows the label in place of
    // the list even when no rows are rebuilt.
    empty_->setVisible(catalog.empty());
    list_->setVisible(!catalog.empty());
    // Same ids in the same order keep the existing row widgets, each with the FileCapability copy
    // it was built with.
    if (built_ && ids == shownIds_)
        return;
    built_ = true;
    shownIds_ = ids;
    rows_ = new QWidget(list_);
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(10, 2, 10, 10);
    column->setSpacing(0);
    for (const auto& capability : catalog) {
        auto* row = new CapabilityRow(capability, rows_);
        // The capability is captured by value, so a click chooses the row's own copy whatever the
        // catalog holds by then.
        connect(row, &QAbstractButton::clicked, this, [this, capability] { controller_.chooseCapability(capability); });
        column->addWidget(row);
    }
    // The stretch keeps a short list packed at the top of the scroll area.
    column->addStretch(1);
    list_->setWidget(rows_); // takes ownership and deletes the previous rows
    styleScrollArea(list_);
}

} // namespace sorvane::app
