/*
 * Widget-level tests of the palette's screens, built on ViewTest. Each test opens the view over a
 * scripted host with some selection. It drives the controller directly or clicks widgets found by
 * object name, calls test::settle to let queued updates land, and then reads the widgets.
 * ScreensTest adds readers for label and button texts, and a helper that answers a job by its
 * index with a jobCompleted event. The tests cover which screen each stage shows, the options and
 * capability fields, catalog search, the running and finished jobs screens (with a table of
 * endings), JobBlock's texts, and arrow-key focus on the panel.
 */
#include "app/screens/job_block.h"
#include "app/screens/jobs_screen.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/palette_button.h"
#include "app/widgets/progress_line.h"
#include "view_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using test::imageMap;
using test::pdfMap;
using test::ViewTest;
using Screen = PaletteView::Screen;

class ScreensTest : public ViewTest {
protected:
    // Returns "<missing>" when no label has that name, so a wrong screen shows up as a text
    // mismatch instead of a null dereference.
    QString labelText(const char* name)
    {
        auto* label = find<QLabel>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    // The same fallback for buttons; any QAbstractButton subclass is matched.
    QString buttonText(const char* name)
    {
        auto* button = find<QAbstractButton>(QString::fromLatin1(name));
        return button ? button->text() : QStringLiteral("<missing>");
    }

    // Answers the job at index job in the controller's job list. A "completed" status gets one
    // output, "/home/user/out<job>.png", so complete(0, "completed") sends "/home/user/out0.png",
    // the path the reveal check expects. Any other status sends no outputs and an error text.
    void complete(std::size_t job, const std::string& status)
    {
        Map payload{{"id", controller().jobs().at(job).id}, {"status", status}, {"seconds", 1.234}};
        payload["outputs"] = status == "completed" ? List{"/home/user/out" + std::to_string(job) + ".png"} : List{};
        // Only "failed" gets the damage text; any other status that is not "completed", such as
        // "cancelled", gets the cancellation text.
        if (status != "completed")
            payload["error"] = status == "failed" ? "The file is damaged." : "The conversion was cancelled.";
        host.sendEvent("jobCompleted", std::move(payload));
        test::settle();
    }
};

TEST_F(ScreensTest, TheStageChoosesTheScreen)
{
    // With no files the drop screen shows, with its built-in hint in place of a host message.
    open();
    EXPECT_EQ(paletteView().screen(), Screen::drop);
    EXPECT_EQ(labelText("drop-line"), QStringLiteral("Select a file in the file manager, then press Ctrl+Alt+C."));
    host.sendEvent("selectionResolved", {{"files", List{pdfMap("a.pdf")}}});
    test::settle();
    EXPECT_EQ(paletteView().screen(), Screen::wheel);
    controller().showCatalog(true);
    test::settle();
    EXPECT_EQ(paletteView().screen(), Screen::catalog);
    choose("split_pdf");
    EXPECT_EQ(paletteView().screen(), Screen::options);
    // Unlike split_pdf, edit_pdf leads to the editor screen instead of the options screen.
    choose("edit_pdf");
    EXPECT_EQ(paletteView().screen(), Screen::editor);
    controller().showSettings();
    test::settle();
    EXPECT_EQ(paletteView().screen(), Screen::settings);
}

// image_jpeg makes one job per file, so the button counts 3 files. images_pdf combines them into
// one PDF, so its button names the result instead.
TEST_F(ScreensTest, StartButtonNamesTheFileCountOnlyWhenEachFileIsItsOwnJob)
{
    open({imageMap("a.png"), imageMap("b.png"), imageMap("c.png")});
    choose("image_jpeg");
    EXPECT_EQ(buttonText("options-start"), QStringLiteral("Process 3 files"));
    choose("images_pdf");
    EXPECT_EQ(buttonText("options-start"), QStringLiteral("Create PDF"));
}

TEST_F(ScreensTest, OptionsShowWhatTheActionNeeds)
{
    open({pdfMap("a.pdf")});
    choose("pdf_jpeg");
    // The default quality of 0.9 is shown as a percentage.
    EXPECT_EQ(labelText("options-quality-label"), QStringLiteral("Quality \u00B7 90%"));
    EXPECT_EQ(find<ElidedLabel>(QStringLiteral("options-output-value"))->text(), QStringLiteral("JPG"));
    EXPECT_EQ(find<ElidedLabel>(QStringLiteral("options-save-to-value"))->text(),
              QStringLiteral("Beside each original"));

    choose("split_pdf");
    auto* range = find<QLineEdit>(QStringLiteral("option-range"));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->placeholderText(), QStringLiteral("1-3, 5 (blank for all)"));
    QTest::keyClicks(range, QStringLiteral("2-4"));
    // Read without a settle: each key press reaches the controller's options straight away.
    EXPECT_EQ(controller().options().at("range"), channel::Value("2-4"));
    // The field keeps its text and focus while the controller notifies on every key.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("option-range")), range);

