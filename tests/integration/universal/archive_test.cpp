// Archive conversion through the engine with real 7-Zip and tar: hostile archives built here are
// refused with the exact texts before anything is extracted, and good ones are repacked with
// their files (a tar inside a gzip file is unpacked too).
#include "universal_fixtures.h"

#include "core/universal/archive_listing.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace sorvane::universal_testing {
namespace {

// Builds one archive in the folder and returns it.
using ArchiveMaker = fs::path (*)(const TempFolder&);

// --no-unquote keeps member names exactly as given, so the backslash and colon names below are not
// reinterpreted.
fs::path tarOf(const TempFolder& f, const std::string& name, std::vector<std::string> arguments)
{
    const fs::path archive = f / name;
    std::vector<std::string> argv{"tar", "--no-unquote", "-cf", archive.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    runTool(argv);
    return archive;
}

fs::path parentComponent(const TempFolder& f)
{
    fs::create_directories(f / "src/sub");
    writeFile(f / "src/evil.txt", "x");
    // -P keeps "../evil.txt" as the stored member name, which climbs out of the extraction folder.
    return tarOf(f, "climb.tar", {"-C", (f / "src/sub").string(), "-P", "../evil.txt"});
}

fs::path absolutePath(const TempFolder& f)
{
    writeFile(f / "evil.txt", "x");
    // -P keeps the leading slash, so the member name is absolute.
    return tarOf(f, "absolute.tar", {"-P", (f / "evil.txt").string()});
}

fs::path backslash(const TempFolder& f)
{
    fs::create_directory(f / "src");
    // The backslash is part of a single file name on Linux; zip -j drops the folder, so the entry
    // is "..\evil.txt".
    writeFile(f / "src/..\\evil.txt", "x");
    const fs::path archive = f / "backslash.zip";
    runTool({"zip", "-qj", archive.string(), (f / "src/..\\evil.txt").string()});
    return archive;
}

fs::path colon(const TempFolder& f)
{
    fs::create_directory(f / "src");
    writeFile(f / "src/C:evil.txt", "x");
    // The member name begins with a drive-letter style prefix.
    return tarOf(f, "colon.tar", {"-C", (f / "src").string(), "C:evil.txt"});
}

fs::path symbolicLink(const TempFolder& f)
{
    fs::create_directory(f / "src");
    fs::create_symlink("/etc/passwd", f / "src/passwd");
    // tar stores the link itself, pointing at /etc/passwd, not the file it points to.
    return tarOf(f, "link.tar", {"-C", (f / "src").string(), "passwd"});
}

fs::path hardLink(const TempFolder& f)
{
    fs::create_directory(f / "src");
    writeFile(f / "src/a.txt", "x");
    fs::create_hard_link(f / "src/a.txt", f / "src/b.txt");
    // The second name is stored as a hard link to the first.
    return tarOf(f, "hard.tar", {"-C", (f / "src").string(), "a.txt", "b.txt"});
}

fs::path tenThousandAndOne(const TempFolder& f)
{
    fs::create_directory(f / "src");
    std::vector<std::string> names;
    // 10,001 entries, which this test expects to be refused as unsafe.
    for (int i = 0; i < 10'001; ++i) {
        names.push_back("f" + std::to_string(i));
        writeFile(f / "src" / names.back(), "");
    }
    const fs::path list = writeFile(f / "names.txt", [&] {
        std::string text;
        for (const auto& name : names)
            text += name + "\n";
        return text;
    }());
    // Names are passed through a list file with -T rather than as arguments.
    const fs::path archive = tarOf(f, "many.tar", {"-C", (f / "src").string(), "-T", list.string()});
    // The sources and list are removed so only the archive stays, keeping the before-and-after
    // folder comparison in the test meaningful.
    fs::remove_all(f / "src");
    fs::remove(list);
    return archive;
}

fs::path sixHundredMegabytes(const TempFolder& f)
{
    // A sparse file: its 600 MB are declared in the listing but take no space.
    fs::create_directory(f / "src");
    writeFile(f / "src/big.bin", "");
    fs::resize_file(f / "src/big.bin", 600'000'000);
    // --sparse keeps the archive small while its listing still declares 600,000,000 bytes.
    const fs::path archive = tarOf(f, "big.tar", {"--sparse", "-C", (f / "src").string(), "big.bin"});
    fs::remove_all(f / "src");
    return archive;
}

fs::path emptyZip(const TempFolder& f)
{
    // Nothing but the end-of-central-directory record.
    return writeFile(f / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

// name labels the case, make builds the archive, and failure is the exact refusal text expected.
struct HostileRow {
    const char* name;
    ArchiveMaker make;
    std::string failure;
};

void PrintTo(const HostileRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostileArchive : public ::testing::TestWithParam<HostileRow> {};

TEST_P(HostileArchive, IsRefusedBeforeExtraction)
{
    const HostileRow& row = GetParam();
    TempFolder folder;
    const fs::path archive = row.make(folder);
    const fs::path out = folder / "out";
    fs::create_directory(out);
    // Taken after the archive is built, so any file the run leaves beside it shows up as a
    // difference.
    const auto before = folderNames(folder.path());

    // Results are asked for in out, which must stay empty.
    const JobOutcome outcome = runCapability("convert.zip", {archive}, out);
    EXPECT_EQ(outcome.failure, row.failure);
    EXPECT_TRUE(folderNames(out).empty());
    EXPECT_EQ(folderNames(folder.path()), before);
}

// Every row but EmptyZip expects this same listing text.
const std::string unsafe = universal::unsafeListingText;

INSTANTIATE_TEST_SUITE_P(Rows, HostileArchive,
                         ::testing::Values(HostileRow{"ParentComponent", parentComponent, unsafe},
                                           HostileRow{"AbsolutePath", absolutePath, unsafe},
                                           HostileRow{"Backslash", backslash, unsafe},
                                           HostileRow{"Colon", colon, unsafe},
                                           HostileRow{"SymbolicLink", symbolicLink, unsafe},
                                           HostileRow{"HardLink", hardLink, unsafe},
                                           HostileRow{"TenThousandAndOneEntries", tenThousandAndOne, unsafe},
                                           HostileRow{"SixHundredMegabytes", sixHundredMegabytes, unsafe},
                                           HostileRow{"EmptyZip", emptyZip, universal::emptyArchiveText}),
                         test::RowName());

// A folder "photos" of two small files packed as photos.tar.gz.
fs::path photosTarGz(const TempFolder& f)
{
    fs::create_directories(f / "src/photos");
    writeFile(f / "src/photos/a.jpg", "first");
    // The hidden file checks that dot files are carried over.
    writeFile(f / "src/photos/.b.jpg", "second");
    const fs::path archive = f / "photos.tar.gz";
    // -C makes member paths start at "photos"; the sources are removed afterward so only the
    // archive remains.
    runTool({"tar", "-czf", archive.string(), "-C", (f / "src").string(), "photos"});
    fs::remove_all(f / "src");
    return archive;
}

TEST(ArchiveConversion, ATarInsideGzipIsRepackedAsItsFiles)
{
    TempFolder folder;
    const JobOutcome outcome = runCapability("convert.zip", {photosTarGz(folder)});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"photos.zip"});
    EXPECT_EQ(archiveEntries(outcome.outputs[0]),
              (std::vector<std::string>{"photos", "photos/.b.jpg", "photos/a.jpg"}));
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

TEST(ArchiveConversion, ACollisionKeepsTheCompressedTarsExtensionsWhole)
{
    TempFolder folder;
    const fs::path input = photosTarGz(folder);
    // Converting gzip to gzip would reuse the input's own name, so the suffix goes before
    // ".tar.gz" rather than between its two parts.
    const JobOutcome outcome = runCapability("convert.gz", {input});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    // photos.tar.gz is the input itself, so the result takes the next name.
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"photos-converted-2.tar.gz"});
    // The second run finds -converted-2 taken and moves on to -3.
    EXPECT_EQ(runCapability("convert.gz", {input}).outputs.at(0).filename(), "photos-converted-3.tar.gz");
}

TEST(ArchiveConversion, AGzippedFileBecomesAZipOfThatFile)
{
    TempFolder folder;
    writeFile(folder / "notes.txt", "remember");
    // gzip replaces notes.txt with notes.txt.gz.
    runTool({"gzip", (folder / "notes.txt").string()});
    const JobOutcome outcome = runCapability("convert.zip", {folder / "notes.txt.gz"});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(outcome.outputs.size(), 1u);
    EXPECT_EQ(archiveEntries(outcome.outputs[0]), std::vector<std::string>{"notes.txt"});
}

TEST(ArchiveConversion, ATarWithoutExtensionInsideGzipIsFoundByItsMagic)
{
    TempFolder folder;
    fs::create_directory(folder / "src");
    writeFile(folder / "src/report.txt", "numbers");
    runTool({"tar", "-cf", (folder / "backup").string(), "-C", (folder / "src").string(), "report.txt"});
    // The tar has no extension, so only its ustar magic can show what is inside the gzip file.
    runTool({"gzip", "-S", ".gz", (folder / "backup").string()});
    const JobOutcome outcome = runCapability("convert.tar", {folder / "backup.gz"});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"backup.tar"});
    // The repacked tar stores its entries relative to "." rather than by their original names.
    EXPECT_EQ(archiveEntries(outcome.outputs[0]), (std::vector<std::string>{".", "./report.txt"}));
}

TEST(ArchiveConversion, AZipBecomesAGzippedTar)
{
    TempFolder folder;
    fs::create_directory(folder / "src");
    // The non-ASCII name goes through zip and then into the tar.
    writeFile(folder / "src/Relatório.txt", "texto");
    const fs::path zip = folder / "docs.zip";
    runTool({"zip", "-qj", zip.string(), (folder / "src/Relatório.txt").string()});
    // Converting a zip to gzip yields a gzipped tar named after the zip.
    const JobOutcome outcome = runCapability("convert.gz", {zip});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"docs.tar.gz"});
    // 7-Zip lists the gzip layer's single member; the tar inside holds the file.
    EXPECT_EQ(archiveEntries(outcome.outputs[0]), std::vector<std::string>{"docs.tar"});
}

} // namespace
} // namespace sorvane::universal_testing
