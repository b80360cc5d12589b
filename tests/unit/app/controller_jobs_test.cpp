/*
 * Tests how the controller turns a selection and a chosen action into jobs sent to the scripted
 * host. They cover one merge job versus one job per file, a queue that starts the next job only
 * after jobCompleted, cancellation, failed starts, opening outputs afterwards, page edits and
 * chosen destinations. They also check which job events are ignored. Most tests run select,
 * chooseAction and start, then wait for startJob calls and answer them with jobCompleted events
 * through complete.
 */
#include "controller_fixture.h"

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using channel::MethodResult;
using channel::Value;
using test::ControllerTest;
using test::imageMap;
using test::pdfMap;
using enum JobStatus;

// Inputs of a startJob call, in the order the host receives them.
List pathsOf(const channel::MethodCall& call)
{
    return call.arguments["inputs"].asList();
}

TEST_F(ControllerTest, MergingThreePdfsIsOneJobWithPathsInSelectionOrder)
{
    // The order is not alphabetical, and the middle name has escaped non-ASCII bytes and a second
    // dot; the expected inputs show that both order and bytes pass through unchanged.
    select({pdfMap("c.pdf"), pdfMap("Relat\xC3\xB3rio.final.pdf"), pdfMap("a.pdf")});
    controller.chooseAction(native("merge_pdf"));
    controller.start();
    EXPECT_EQ(controller.stage(), PaletteStage::working);
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    test::settle();
    ASSERT_EQ(controller.jobs().size(), 1u);
    auto call = host.callsOf("startJob")[0];
    EXPECT_EQ(call.arguments["id"], Value(controller.jobs()[0].id));
    EXPECT_EQ(call.arguments["action"], Value("merge_pdf"));
    EXPECT_EQ(pathsOf(call), (List{"/home/user/Documents/c.pdf", "/home/user/Documents/Relat\xC3\xB3rio.final.pdf",
                                   "/home/user/Documents/a.pdf"}));
    EXPECT_TRUE(call.arguments["destination"].isNull());
    // No option was touched, yet the merge job still carries the same options map that choosing an
    // action sets.
    EXPECT_EQ(call.arguments["options"], Value(Map{{"quality", 0.9}, {"maxDimension", 1600}, {"range", ""}}));
    EXPECT_EQ(controller.jobs()[0].status, running);
}

TEST_F(ControllerTest, APathThatIsNotUtf8GoesBackAsTheSameBytes)
{
    // The byte 0xFF never occurs in UTF-8, so this path can only travel as Bytes; the display name
    // is a separate string.
    const std::string bad = "/home/user/bad\xff.pdf";
    const Value bytes(channel::Bytes(bad.begin(), bad.end()));
    Map file = pdfMap("bad\xEF\xBF\xBD.pdf");
    file["path"] = bytes;
    select({file});
    controller.chooseAction(native("extract_text"));
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    EXPECT_EQ(pathsOf(host.callsOf("startJob")[0]), List{bytes});
    test::settle();
    const std::string placed = "/home/user/bad\xff.txt";
    // The output also comes back as Bytes. It is stored as the same raw std::string and is sent to
    // reveal as Bytes again.
    event("jobCompleted", {{"id", controller.jobs()[0].id},
                           {"status", "completed"},
                           {"outputs", List{Value(channel::Bytes(placed.begin(), placed.end()))}}});
    ASSERT_EQ(controller.jobs()[0].outputs, std::vector<std::string>{placed});
    controller.outputAction("reveal");
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("reveal").size() == 1; }));
    EXPECT_EQ(host.callsOf("reveal")[0].arguments["paths"],
              Value(List{Value(channel::Bytes(placed.begin(), placed.end()))}));
}

