/*
 * Shows the options of the controller's chosen action and keeps them in step with the controller.
 * The constructor builds only the fixed start area. build makes the scrolling page above it from
 * the action's id and selected capability, and refresh rebuilds that page only when identity
 * changes, then copies the controller's state into the controls, runs every check to enable or
 * disable the start button, and runs the refreshers. Fields write into the controller as they are
 * edited, and refresh reads the state back. startLabel gives the start button its text.
 */
#include "app/screens/options_screen.h"

#include "app/controller/option_defaults.h"
#include "app/controller/palette_controller.h"
#include "app/screens/file_tile.h"
#include "app/screens/option_fields.h"
#include "app/texts/ui_texts.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/palette_button.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/step_slider.h"
#include "app/widgets/text_role.h"
#include "app/widgets/toggle_switch.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace sorvane::app {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

double qualityOf(const channel::Map& options)
{
    // A missing or non-numeric quality counts as 0.9; an int such as 1 reads as 1.0.
    auto it = options.find("quality");
    if (it == options.end())
        return 0.9;
    if (it->second.isDouble())
        return it->second.asDouble();
    if (it->second.isInt())
        return static_cast<double>(it->second.asInt());
    return 0.9;
}

QString percent(double quality)
{
    // 0.9 gives "90%".
    return QString::number(std::lround(quality * 100)) + QLatin1Char('%');
}

} // namespace

QString startLabel(const PaletteController& controller)
{
    const auto& action = controller.action();
    if (!action)
        return {};
    const std::size_t n = controller.files().size();
    // For example, 40 files with an action that runs one job per file give the prefix, "40" and
    // the suffix; one file, or an action that combines the selection, shows the action's title.
    if (n > 1 && !action->combinesSelection)
        return texts::q(texts::processPrefix) + QString::number(n) + texts::q(texts::processSuffix);
    return text(action->title);
}

