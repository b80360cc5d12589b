// A catalog tool is one row and its handler: a tool added here, and nowhere else, is offered with
// its field, refuses a value outside the field's bounds and runs through the engine like any other.
#include "universal_fixtures.h"

#include "core/base/cancellation_token.h"
#include "core/universal/capability_rows.h"
#include "core/universal/job_engine.h"
#include "core/universal/option_readers.h"
#include "core/universal/text_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sorvane::universal_testing {
namespace {

// This one field object is put in the row, read by shout and compared in offersShout, so its key
// and bounds stay consistent across all three; a value of 4 is refused below because the maximum
// is 3.
const OptionField timesField{.key = "times",
                             .kind = OptionKind::number,
                             .label = "Repetitions (1–3)",
                             .defaultValue = 2,
                             .minimum = 1,
                             .maximum = 3};

// The new tool's route: the subtitle's text, upper-cased and repeated.
std::vector<fs::path> shout(const universal::CapabilityJob& job)
{
    // Only the first input file is read; the row accepts the subtitle kind only.
    std::string text = universal::readUtf8(job.files.front().url);
    // Upper-cases ASCII letters only; every other byte, including each byte of a UTF-8 sequence,
    // passes unchanged, so "Hello" becomes "HELLO".
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    std::string repeated;
    // Counts down from the option's value: with times 3, text is appended three times.
    for (std::int64_t i = universal::integer(job.options, timesField); i > 0; --i)
        repeated += text;
    // The result is written in the job's workspace; the test below expects the returned output to
    // end up beside the input with no workspace left.
    const fs::path output = job.workspace / ("result-" + job.name + "." + job.ext);
    universal::writeText(output, repeated);
    return {output};
}

// The row alone makes the tool: id, accepted kind, title, extension, fields and handler.
universal::CapabilityRow shoutRow()
{
    return {.id = "tool.shout",
            .kinds = {"subtitle"},
            .title = "Shout",
            .ext = "srt",
            .fields = {timesField},
            .handler = shout};
}

// One SRT cue; the expected result is this cue with "Hello" upper-cased, three times over.
const std::string cue = "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n";

bool offersShout(JobEngine& engine, const fs::path& input)
{
    // The input is inspected first, and its capability is what the engine offers tools for.
    const auto tools = engine.tools({engine.inspect(input)});
    return std::any_of(tools.begin(), tools.end(), [](const FileCapability& c) {
        // A match needs the same id, title and fields, and no requirement set on the offer.
        return c.id == "tool.shout" && c.title == "Shout" && c.fields == std::vector<OptionField>{timesField} &&
               !c.requirement;
    });
}

TEST(AddedCatalogTool, IsOfferedAndRunsThroughTheEngineWhileItsRowExists)
{
    TempFolder folder;
    // The brackets, space and percent sign in the name have to survive the run unharmed.
    const fs::path input = writeFile(folder / "clip [1] 100%.srt", cue);
    JobEngine engine;
    EXPECT_FALSE(offersShout(engine, input));
    {
        // The row is offered only while this object lives; after the block the same checks find it
        // gone.
        universal::ExtraCapabilityRow row(shoutRow());
        ASSERT_TRUE(offersShout(engine, input));

        CancellationToken token;
        // Three repetitions, inside the bounds, so the output holds three copies of the cue.
        const auto outputs = engine.run({.action = JobRequest::catalogAction,
                                         .capabilityID = "tool.shout",
                                         .inputs = {input},
                                         .options = {{"times", 3}}},
                                        token, {});
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].parent_path(), folder.path());
        EXPECT_EQ(readText(outputs[0]), "1\n00:00:01,000 --> 00:00:02,500\nHELLO\n\n"
                                        "1\n00:00:01,000 --> 00:00:02,500\nHELLO\n\n"
                                        "1\n00:00:01,000 --> 00:00:02,500\nHELLO\n\n");
        EXPECT_TRUE(noWorkspaceLeft(folder.path()));

        // A times value of 4 is refused with a text naming both bounds, and the refusal leaves no
        // workspace behind.
        const JobOutcome refused =
            runJob(Job{{input}, {{"capabilityID", "tool.shout"}, {"times", 4}}, std::nullopt, {}, {}});
        EXPECT_EQ(refused.failure, "Times must be between 1.0 and 3.0.");
        EXPECT_TRUE(noWorkspaceLeft(folder.path()));
    }
    EXPECT_FALSE(offersShout(engine, input));
    // With the row gone, running it by id fails as not applicable rather than finding a stale
    // handler.
    const JobOutcome gone = runCapability("tool.shout", {input});
    EXPECT_EQ(gone.failure, UniversalEngine::notApplicableText);
}

} // namespace
} // namespace sorvane::universal_testing