TEST_F(ControllerTest, ThreeImageConversionsRunOneAfterAnother)
{
    select({imageMap("1.png"), imageMap("2.png"), imageMap("3.png")});
    controller.chooseAction(native("image_png"));
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    test::settle();
    // Three files give three jobs, but only the first is started; the others wait as queued.
    EXPECT_EQ(statuses(), (std::vector<JobStatus>{running, queued, queued}));
    EXPECT_EQ(host.callsOf("startJob").size(), 1u);

    event("jobProgress", {{"id", controller.jobs()[0].id}, {"completed", 1}, {"total", 2}});
    EXPECT_EQ(controller.jobs()[0].completed, 1);
    EXPECT_EQ(controller.jobs()[0].total, 2);

    // The second startJob is sent only after this report. The failure of job 1 does not stop job 2
    // from starting.
    complete(0, "completed", {"/out/1-converted-2.png"});
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 2; }));
    EXPECT_EQ(pathsOf(host.callsOf("startJob")[1]), (List{"/home/user/Documents/2.png"}));
    complete(1, "failed");
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 3; }));
    complete(2, "completed", {"/out/3.png"});

    EXPECT_EQ(statuses(), (std::vector<JobStatus>{completed, failed, completed}));
    EXPECT_EQ(controller.jobs()[1].error, "The file is damaged.");
    EXPECT_EQ(controller.jobs()[0].seconds, 1.5);
    EXPECT_EQ(controller.stage(), PaletteStage::finished);
    // Only completed jobs add output paths, in job order; the failed job adds none.
    EXPECT_EQ(controller.outputs(), (std::vector<std::string>{"/out/1-converted-2.png", "/out/3.png"}));
    // Ids are "job-" + microseconds + "-" + the controller's counter, which starts at 0.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& id = controller.jobs()[i].id;
        // rfind at position 0 is a prefix test.
        EXPECT_EQ(id.rfind("job-", 0), 0u) << id;
        EXPECT_TRUE(id.ends_with("-" + std::to_string(i))) << id;
    }
}

TEST_F(ControllerTest, CancelMarksQueuedJobsAtOnceAndTheRunningOneWhenTheHostReports)
{
    select({imageMap("1.png"), imageMap("2.png"), imageMap("3.png")});
    controller.chooseAction(native("image_jpeg"));
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    // The queued jobs are marked cancelled at once, while the running one stays running and the
    // stage stays working until the host reports.
    controller.cancel();
    EXPECT_TRUE(controller.cancelRequested());
    EXPECT_EQ(statuses(), (std::vector<JobStatus>{running, cancelled, cancelled}));
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("cancelJob").size() == 1; }));
    test::settle();
    EXPECT_EQ(controller.stage(), PaletteStage::working);

    // After the host's cancelled report every job is cancelled and the stage is finished, and no
    // further startJob was ever sent.
    complete(0, "cancelled");
    EXPECT_EQ(statuses(), (std::vector<JobStatus>{cancelled, cancelled, cancelled}));
    EXPECT_EQ(controller.stage(), PaletteStage::finished);
    EXPECT_EQ(host.callsOf("startJob").size(), 1u);
}

TEST_F(ControllerTest, SelectionDuringARunningJobIsDroppedAndAcceptedAfterDone)
{
    select({pdfMap("a.pdf")});
    controller.chooseAction(native("pdf_png"));
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));

    Map next{{"files", List{pdfMap("b.pdf")}}, {"message", ""}, {"formats", List{}}, {"tools", List{}}};
    // While a job is working, both the new selection and home() are ignored: the files and the
    // stage stay as they were.
    event("selectionResolved", next);
    controller.home();
    EXPECT_EQ(controller.files().at(0).name, "a.pdf");
    EXPECT_EQ(controller.stage(), PaletteStage::working);

    complete(0, "completed", {"/out/a-1.png"});
    EXPECT_EQ(controller.stage(), PaletteStage::finished);
    // Only from finished does home() return to the home stage, after which the same event is
    // accepted.
    controller.home(); // "Done"
    EXPECT_EQ(controller.stage(), PaletteStage::home);
    event("selectionResolved", next);
    EXPECT_EQ(controller.files().at(0).name, "b.pdf");
}

TEST_F(ControllerTest, FailedStartFailsOnlyThatJobAndTheQueueGoesOn)
{
    select({imageMap("1.png"), imageMap("2.png")});
    int starts = 0;
    // The first startJob is answered with an error and later ones succeed, so job 0 fails with the
    // host's text and job 1 still starts.
    host.respond("startJob", [&starts](const channel::MethodCall&, const channel::MethodReply& reply) {
        if (starts++ == 0)
            reply.error("busy", "Finish or cancel the current job first.");
        else
            reply.success();
    });
    controller.chooseAction(native("resize"));
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 2; }));
    test::settle();
    EXPECT_EQ(statuses(), (std::vector<JobStatus>{failed, running}));
    EXPECT_EQ(controller.jobs()[0].error, "Finish or cancel the current job first.");
    complete(1, "completed", {"/out/2.png"});
    EXPECT_EQ(controller.stage(), PaletteStage::finished);
}

struct OpenAfterCase {
    const char* name;
    // opens is the number of open calls the host should receive once every job has reported.
    std::vector<std::string> results; // status of each job's completion
    std::size_t opens;

    // Makes gtest print only the row's name for the parameter.
    friend void PrintTo(const OpenAfterCase& row, std::ostream* out) { *out << row.name; }
};