OptionsScreen::OptionsScreen(PaletteController& controller, QWidget* parent) : StageScreen(controller, parent)
{
    setObjectName(QStringLiteral("options-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The start button and the promise below it stay in view however long the page is, with
    // room above the panel's footer.
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("options-actions"));
    auto* column = new QVBoxLayout(actions);
    column->setContentsMargins(18, 8, 18, 10);
    column->setSpacing(6);
    start_ = new PaletteButton(PaletteButton::Variant::filled, QString(), actions, Glyph::arrowRight);
    start_->setObjectName(QStringLiteral("options-start"));
    connect(start_, &QAbstractButton::clicked, this, [this] { controller_.start(); });
    column->addWidget(start_);
    QLabel* originals = makeLabel(texts::q(texts::originalsStay), TextRole::small, actions, secondaryText);
    originals->setObjectName(QStringLiteral("options-originals"));
    originals->setAlignment(Qt::AlignHCenter);
    column->addWidget(originals);
    layout->addWidget(actions);
    // page_ is still null here, so this first refresh builds the page.
    refresh();
}

QWidget* OptionsScreen::initialFocus() const
{
    // The first line edit found on the page, or none when no text field was built.
    return page_ ? page_->widget()->findChild<QLineEdit*>() : nullptr;
}

QString OptionsScreen::identity() const
{
    // The action id, plus "|" and the capability id when a capability is selected; empty without
    // an action.
    QString id = controller_.action() ? text(controller_.action()->id) : QString();
    if (controller_.selectedCapability())
        id += QLatin1Char('|') + text(controller_.selectedCapability()->id);
    return id;
}

void OptionsScreen::build()
{
    identity_ = identity();
    // The refreshers and checks capture widgets of the old page, and the pointers below point into
    // it, so all of them are dropped before the new page is made.
    refreshers_.clear();
    checks_.clear();
    qualityLabel_ = nullptr;
    quality_ = nullptr;
    reset_ = nullptr;
    // Deleted later, not now, because a rebuild can start from the reset button's click on this
    // very page.
    if (page_)
        page_->deleteLater();
    QVBoxLayout* column = nullptr;
    page_ = makeScrollPage(this, column);
    // At index 0 with stretch 1, the page takes the height above the start area.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, page_, 1);
    QWidget* content = page_->widget();
    // Without an action the page stays empty.
    if (!controller_.action())
        return;
    const ConversionAction& action = *controller_.action();
    const std::string& id = action.id;

    column->addWidget(makeFileTile(controller_.files(), content));
    column->addSpacing(4);
    QLabel* title = makeLabel(text(action.title), TextRole::headline, content);
    title->setObjectName(QStringLiteral("options-title"));
    title->setWordWrap(true);
    column->addWidget(title);
    QLabel* subtitle = makeLabel(text(action.subtitle), TextRole::body, content, secondaryText);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addWidget(makeInfoRow(texts::q(texts::output), text(action.outputExtension).toUpper(),
                                  QStringLiteral("options-output"), content));

    if (controller_.selectedCapability())
        addCapabilityFields(column);
    // Any id containing "jpeg" gets the slider, so "pdf_jpeg" gets both the slider and the page
    // export fields.
    if (id.find("jpeg") != std::string::npos)
        addQuality(column);
    if (id == "pdf_png" || id == "pdf_jpeg")
        addPageExport(column);
    if (id == "split_pdf")
        column->addWidget(makeTextOption(controller_, "range", texts::q(texts::pagesToExtract),
                                         texts::q(texts::pagesHint), QString(), OptionParse::text, content));
    if (id == "resize") {
        // Sides from 16 to 16384 whole pixels; both messages are the same text.
        const OptionBounds side{16, 16384, true, texts::q(texts::dimensionRange), texts::q(texts::dimensionRange)};
        column->addWidget(makeTextOption(controller_, "maxDimension", texts::q(texts::maximumSide), QString(),
                                         QStringLiteral("px"), OptionParse::integer, content, {}, side, &checks_));
        QLabel* note = makeLabel(texts::q(texts::resizeNote), TextRole::small, content, secondaryText);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (id == "ocr")
        addRecognitionOutput(column);
    if (id == "extract_text")
        column->addWidget(makeNotice(Glyph::textLines, texts::q(texts::extractTextNotice), content));

    // The reset button appears only when the action and capability have option rules.
    if (!optionRules(action, controller_.selectedCapability()).empty()) {
        reset_ = new PaletteButton(PaletteButton::Variant::text, texts::q(texts::resetToDefaults), content,
                                   Glyph::rotateClockwise);
        reset_->setObjectName(QStringLiteral("options-reset"));
        connect(reset_, &QAbstractButton::clicked, this, [this] {
            controller_.resetOptions();
            // The fields show the defaults: they are made again from the options.
            identity_.clear();
            refresh();
        });
        column->addWidget(reset_, 0, Qt::AlignLeft);
    }

    column->addSpacing(2);
    column->addWidget(makeDivider(content));
    QWidget* saveRow = makeInfoRow(texts::q(texts::saveTo), QString(), QStringLiteral("options-save-to"), content);
    // The value label inside the info row, found by the name the row gives it.
    saveTo_ = saveRow->findChild<ElidedLabel*>(QStringLiteral("options-save-to-value"));
    column->addWidget(saveRow);
    auto* folder =
        new PaletteButton(PaletteButton::Variant::text, texts::q(texts::chooseAnotherFolder), content, Glyph::folder);
    folder->setObjectName(QStringLiteral("options-folder"));
    connect(folder, &QAbstractButton::clicked, this, [this] { controller_.chooseFolder(); });
    column->addWidget(folder, 0, Qt::AlignLeft);
    column->addWidget(makeSwitchRow(texts::q(texts::openResult), QString(), openAfter_, content));
    openAfter_->setObjectName(QStringLiteral("options-open-after"));
    connect(openAfter_, &QAbstractButton::clicked, this, [this](bool on) { controller_.setOpenAfter(on); });
    column->addStretch(1);
    // Enter in any field starts the action, as the button does (and only when it may).
    for (QLineEdit* field : content->findChildren<QLineEdit*>())
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (start_->isEnabled())
                start_->click();
        });
    // Focus moves only while the screen is shown, so a rebuild out of view does not take the
    // keyboard.
    if (isVisible())
        if (QWidget* first = initialFocus())
            first->setFocus(Qt::OtherFocusReason);
}

void OptionsScreen::addCapabilityFields(QVBoxLayout* column)
{
    QWidget* content = page_->widget();
    const FileCapability& capability = *controller_.selectedCapability();
    if (!capability.warning.empty())
        column->addWidget(makeNotice(Glyph::information, text(capability.warning), content));
    for (const auto& field : capability.fields)
        column->addWidget(makeCapabilityField(controller_, capability.id, field, content, refreshers_, checks_));
}

void OptionsScreen::addQuality(QVBoxLayout* column)
{
    QWidget* content = page_->widget();
    column->addWidget(makeNotice(Glyph::opacity, texts::q(texts::jpegNotice), content));
    qualityLabel_ = makeLabel({}, TextRole::label, content);
    qualityLabel_->setObjectName(QStringLiteral("options-quality-label"));
    column->addWidget(qualityLabel_);
    // Ten positions from 0.1 to 1.0: nine steps.
    quality_ = new StepSlider(content);
    quality_->setObjectName(QStringLiteral("options-quality"));
    quality_->setRange(1, 10);
    quality_->setPageStep(1);
    connect(quality_, &QSlider::valueChanged, this, [this](int step) {
        double value = step / 10.0;
        // The option is written only when the position differs from the stored quality; the
        // tolerance absorbs the rounding of step / 10.0.
        if (std::abs(value - qualityOf(controller_.options())) > 1e-9)
            controller_.updateOptions("quality", value);
    });
    column->addWidget(quality_);
}

