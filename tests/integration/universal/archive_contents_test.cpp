// What an extracted archive may hold on disk, and the tar inside a gzip file.
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/universal/archive_contents.h"
#include "core/universal/archive_listing.h"
#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane::universal {
namespace {

namespace fs = std::filesystem;

// Returns the failure's description, or nullopt when the check passes; the token is never
// cancelled here.
std::optional<std::string> failureOfCheck(const fs::path& folder)
{
    CancellationToken token;
    try {
        checkExtracted(folder, token);
    } catch (const ConversionFailure& failure) {
        return failure.description();
    }
    return std::nullopt;
}

TEST(ExtractedContents, PlainFilesAndFoldersPass)
{
    test::TempFolder folder;
    fs::create_directories(folder / "a/b");
    test::writeFile(folder / "a/b/notes.txt", "hello");
    EXPECT_EQ(failureOfCheck(folder.path()), std::nullopt);
}

TEST(ExtractedContents, ALinkThatOnlyAppearsOnDiskIsRefused)
{
    test::TempFolder folder;
    fs::create_directories(folder / "a/b");
    // The link is made directly on disk, with no archive listing involved, and the walk still
    // refuses it.
    fs::create_symlink("/etc", folder / "a/b/elsewhere");
    EXPECT_EQ(failureOfCheck(folder.path()), unsafeContentsText);
}

TEST(ExtractedContents, MoreThanTheExpandedLimitIsRefused)
{
    test::TempFolder folder;
    // Sparse files: their sizes count, not the blocks they use.
    {
        test::writeFile(folder / "half", "");
        // The two sparse halves reach the limit without exceeding it, and the check passes; one
        // more byte below goes over it.
        fs::resize_file(folder / "half", maxExpandedBytes / 2);
        test::writeFile(folder / "other-half", "");
        fs::resize_file(folder / "other-half", maxExpandedBytes / 2);
    }
    EXPECT_EQ(failureOfCheck(folder.path()), std::nullopt);
    test::writeFile(folder / "one-more", "x");
    EXPECT_EQ(failureOfCheck(folder.path()), unsafeContentsText);
}

TEST(ExtractedContents, CancelledWhileWalking)
{
    test::TempFolder folder;
    test::writeFile(folder / "a", "x");
    CancellationToken token;
    // Cancelled before the walk starts, so the check throws instead of returning.
    token.cancel();
    EXPECT_THROW(checkExtracted(folder.path(), token), ConversionFailure);
}

// archive supplies the outer name whose extensions are judged, item is the one file in the
// payload, ustar says whether the tar magic is written, and found is the expected result.
struct InnerRow {
    const char* name;
    const char* archive;
    const char* item;
    bool ustar;
    bool found;
};

// Lets gtest print a row by its name.
void PrintTo(const InnerRow& row, std::ostream* out)
{
    *out << row.name;
}

class InnerTar : public ::testing::TestWithParam<InnerRow> {};

TEST_P(InnerTar, IsFoundByExtensionOrMagic)
{
    const InnerRow& row = GetParam();
    test::TempFolder folder;
    const fs::path payload = folder / "payload";
    fs::create_directory(payload);
    // Two 512-byte blocks of zeros; when ustar is set, the magic goes at offset 257 of the header,
    // where the tar format keeps it.
    std::string bytes(1024, '\0');
    if (row.ustar)
        bytes.replace(257, 5, "ustar");
    test::writeFile(payload / row.item, bytes);
    // The outer archive is never created here, so innerTar decides from its name and the payload's
    // contents alone.
    const auto inner = innerTar(folder / row.archive, payload);
    EXPECT_EQ(inner.has_value(), row.found);
    if (inner) {
        EXPECT_EQ(*inner, payload / row.item);
    }
}

// Tar extensions are found without magic and case doesn't matter; a plain file isn't found; with a
// .zip outer name, even a magic-bearing .tar item isn't found.
INSTANTIATE_TEST_SUITE_P(Rows, InnerTar,
                         ::testing::Values(InnerRow{"TarExtension", "photos.tar.gz", "photos.tar", false, true},
                                           InnerRow{"UpperCaseNames", "PHOTOS.TGZ.GZIP", "PHOTOS.TAR", false, true},
                                           InnerRow{"MagicWithoutExtension", "backup.gz", "backup", true, true},
                                           InnerRow{"PlainFile", "notes.txt.gz", "notes.txt", false, false},
                                           InnerRow{"NotAGzipFile", "photos.zip", "photos.tar", true, false}),
                         test::RowName());

// An empty payload, a lone folder and two regular files each yield nothing.
TEST(InnerTar, NeedsExactlyOneRegularFile)
{
    test::TempFolder folder;
    const fs::path payload = folder / "payload";
    fs::create_directory(payload);
    EXPECT_FALSE(innerTar(folder / "a.tar.gz", payload));
    fs::create_directory(payload / "folder.tar");
    EXPECT_FALSE(innerTar(folder / "a.tar.gz", payload));
    fs::remove(payload / "folder.tar");
    test::writeFile(payload / "a.tar", "");
    test::writeFile(payload / "b.tar", "");
    EXPECT_FALSE(innerTar(folder / "a.tar.gz", payload));
}

} // namespace
} // namespace sorvane::universal
