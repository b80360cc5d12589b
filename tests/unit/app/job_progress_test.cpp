// The jobs screen while work goes on and after it: the input in work and how far into it, over
// the real channel from a scripted host, and the placed results each with their own "Show in
// Folder", also when the run was cancelled between files.
#include "app/screens/job_block.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/glyph_button.h"
#include "app/widgets/progress_line.h"
#include "view_fixture.h"

#include <QLabel>

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using test::imageMap;
using test::ViewTest;

// Each helper that sends a host event then calls test::settle, so the view has caught up before
// the test asserts on its widgets.
class JobProgressTest : public ViewTest {
protected:
    QString activityText()
    {
        auto* label = find<ElidedLabel>(QStringLiteral("job-activity"));
        // "<hidden>" covers both a missing label and an invisible one, so a single comparison
        // checks either.
        return label && label->isVisible() ? label->text() : QStringLiteral("<hidden>");
    }

    ProgressLine* bar() { return find<ProgressLine>(QStringLiteral("job-progress")); }

    void sendActivity(std::size_t job, std::int64_t item, std::int64_t items, const std::string& name,
                      std::optional<double> fraction = std::nullopt)
    {
        // Jobs are addressed by their position in the controller's list, and the event carries
        // that job's id. A fraction is added only when one is given, so tests can drive both the
        // fraction path and the no-fraction path.
        Map payload{{"id", controller().jobs().at(job).id}, {"item", item}, {"items", items}, {"name", name}};
        if (fraction)
            payload["fraction"] = *fraction;
        host.sendEvent("jobActivity", std::move(payload));
        test::settle();
    }

    void complete(std::size_t job, const std::string& status, List outputs = {})
    {
        Map payload{{"id", controller().jobs().at(job).id}, {"status", status}, {"seconds", 0.5}};
        payload["outputs"] = std::move(outputs);
        // A cancelled status also carries an error message, alongside the outputs.
        if (status == "cancelled")
            payload["error"] = "Cancelled. Your source files are unchanged.";
        host.sendEvent("jobCompleted", std::move(payload));
        test::settle();
    }

    std::vector<GlyphButton*> revealButtons()
    {
        const QList<GlyphButton*> buttons = view->findChildren<GlyphButton*>(QStringLiteral("placed-reveal"));
        // The QList is copied into a std::vector so its size compares directly with std::size_t
        // counts.
        return {buttons.begin(), buttons.end()};
    }
};

TEST_F(JobProgressTest, AJobOverManyFilesNamesTheFileInWorkAndMovesItsBarPerFile)
{
    open({test::fileMap("photos", "image", "1200 \xC3\x97 800 PNG")});
    choose("images_pdf");
    controller().start();
    test::settle();
    ASSERT_NE(bar(), nullptr);
    // Before any report arrives the bar sweeps and the activity label is hidden.
    EXPECT_TRUE(bar()->indeterminate());
    EXPECT_EQ(activityText(), QStringLiteral("<hidden>"));

    // The host says which file it waits for, then that it finished it.
    sendActivity(0, 3, 40, "[3] what?*%.jpg");
    // Brackets, '?', '*' and '%' in the name reach the label unchanged.
    EXPECT_EQ(activityText(), QStringLiteral("File 3 of 40 \u00B7 [3] what?*%.jpg"));
    // A jobProgress of 3 of 40 fixes the bar at 0.075, and the caption switches from the preparing
    // text to the count.
    host.sendEvent("jobProgress", {{"id", controller().jobs().at(0).id}, {"completed", 3}, {"total", 40}});
    test::settle();
    EXPECT_FALSE(bar()->indeterminate());
    EXPECT_NEAR(bar()->fraction(), 3.0 / 40.0, 0.001);
    EXPECT_EQ(find<QLabel>(QStringLiteral("job-progress-text"))->text(),
              QStringLiteral("3 of 40 processed \u00B7 verifying and saving"));

    // A report that comes after the job ended changes nothing.
    complete(0, "completed", List{"/home/user/photos-combined.pdf"});
    sendActivity(0, 4, 40, "late.jpg");
    // The late report for item 4 is ignored, so the item recorded before completion, 3, remains.
    EXPECT_EQ(controller().jobs().at(0).activityItem, 3);
}