void OptionsScreen::addRecognitionOutput(QVBoxLayout* column)
{
    QWidget* content = page_->widget();
    ToggleSwitch* searchable = nullptr;
    column->addWidget(
        makeSwitchRow(texts::q(texts::searchablePdf), texts::q(texts::searchablePdfNote), searchable, content));
    searchable->setObjectName(QStringLiteral("options-searchable-pdf"));
    connect(searchable, &QAbstractButton::clicked, this,
            [this](bool on) { controller_.updateOptions("searchablePdf", on); });
    // The notice speaks of the output chosen, and the output row names its format.
    QWidget* textNotice = makeNotice(Glyph::documentScanner, texts::q(texts::ocrNotice), content);
    textNotice->setObjectName(QStringLiteral("options-ocr-text-notice"));
    column->addWidget(textNotice);
    QWidget* pdfNotice = makeNotice(Glyph::documentScanner, texts::q(texts::ocrPdfNotice), content);
    pdfNotice->setObjectName(QStringLiteral("options-ocr-pdf-notice"));
    column->addWidget(pdfNotice);
    auto* output = content->findChild<ElidedLabel*>(QStringLiteral("options-output-value"));
    // Read before any refresher runs, so it keeps the action's own output format, set upper case
    // by build, to restore when the PDF switch is off.
    const QString textFormat = output->text();
    refreshers_.push_back([this, searchable, textNotice, pdfNotice, output, textFormat] {
        const auto it = controller_.options().find("searchablePdf");
        const bool pdf = it != controller_.options().end() && it->second.isBool() && it->second.asBool();
        searchable->setChecked(pdf);
        textNotice->setVisible(!pdf);
        pdfNotice->setVisible(pdf);
        output->setText(pdf ? QStringLiteral("PDF") : textFormat);
    });
}

void OptionsScreen::addPageExport(QVBoxLayout* column)
{
    QWidget* content = page_->widget();
    column->addWidget(makeTextOption(controller_, "pageRange", texts::q(texts::pagesToExport),
                                     texts::q(texts::pagesHint), QString(), OptionParse::text, content));
    // Whole numbers between the resolution limits from the option defaults.
    const OptionBounds perInch{static_cast<double>(minResolution), static_cast<double>(maxResolution), true,
                               texts::q(texts::resolutionRange), texts::q(texts::resolutionRange)};
    // Empty, the field shows the engine's default and leaves the option out.
    column->addWidget(makeTextOption(controller_, "resolution", texts::q(texts::resolution),
                                     QString::number(defaultResolution), texts::q(texts::resolutionUnit),
                                     OptionParse::wholeOrDefault, content, {}, perInch, &checks_));
}

void OptionsScreen::refresh()
{
    // Rebuild when no page exists yet or the action or capability has changed since the last
    // build.
    if (!page_ || identity() != identity_)
        build();
    if (!controller_.action())
        return;
    if (quality_) {
        const double value = qualityOf(controller_.options());
        const QString shown = percent(value);
        qualityLabel_->setText(texts::q(texts::quality) + shown);
        // Without the blocker, setValue would emit valueChanged and write the quality back.
        QSignalBlocker block(quality_);
        // 0.9 sets position 9; a stored 0.25 rounds to position 3 while the label shows 25%.
        quality_->setValue(static_cast<int>(std::lround(value * 10)));
        quality_->setToolTip(shown);
        quality_->setAccessibleName(shown);
    }
    const auto& destination = controller_.destination();
    // Only the folder's name is shown; with no destination each result goes beside its original.
    saveTo_->setText(destination ? QFileInfo(text(*destination)).fileName() : texts::q(texts::besideEachOriginal));
    openAfter_->setChecked(controller_.openAfter());
    if (reset_)
        reset_->setEnabled(!controller_.optionsAreDefaults());
    start_->setText(startLabel(controller_));
    start_->setAccessibleName(start_->text());
    bool runnable = true;
    for (const auto& check : checks_)
        runnable = check() && runnable;
    start_->setEnabled(runnable);
    // Run last, after the page's own controls, so each refresher sees the current options.
    for (const auto& refresher : refreshers_)
        refresher();
}

} // namespace sorvane::app
