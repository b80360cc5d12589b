// The command lines of the result checks and of the archive conversion, argument by argument.
#include "core/universal/archive_operations.h"
#include "core/universal/result_checks.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvane::universal {
namespace {

using Arguments = std::vector<std::string>;

TEST(ProbeInvocation, AsksFfprobeForFormatAndStreamsAsJson)
{
    // The path is prefixed with file: and protocols are limited to file and pipe. Only exit status
    // 0 is accepted, the timeout is 30 seconds, and no writable root is set.
    const ToolInvocation probe = probeInvocation("/w/clip.mp4");
    EXPECT_EQ(probe.tool, "ffprobe");
    EXPECT_EQ(probe.arguments, (Arguments{"-v", "error", "-protocol_whitelist", "file,pipe", "-show_format",
                                          "-show_streams", "-of", "json", "file:/w/clip.mp4"}));
    EXPECT_EQ(probe.timeout, 30);
    EXPECT_EQ(probe.accepted, std::set<int>{0});
    EXPECT_FALSE(probe.writableRoot);
}

// A nullopt tool means checkInvocation returns no command for that file.
struct CheckRow {
    const char* name;
    const char* file;
    std::optional<std::string> tool; // none: no command
    Arguments arguments;
};

void PrintTo(const CheckRow& row, std::ostream* out)
{
    *out << row.name;
}

class CheckInvocation : public ::testing::TestWithParam<CheckRow> {};

TEST_P(CheckInvocation, FollowsTheExtension)
{
    const CheckRow& row = GetParam();
    const auto check = checkInvocation(row.file);
    // Presence is compared first so the tool and arguments are read only when a command exists;
    // every command returned has a 120-second timeout.
    ASSERT_EQ(check.has_value(), row.tool.has_value());
    if (check) {
        EXPECT_EQ(check->tool, *row.tool);
        EXPECT_EQ(check->arguments, row.arguments);
        EXPECT_EQ(check->timeout, 120);
    }
}

// The extension is matched case-insensitively (.ODS). Zip-based office files are tested with
// unzip, images with magick identify and archives with 7zz t; pdf, mp3 and txt get no command.
INSTANTIATE_TEST_SUITE_P(
    Rows, CheckInvocation,
    ::testing::Values(CheckRow{"Docx", "/w/result.docx", "unzip", {"-tqq", "/w/result.docx"}},
                      CheckRow{"UpperCaseOds", "/w/a.ODS", "unzip", {"-tqq", "/w/a.ODS"}},
                      CheckRow{"Png", "/w/result.png", "magick", {"identify", "/w/result.png"}},
                      CheckRow{"Gif", "/w/result.gif", "magick", {"identify", "/w/result.gif"}},
                      CheckRow{"TarGz", "/w/result.tar.gz", "7zz", {"t", "-spd", "/w/result.tar.gz"}},
                      CheckRow{"Zip", "/w/result.zip", "7zz", {"t", "-spd", "/w/result.zip"}},
                      CheckRow{"PdfIsOpenedNotRun", "/w/result.pdf", std::nullopt, {}},
                      CheckRow{"MediaIsProbed", "/w/result.mp3", std::nullopt, {}},
                      CheckRow{"TextIsNotChecked", "/w/result.txt", std::nullopt, {}}),
    test::RowName());

TEST(ArchiveInvocations, ListExtractAndPack)
{
    // The output folder is glued to -o as one argument, and every 7zz command carries -spd.
    EXPECT_EQ(listingInvocation("/w/a.zip").arguments, (Arguments{"l", "-slt", "-ba", "-spd", "/w/a.zip"}));
    EXPECT_EQ(extractionInvocation("/w/a.zip", "/w/payload").arguments,
              (Arguments{"x", "-y", "-spd", "-o/w/payload", "/w/a.zip"}));

    // The zip adds the payload folder's contents through the trailing "/." and gets /w as its
    // writable root; tar uses -C payload "." to the same effect.
    const ToolInvocation zip = zipInvocation("/w/result.zip", "/w/payload", "/w");
    EXPECT_EQ(zip.tool, "7zz");
    EXPECT_EQ(zip.arguments, (Arguments{"a", "-tzip", "-spd", "/w/result.zip", "/w/payload/."}));
    EXPECT_EQ(zip.writableRoot, std::filesystem::path("/w"));

    const ToolInvocation gz = tarInvocation("gz", "/w/result.tar.gz", "/w/payload");
    EXPECT_EQ(gz.tool, "tar");
    EXPECT_EQ(gz.arguments, (Arguments{"-czf", "/w/result.tar.gz", "-C", "/w/payload", "."}));
    EXPECT_EQ(tarInvocation("tar", "/w/result.tar", "/w/payload").arguments,
              (Arguments{"-cf", "/w/result.tar", "-C", "/w/payload", "."}));
    // Listing, extraction and the tar.gz pack all time out after 120 seconds.
    for (const auto& invocation : {listingInvocation("/a"), extractionInvocation("/a", "/p"), gz})
        EXPECT_EQ(invocation.timeout, 120);
}

} // namespace
} // namespace sorvane::universal