TEST_F(JobProgressTest, ALongEncodeShowsHowFarItHasComeInsteadOfPreparing)
{
    open({test::fileMap("-clip [1].mp4", "video", "0:20 \u00B7 H.264")});
    controller().chooseCapability(FileCapability::fromMap(test::capabilityMap("convert.mp3", "MP3")));
    controller().start();
    test::settle();
    EXPECT_TRUE(bar()->indeterminate());
    EXPECT_EQ(find<QLabel>(QStringLiteral("job-progress-text"))->text(), QStringLiteral("Preparing files\u2026"));

    // The first report carries fraction 0.0 and the second 0.425. The bar follows the latest one.
    sendActivity(0, 1, 1, "-clip [1].mp4", 0.0);
    sendActivity(0, 1, 1, "-clip [1].mp4", 0.425);
    EXPECT_FALSE(bar()->indeterminate());
    EXPECT_NEAR(bar()->fraction(), 0.425, 0.001);
    // A fraction of 0.425 is shown as "42% processed".
    EXPECT_EQ(activityText(), QStringLiteral("42% processed"));
    // While a percentage is shown, the separate progress caption is hidden.
    EXPECT_FALSE(find<QLabel>(QStringLiteral("job-progress-text"))->isVisible());

    // Without a fraction nothing says how far the file is: the bar sweeps and the line says so.
    sendActivity(0, 1, 1, "-clip [1].mp4");
    EXPECT_TRUE(bar()->indeterminate());
    EXPECT_EQ(find<QLabel>(QStringLiteral("job-progress-text"))->text(), QStringLiteral("Preparing files\u2026"));
}

TEST_F(JobProgressTest, EachPlacedResultIsListedWithItsOwnShowInFolder)
{
    open({imageMap("a.png")});
    choose("pdf_png");
    controller().start();
    test::settle();
    // The third output arrives as raw bytes rather than text. Its 0xE9 byte is not valid UTF-8 on
    // its own.
    const List outputs{"/home/user/[1] a-page-1.png", "/home/user/-a?*%-page-2.png",
                       channel::Value(channel::Bytes{'/', 'h', '/', 'c', 'a', 'f', 0xE9, '.', 'p', 'n', 'g'})};
    complete(0, "completed", outputs);
    const auto buttons = revealButtons();
    ASSERT_EQ(buttons.size(), 3u);
    auto names = view->findChildren<ElidedLabel*>(QStringLiteral("placed-name"));
    ASSERT_EQ(names.size(), 3);
    // Each row shows only the file name of its path, never the folder.
    EXPECT_EQ(names[0]->text(), QStringLiteral("[1] a-page-1.png"));
    EXPECT_EQ(names[1]->text(), QStringLiteral("-a?*%-page-2.png"));
    // The byte that is not valid UTF-8 is displayed as the replacement character.
    EXPECT_EQ(names[2]->text(), QStringLiteral("caf\uFFFD.png"));
    EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Show in Folder"));
    // The accessible name adds the file name, so assistive tools can tell apart buttons that share
    // one tooltip.
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("Show in Folder: -a?*%-page-2.png"));

    // Each click sends its own reveal call with a one-path list, so two clicks give two calls.
    buttons[1]->click();
    buttons[2]->click();
    test::settle();
    const auto reveals = host.callsOf("reveal");
    ASSERT_EQ(reveals.size(), 2u);
    EXPECT_EQ(reveals[0].arguments["paths"], channel::Value(List{"/home/user/-a?*%-page-2.png"}));
    // A name that is not UTF-8 goes back as the bytes it came as.
    EXPECT_EQ(reveals[1].arguments["paths"], channel::Value(List{outputs[2]}));
}