class OpenAfterTest : public ControllerTest, public ::testing::WithParamInterface<OpenAfterCase> {};

TEST_P(OpenAfterTest, OpensOnlyWhenThereIsAnOutput)
{
    select({imageMap("1.png"), imageMap("2.png")});
    controller.setOpenAfter(true);
    controller.chooseAction(native("image_png"));
    controller.start();
    // Each job is completed only after its own startJob arrives, because the queue starts one job
    // at a time.
    for (std::size_t i = 0; i < GetParam().results.size(); ++i) {
        ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == i + 1; }));
        test::settle();
        const auto& status = GetParam().results[i];
        complete(i, status, status == "completed" ? List{"/out/" + std::to_string(i) + ".png"} : List{});
    }
    EXPECT_EQ(controller.stage(), PaletteStage::finished);
    ASSERT_EQ(host.callsOf("open").size(), GetParam().opens);
    if (GetParam().opens > 0) {
        // In OneCompleted only job 1 completes, so the single open call carries just its output.
        EXPECT_EQ(host.callsOf("open")[0].arguments, Value(Map{{"paths", List{"/out/1.png"}}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Results, OpenAfterTest,
                         ::testing::Values(OpenAfterCase{"AllFailed", {"failed", "failed"}, 0},
                                           OpenAfterCase{"FailedAndCancelled", {"failed", "cancelled"}, 0},
                                           OpenAfterCase{"OneCompleted", {"failed", "completed"}, 1}),
                         test::RowName());

TEST_F(ControllerTest, EditPagesSendsThePageOrderAndRotations)
{
    select({pdfMap("a.pdf", 3)});
    controller.chooseAction(native("edit_pdf"));
    // Starting from pages 0, 1, 2, moving page 2 two places earlier gives 2, 0, 1. rotatePage and
    // removePage name the original page, not its position: page 1 is removed to leave 2, 0, and
    // the turn is keyed by the page number as a string.
    controller.movePage(2, -2);
    controller.rotatePage(2);
    controller.removePage(1);
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    const Value options = host.callsOf("startJob")[0].arguments["options"];
    EXPECT_EQ(options["pages"], Value(List{2, 0}));
    EXPECT_EQ(options["rotations"], Value(Map{{"2", 90}}));
}

TEST_F(ControllerTest, MalformedOrStrayJobEventsChangeNothing)
{
    select({imageMap("1.png"), imageMap("2.png")});
    controller.chooseAction(native("image_png"));
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    test::settle();

    // A completed count given as text drops the whole progress event, so total is not half-applied
    // and stays 0.
    event("jobProgress", {{"id", controller.jobs()[0].id}, {"completed", "one"}, {"total", 2}});
    EXPECT_EQ(controller.jobs()[0].total, 0);
    // An output that is a number, not a path, drops the completion, so job 0 stays running.
    event("jobCompleted", {{"id", controller.jobs()[0].id}, {"status", "completed"}, {"outputs", List{3}}});
    EXPECT_EQ(statuses(), (std::vector<JobStatus>{running, queued}));
    // A report about a job of an earlier run neither ends this queue nor moves the screen.
    event("jobCompleted", {{"id", "job-1-99"}, {"status", "completed"}, {"outputs", List{}}});
    // The id has the job- form, but its counter matches no job of this queue.
    EXPECT_EQ(statuses(), (std::vector<JobStatus>{running, queued}));
    EXPECT_EQ(controller.stage(), PaletteStage::working);
    EXPECT_EQ(host.callsOf("startJob").size(), 1u);
}

TEST_F(ControllerTest, ChosenDestinationAndOutputActionsReachTheHost)
{
    select({pdfMap("a.pdf")});
    // The chooseFolder reply sets the destination asynchronously, hence the wait before start.
    host.respondWith("chooseFolder", MethodResult::success("/home/user/Out"));
    controller.chooseAction(native("extract_text"));
    controller.chooseFolder();
    ASSERT_TRUE(test::runUntil([&] { return controller.destination().has_value(); }));
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    EXPECT_EQ(host.callsOf("startJob")[0].arguments["destination"], Value("/home/user/Out"));
    test::settle();
    complete(0, "completed", {"/home/user/Out/a.txt"});
    controller.outputAction("reveal");
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("reveal").size() == 1; }));
    EXPECT_EQ(host.callsOf("reveal")[0].arguments, Value(Map{{"paths", List{"/home/user/Out/a.txt"}}}));
}

} // namespace
} // namespace sorvane::app