    // Scripts the host's answer to chooseFolder. The destination arrives asynchronously, hence the
    // polling. The Save to row then shows only the folder's last path component.
    host.respondWith("chooseFolder", channel::MethodResult::success("/home/user/Exports"));
    controller().chooseFolder();
    ASSERT_TRUE(test::runUntil([&] { return controller().destination().has_value(); }));
    test::settle();
    EXPECT_EQ(find<ElidedLabel>(QStringLiteral("options-save-to-value"))->text(), QStringLiteral("Exports"));
}

// Recognize text writes text unless the searchable PDF is chosen; the notice and the output row
// speak of the output chosen, and the job carries the choice.
TEST_F(ScreensTest, RecognitionOffersASearchablePdf)
{
    open({pdfMap("a.pdf")});
    choose("ocr");
    auto* searchable = find<QAbstractButton>(QStringLiteral("options-searchable-pdf"));
    ASSERT_NE(searchable, nullptr);
    auto* textNotice = find<QWidget>(QStringLiteral("options-ocr-text-notice"));
    auto* pdfNotice = find<QWidget>(QStringLiteral("options-ocr-pdf-notice"));
    ASSERT_TRUE(textNotice && pdfNotice);
    EXPECT_FALSE(searchable->isChecked());
    // Before the switch is used the option is absent from the map, not false.
    EXPECT_EQ(controller().options().count("searchablePdf"), 0u);
    EXPECT_FALSE(textNotice->isHidden());
    EXPECT_TRUE(pdfNotice->isHidden());
    EXPECT_EQ(find<ElidedLabel>(QStringLiteral("options-output-value"))->text(), QStringLiteral("TXT"));

    searchable->click();
    test::settle();
    EXPECT_EQ(controller().options().at("searchablePdf"), channel::Value(true));
    EXPECT_TRUE(searchable->isChecked());
    EXPECT_TRUE(textNotice->isHidden());
    EXPECT_FALSE(pdfNotice->isHidden());
    EXPECT_EQ(find<ElidedLabel>(QStringLiteral("options-output-value"))->text(), QStringLiteral("PDF"));
    EXPECT_EQ(buttonText("options-start"), QStringLiteral("Recognize text"));

    // Started through the controller instead of the button; only the option sent with startJob is
    // checked.
    controller().start();
    ASSERT_TRUE(test::runUntil([&] { return !host.callsOf("startJob").empty(); }));
    auto call = host.callsOf("startJob").front();
    EXPECT_EQ(call.arguments["options"]["searchablePdf"], channel::Value(true));
}

TEST_F(ScreensTest, CapabilityFieldsEditTheirOptions)
{
    // A capability's fields come from the host's formats list. A number field shows its default as
    // text and a bool field becomes a checkable button; both are named "<capability id>-<key>".
    host.selection["formats"] = List{test::capabilityMap(
        "convert.webp", "WebP image",
        {{"warning", "Animated GIFs keep only their first frame."},
         {"fields", List{Map{{"key", "quality"}, {"label", "Quality"}, {"type", "number"}, {"default", 82}},
                         Map{{"key", "lossless"}, {"label", "Lossless"}, {"type", "bool"}, {"default", false}}}}})};
    open({imageMap("a.png")});
    controller().chooseCapability(controller().formats().front());
    test::settle();
    auto* quality = find<QLineEdit>(QStringLiteral("convert.webp-quality"));
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->text(), QStringLiteral("82"));
    quality->selectAll();
    QTest::keyClicks(quality, QStringLiteral("7.5"));
    // Text that reads as a number is stored as a number: "7.5" becomes 7.5.
    EXPECT_EQ(controller().options().at("quality"), channel::Value(7.5));
    QTest::keyClicks(quality, QStringLiteral("x"));
    // Once the text no longer reads as a number, the raw string "7.5x" is stored instead.
    EXPECT_EQ(controller().options().at("quality"), channel::Value("7.5x"));
    auto* lossless = find<QAbstractButton>(QStringLiteral("convert.webp-lossless"));
    ASSERT_NE(lossless, nullptr);
    EXPECT_FALSE(lossless->isChecked());
    lossless->click();
    test::settle();
    EXPECT_EQ(controller().options().at("lossless"), channel::Value(true));
    EXPECT_TRUE(lossless->isChecked());
}

