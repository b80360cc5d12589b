// A media result's check is started while the result is made and held until the result is final
// (ChecksAhead). Whatever the job's end, its texts are those of a check run afterwards, and no
// process of a held check outlives the job.
#include "universal_fixtures.h"

#include "core/universal/capability_rows.h"
#include "core/universal/checks_ahead.h"
#include "core/universal/result_checks.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace sorvane::universal_testing {
namespace {

// The command lines of live processes that name `folder` (bwrap names the job's workspace in it).
std::vector<std::string> processesNaming(const fs::path& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string commandLine = readText(it->path() / "cmdline");
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        if (commandLine.find(folder.string()) != std::string::npos)
            found.push_back(commandLine);
    }
    return found;
}

// A route whose result has no stream at all: an FFmpeg metadata file named as an MP3, whose check
// is started ahead as a media route's is.
std::vector<fs::path> streamless(const universal::CapabilityJob& job)
{
    const fs::path output = job.workspace / "result.mp3";
    if (universal::ChecksAhead* checks = universal::ChecksAhead::current())
        checks->start(output);
    writeFile(output, ";FFMETADATA1\ntitle=nothing to play\n");
    return {output};
}

struct EndRow {
    const char* name;
    const char* capability;
    bool withSound;                  // the input clip has an audio track
    std::optional<std::string> text; // the job's failure, or none when it succeeds
    friend void PrintTo(const EndRow& row, std::ostream* out) { *out << row.name; }
};

class HeldCheckEnds : public ::testing::TestWithParam<EndRow> {};

TEST_P(HeldCheckEnds, GiveTheTextsOfAPlainCheckAndLeaveNoProcess)
{
    const EndRow& row = GetParam();
    const universal::ExtraCapabilityRow extra(
        {.id = "tool.streamless", .kinds = {"video"}, .title = "Streamless", .ext = "mp3", .handler = streamless});
    TempFolder folder;
    const fs::path clip = folder / "[clip] 50%.mp4";
    std::vector<std::string> make = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:duration=1"};
    if (row.withSound)
        make.insert(make.end(), {"-f", "lavfi", "-i", "sine=duration=1", "-shortest"});
    make.insert(make.end(), {"-pix_fmt", "yuv420p", clip.string()});
    runTool(make);

    const JobOutcome outcome = runCapability(row.capability, {clip});
    EXPECT_EQ(outcome.failure, row.text);
    if (!row.text) {
        EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"[clip] 50%.mp3"});
    }
    EXPECT_EQ(processesNaming(folder.path()), std::vector<std::string>{});
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeldCheckEnds,
    ::testing::Values(EndRow{"mp3_of_a_clip", "convert.mp3", true, std::nullopt},
                      EndRow{"encode_fails", "convert.mp3", false, "This media file has no audio track to export."},
                      EndRow{"result_without_streams", "tool.streamless", true, universal::noStreamText}),
    test::RowName());

} // namespace
} // namespace sorvane::universal_testing
