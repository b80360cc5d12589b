// How `sorvane run` arguments become the engine's job: the action a catalog id runs as, the
// options after checking (with the catalog's defaults filled in as the palette sends them), and
// the failures that name a path. Nothing runs here.

#include "core/base/conversion_failure.h"
#include "shell/cli/job_request.h"
#include "shell/cli/usage_error.h"
#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sorvane::test {
namespace {

// One run and its translation: the id given, one input file, the options as typed, and the action,
// capability and typed options the engine should receive.
struct RequestRow {
    const char* name;
    std::string action;
    std::string file; // report.pdf (3 pages) or photo.png
    std::vector<OptionArgument> options;
    std::string engineAction;
    std::optional<std::string> engineCapability; // the typed capability of a catalog job
    channel::Map engineOptions;
    // In these rows it is true only for the native PDF actions run on report.pdf.
    bool countsPages;

    friend void PrintTo(const RequestRow& row, std::ostream* out) { *out << row.name; }
};

// A catalog conversion id runs as "universal" and carries the id as its capability. Option text is
// typed, so "0.5" becomes the number 0.5, and an omitted quality is filled with the catalog
// default 0.9. Catalog tools on a PDF run as native actions. tool.organize takes pages counted
// from one, so "2,1" becomes the zero-based list {1, 0}.
const RequestRow requestRows[] = {
    {"NativeActionKeepsItsId", "pdf_png", "report.pdf", {{"quality", "0.5"}}, "pdf_png", {}, {{"quality", 0.5}}, true},
    {"ImageActionCountsFiles", "resize", "photo.png", {}, "resize", {}, {}, false},
    {"CatalogFormatRunsAsUniversal",
     "convert.png",
     "photo.png",
     {{"quality", "0.5"}},
     "universal",
     "convert.png",
     {{"quality", 0.5}},
     false},
    {"CatalogDefaultsAreSentAsThePaletteSendsThem",
     "convert.jpg",
     "photo.png",
     {},
     "universal",
     "convert.jpg",
     {{"quality", 0.9}},
     false},
    {"CatalogToolOfAPdfRunsItsNativeAction",
     "tool.split",
     "report.pdf",
     {{"range", "2"}},
     "split_pdf",
     {},
     {{"range", "2"}},
     true},
    {"CatalogOrganizeTakesPagesFromOne",
     "tool.organize",
     "report.pdf",
     {{"pages", "2,1"}},
     "edit_pdf",
     {},
     {{"pages", channel::List{std::int64_t{1}, std::int64_t{0}}}},
     true},
    {"CapabilityNotOfferedForTheFilesIsLeftToTheEngine",
     "convert.mp3",
     "report.pdf",
     {},
     "universal",
     "convert.mp3",
     {},
     false},
};

class RequestTable : public testing::TestWithParam<RequestRow> {
protected:
    // Each test gets a fresh folder with a three-page PDF and a 40 by 30 image, the two files the
    // rows name.
    RequestTable()
    {
        makeNumberedPdf(folder_ / "report.pdf", 3);
        makeImage(folder_ / "photo.png", 40, 30);
    }
    TempFolder folder_;
};

TEST_P(RequestTable, TranslatesTheArguments)
{
    const RequestRow& row = GetParam();
    const std::string file = (folder_ / row.file).string();
    // No destination is given, so the job has none.
    const RunRequest request =
        buildJobRequest({.action = row.action, .options = row.options, .destination = {}}, {file});
    EXPECT_EQ(request.job.action, row.engineAction);
    EXPECT_EQ(request.job.capabilityID, row.engineCapability);
    EXPECT_EQ(request.job.options, row.engineOptions);
    EXPECT_EQ(request.countsPages, row.countsPages);
    EXPECT_EQ(request.job.inputs, std::vector<std::filesystem::path>{file});
    EXPECT_FALSE(request.job.destination);
}

INSTANTIATE_TEST_SUITE_P(Rows, RequestTable, testing::ValuesIn(requestRows), RowName());

TEST(JobRequest, RelativePathsAreTakenFromTheCurrentFolder)
{
    TempFolder folder;
    makeImage(folder / "photo.png", 40, 30);
    const auto previous = std::filesystem::current_path();
    // A relative input and "." are resolved against the current folder at the time of the call.
    // The folder is restored right after the call, before the checks.
    std::filesystem::current_path(folder.path());
    const RunRequest request = buildJobRequest({.action = "resize", .options = {}, .destination = "."}, {"photo.png"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(request.job.inputs, std::vector<std::filesystem::path>{folder / "photo.png"});
    EXPECT_EQ(request.job.destination, folder.path());
}

// Mistakes in the command line come first, then files that cannot be used, each named.
TEST(JobRequest, FailuresNameWhatIsWrong)
{
    TempFolder folder;
    const std::string photo = makeImage(folder / "photo.png", 40, 30).string();
    const std::string missing = (folder / "missing.png").string();
    const std::string notPdf = writeFile(folder / "notes.pdf", "not a PDF").string();
    // Each helper catches only one exception type. A failure of the other kind escapes and fails
    // the test, so the two kinds cannot be confused.
    const auto usage = [](const RunArguments& run, const std::vector<std::string>& paths) {
        try {
            buildJobRequest(run, paths);
        } catch (const UsageError& e) {
            return std::string(e.what());
        }
        return std::string("no usage error");
    };
    const auto failure = [](const RunArguments& run, const std::vector<std::string>& paths) {
        try {
            buildJobRequest(run, paths);
        } catch (const ConversionFailure& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(usage({.action = "pdf_tiff", .options = {}, .destination = {}}, {photo}),
              "unknown action 'pdf_tiff' ('sorvane actions' lists the actions)");
    EXPECT_EQ(usage({.action = "convert.exe", .options = {}, .destination = {}}, {photo}),
              "unknown action 'convert.exe' ('sorvane actions' lists the actions)");
    // A native action's options are checked before its files are looked at.
    EXPECT_EQ(usage({.action = "resize", .options = {{"quality", "50"}}, .destination = {}}, {missing}),
              "option quality expects a number from 0 to 1, not '50'");
    EXPECT_EQ(usage({.action = "convert.png", .options = {{"quality", "50"}}, .destination = {}}, {photo}),
              "option quality expects a number from 0.1 to 1, not '50'");
    // The message for a catalog id lists the options it does accept.
    EXPECT_EQ(usage({.action = "convert.jpg", .options = {{"range", "1"}}, .destination = {}}, {photo}),
              "unknown option range (convert.jpg takes quality)");

    // With several inputs, the one that does not exist is named, here the second.
    EXPECT_EQ(failure({.action = "resize", .options = {}, .destination = {}}, {photo, missing}),
              "The file " + missing + " does not exist.");
    EXPECT_EQ(failure({.action = "resize", .options = {}, .destination = (folder / "out").string()}, {photo}),
              "The output folder " + (folder / "out").string() + " does not exist.");
    // A destination that is a file is refused with its own message.
    EXPECT_EQ(failure({.action = "resize", .options = {}, .destination = photo}, {photo}),
              "The output folder " + photo + " is a file, not a folder.");
    // Text that is not a PDF fails once it is read. Only the leading path and ": " are fixed; the
    // rest of the message comes from the reader.
    const std::string unreadable = failure({.action = "rotate_pdf", .options = {}, .destination = {}}, {notPdf});
    EXPECT_TRUE(unreadable.starts_with(notPdf + ": ")) << unreadable;
}

} // namespace
} // namespace sorvane::test