TEST_F(ScreensTest, TheCatalogSaysWhenNothingMatches)
{
    host.selection["formats"] =
        List{test::capabilityMap("convert.mp3", "MP3 audio"),
             test::capabilityMap("convert.epub", "E-book", {{"available", false}, {"requirement", "Needs pandoc."}})};
    open({pdfMap("a.pdf")});
    controller().showCatalog(true);
    test::settle();
    // A capability with available set to false is listed but cannot be clicked.
    auto* unavailable = find<QAbstractButton>(QStringLiteral("catalog-convert.epub"));
    ASSERT_NE(unavailable, nullptr);
    EXPECT_FALSE(unavailable->isEnabled());
    auto* field = find<QLineEdit>(QStringLiteral("catalog-search"));
    QTest::keyClicks(field, QStringLiteral("zebra"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("catalog-empty"))->isVisible());
    EXPECT_EQ(labelText("catalog-empty"), QStringLiteral("No matching operations for this selection."));
    // Changing sides empties the query and the field.
    find<QAbstractButton>(QStringLiteral("catalog-tools"))->click();
    test::settle();
    EXPECT_EQ(controller().query(), "");
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("catalog-search"))->text().isEmpty());
}

TEST_F(ScreensTest, WhileJobsRunThereIsNoBackButtonAndSettingsIsDisabled)
{
    open({imageMap("a.png"), imageMap("b.png")});
    choose("image_png");
    // The back button shows on the options screen and disappears once jobs start running.
    EXPECT_TRUE(find(QStringLiteral("panel-back"))->isVisible());
    controller().start();
    test::settle();
    EXPECT_EQ(paletteView().screen(), Screen::jobs);
    EXPECT_FALSE(find(QStringLiteral("panel-back"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("panel-settings"))->isEnabled());
    EXPECT_EQ(labelText("jobs-headline"), QStringLiteral("A moment of transformation."));

    // A running job without a total shows a sweeping bar and "Preparing files…".
    auto* bar = find<ProgressLine>(QStringLiteral("job-progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->indeterminate());
    EXPECT_EQ(labelText("job-progress-text"), QStringLiteral("Preparing files\u2026"));
    // With 2 of 8 done, the bar becomes determinate at 2 / 8 = 0.25 and the text gives both
    // counts.
    host.sendEvent("jobProgress", {{"id", controller().jobs().at(0).id}, {"completed", 2}, {"total", 8}});
    test::settle();
    EXPECT_FALSE(bar->indeterminate());
    EXPECT_DOUBLE_EQ(bar->fraction(), 0.25);
    EXPECT_EQ(labelText("job-progress-text"), QStringLiteral("2 of 8 processed \u00B7 verifying and saving"));

    find<QAbstractButton>(QStringLiteral("jobs-cancel"))->click();
    test::settle();
    // After the first click the cancel button reports that it is stopping and stays disabled.
    EXPECT_EQ(buttonText("jobs-cancel"), QStringLiteral("Stopping safely\u2026"));
    EXPECT_FALSE(find(QStringLiteral("jobs-cancel"))->isEnabled());
}

// One finished run: statuses lists each job's end in order, with the headline and summary line
// expected for it.
struct FinishCase {
    const char* name;
    std::vector<std::string> statuses;
    QString headline;
    QString summary;
};

class FinishedTest : public ScreensTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishedTest, HeadlineAndSummaryFollowTheJobsEnds)
{
    const auto& c = GetParam();
    List files;
    // One image per status, because image_png makes one job per file, so complete(i, ...) answers
    // the job for file i.
    for (std::size_t i = 0; i < c.statuses.size(); ++i)
        files.push_back(imageMap("f" + std::to_string(i) + ".png"));
    open(files);
    choose("image_png");
    controller().start();
    test::settle();
    for (std::size_t i = 0; i < c.statuses.size(); ++i)
        complete(i, c.statuses[i]);
    EXPECT_EQ(controller().stage(), PaletteStage::finished);
    EXPECT_EQ(labelText("jobs-headline"), c.headline);
    EXPECT_EQ(labelText("jobs-line"), c.summary);
    // The reveal button exists only when at least one job completed; the done button is always
    // there.
    const bool outputs = std::count(c.statuses.begin(), c.statuses.end(), "completed") > 0;
    EXPECT_EQ(find(QStringLiteral("jobs-reveal")) != nullptr, outputs);
    ASSERT_NE(find(QStringLiteral("jobs-done")), nullptr);
    if (outputs) {
        EXPECT_EQ(buttonText("jobs-reveal"), QStringLiteral("Show in Folder"));
        find<QAbstractButton>(QStringLiteral("jobs-reveal"))->click();
        test::settle();
        ASSERT_EQ(host.callsOf("reveal").size(), 1u);
        // The first path sent to reveal is job 0's output, as built by complete().
        EXPECT_EQ(host.callsOf("reveal")[0].arguments["paths"].asList().at(0), channel::Value("/home/user/out0.png"));
    }
    find<QAbstractButton>(QStringLiteral("jobs-done"))->click();
    test::settle();
    EXPECT_EQ(paletteView().screen(), Screen::wheel);
}

// In these rows any failure gives "A little attention needed." even with cancellations, a
// cancellation without failure gives "Stopped, safely.", and only completions give the ready
// headline. Zero counts of failed or cancelled jobs are left out of the summary, but "0 completed"
// is kept.
INSTANTIATE_TEST_SUITE_P(
    Ends, FinishedTest,
    ::testing::Values(
        FinishCase{"AllCompleted",
                   {"completed", "completed"},
                   QStringLiteral("Ready for what\u2019s next."),
                   QStringLiteral("2 completed. Your originals are preserved.")},
        FinishCase{"CompletedAndCancelled",
                   {"completed", "cancelled"},
                   QStringLiteral("Stopped, safely."),
                   QStringLiteral("1 completed \u00B7 1 cancelled. Your originals are preserved.")},
        FinishCase{"OneFailed",
                   {"completed", "failed", "cancelled"},
                   QStringLiteral("A little attention needed."),
                   QStringLiteral("1 completed \u00B7 1 failed \u00B7 1 cancelled. Your originals are preserved.")},
        FinishCase{"NothingMade",
                   {"failed"},
                   QStringLiteral("A little attention needed."),
                   QStringLiteral("0 completed \u00B7 1 failed. Your originals are preserved.")}),
    test::RowName());

TEST(JobBlockTexts, CompletedJobsNameTheirOutputsAndTime)
{
    ConversionJob job;
    // Two inputs make one job, which is named by its input count.
    job.inputs = {SelectedFile{"/a/x.pdf", "x.pdf", "pdf", "1 page"},
                  SelectedFile{"/a/y.pdf", "y.pdf", "pdf", "1 page"}};
    job.outputs = {"/a/x.png"};
    job.seconds = 1.5;
    EXPECT_EQ(JobBlock::nameOf(job), QStringLiteral("2 files combined"));
    // The output count takes a plural from two outputs on, and the seconds are written with two
    // decimals, 1.5 as "1.50s".
    EXPECT_EQ(JobBlock::outputsText(job), QStringLiteral("1 output \u00B7 1.50s"));
    job.outputs.push_back("/a/y.png");
    EXPECT_EQ(JobBlock::outputsText(job), QStringLiteral("2 outputs \u00B7 1.50s"));
}

TEST_F(ScreensTest, DownAndUpMoveTheFocusOnThePanel)
{
    open();
    auto* choose = find(QStringLiteral("drop-choose"));
    QWidget* before = QApplication::focusWidget();
    // The first Down is sent to whatever holds focus, or to the view when nothing does, and must
    // move the focus somewhere.
    QTest::keyClick(before ? before : view.get(), Qt::Key_Down);
    EXPECT_NE(QApplication::focusWidget(), before);
    int moves = 0;
    // At most eight more Down presses are allowed to reach the drop screen's choose button; Up
    // from there must move the focus away again.
    while (QApplication::focusWidget() != choose && moves++ < 8)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), choose);
    QTest::keyClick(choose, Qt::Key_Up);
    EXPECT_NE(QApplication::focusWidget(), choose);
}

} // namespace
} // namespace sorvane::app