TEST_F(JobProgressTest, ManyResultsListTheFirstAndCountTheRest)
{
    open({imageMap("a.png")});
    choose("pdf_png");
    controller().start();
    test::settle();
    List outputs;
    // This builds listedResults + 5 outputs. Only listedResults of them get rows, and the other 5
    // are summed up in the placed-more label.
    for (int i = 1; i <= JobBlock::listedResults + 5; ++i)
        outputs.push_back("/home/user/a-page-" + std::to_string(i) + ".png");
    complete(0, "completed", outputs);
    EXPECT_EQ(revealButtons().size(), static_cast<std::size_t>(JobBlock::listedResults));
    auto* more = find<QLabel>(QStringLiteral("placed-more"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("+ 5 more results"));
}

TEST_F(JobProgressTest, CancellingBetweenFilesKeepsWhatWasPlacedListed)
{
    // There are three inputs, and the queue reports one job per file, so indexes 0 to 2 each have
    // a job.
    open({imageMap("-one [1].png"), imageMap("two?.png"), imageMap("three%.png")});
    choose("image_jpeg");
    controller().start();
    test::settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("jobs-queue"))->text(), QStringLiteral("File 1 of 3 \u00B7 -one [1].png"));
    // Completing the first job is what starts the second one.
    complete(0, "completed", List{"/home/user/-one [1].jpg"});
    // The second file is in work when the user cancels; the third never starts.
    ASSERT_EQ(controller().jobs().at(1).status, JobStatus::running);
    EXPECT_EQ(find<QLabel>(QStringLiteral("jobs-queue"))->text(), QStringLiteral("File 2 of 3 \u00B7 two?.png"));
    // What the first placed is listed while the second runs.
    EXPECT_EQ(revealButtons().size(), 1u);
    // Cancel sends one cancelJob for the running job. The queued third job is marked cancelled at
    // once and is never started.
    find<QAbstractButton>(QStringLiteral("jobs-cancel"))->click();
    test::settle();
    EXPECT_EQ(host.callsOf("cancelJob").size(), 1u);
    EXPECT_EQ(controller().jobs().at(2).status, JobStatus::cancelled);
    // The host's cancelled report for the second job is what ends the run.
    complete(1, "cancelled");

    EXPECT_EQ(controller().stage(), PaletteStage::finished);
    EXPECT_EQ(find<QLabel>(QStringLiteral("jobs-headline"))->text(), QStringLiteral("Stopped, safely."));
    EXPECT_FALSE(find<QLabel>(QStringLiteral("jobs-queue"))->isVisible());
    // Only the first two jobs were ever sent to the host.
    EXPECT_EQ(host.callsOf("startJob").size(), 2u);
    const auto buttons = revealButtons();
    ASSERT_EQ(buttons.size(), 1u);
    // The first job's result stays listed and can still be revealed after the stop.
    buttons[0]->click();
    test::settle();
    ASSERT_EQ(host.callsOf("reveal").size(), 1u);
    EXPECT_EQ(host.callsOf("reveal")[0].arguments["paths"], channel::Value(List{"/home/user/-one [1].jpg"}));
}

TEST(JobBlockTexts, TheBarFollowsTheFileInWorkAndNeverGoesBack)
{
    ConversionJob job;
    job.status = JobStatus::running;
    // With no total there is no fraction, and the bar stays indeterminate.
    EXPECT_FALSE(JobBlock::doneFraction(job));
    job.total = 4;
    job.completed = 1;
    EXPECT_DOUBLE_EQ(*JobBlock::doneFraction(job), 0.25);
    // File 2 of 4, half done: 1.5 of 4.
    job.activityItem = 2;
    job.activityItems = 4;
    job.activityName = "b.wav";
    job.activityFraction = 0.5;
    // File 2 in work means one file is done, plus 0.5 of the current one. That gives (1 + 0.5) / 4
    // = 0.375.
    EXPECT_DOUBLE_EQ(*JobBlock::doneFraction(job), 0.375);
    EXPECT_EQ(JobBlock::activityText(job), QStringLiteral("File 2 of 4 \u00B7 b.wav \u00B7 50%"));
    // Counted pages may run ahead of the file in work; the bar keeps the larger.
    job.completed = 3;
    // Three completed of four gives 0.75, which is larger than the activity-based 0.375, so 0.75
    // is used.
    EXPECT_DOUBLE_EQ(*JobBlock::doneFraction(job), 0.75);
}

} // namespace
} // namespace sorvane::app
