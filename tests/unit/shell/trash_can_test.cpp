/*
 * Checks TrashCan, which moves files into a trash made of a files folder and an info folder,
 * writing for each a .trashinfo file with the original path and deletion date. Helpers read and
 * write files byte for byte and parse info files, failing the test when the layout differs. Tests
 * cover awkward names, two files of one name, skipping results changed since they were placed, and
 * a file on another file system going to that file system's own trash.
 */
#include "shell/desktop/trash_can.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Replaces each %XX with the byte it encodes in hex, for example "%20" becomes a space; a %
// without two characters after it is kept as it is.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The info file's "Path=" and "DeletionDate=" values; fails the test when the file is not the
// "[Trash Info]" group with those two keys that file managers read.
std::pair<std::string, std::string> infoOf(const fs::path& infoFile)
{
    std::smatch match;
    std::string text = read(infoFile);
    // The whole text must be the header line, a Path line and a DeletionDate line in
    // YYYY-MM-DDTHH:MM:SS form, each ending in a newline, with nothing else.
    static const std::regex layout(
        "^\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:"
        "[0-9]{2}:[0-9]{2})\n$");
    EXPECT_TRUE(std::regex_match(text, match, layout)) << text;
    // A failed match leaves match empty, so an empty pair is returned after the expectation above
    // has already failed the test.
    if (match.size() != 3)
        return {};
    return {percentDecoded(match[1]), match[2]};
}

class TrashCanTest : public testing::Test {
protected:
    // Members are built in declaration order, so data_ and folder_ derive from temp_, and trash_
    // is built last from data_.
    test::TempFolder temp_;
    fs::path data_ = temp_ / "data";
    fs::path folder_ = temp_ / "results";
    TrashCan trash_{data_};

    void SetUp() override { fs::create_directories(folder_); }
};

// Names that people's folders hold go into the trash under their own name, and the info file
// gives the original path back byte for byte.
TEST_F(TrashCanTest, MovesEachResultWithAnInfoFileThatGivesItsPathBack)
{
    // Brackets, percent and wildcard signs, a leading dash, a newline and raw non-ASCII bytes must
    // all keep their own name in the trash.
    const std::vector<std::string> names = {"photo [1].png", "100% ?*.pdf",      "-lead.txt",
                                            "new\nline.txt", "bad\xff name.pdf", "Relat\xC3\xB3rio.pdf"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::path file = folder_ / name;
        write(file, "content of " + name);
        auto moved = trash_.move(file);
        ASSERT_TRUE(moved);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(*moved, data_ / "Trash" / "files" / name);
        EXPECT_EQ(read(*moved), "content of " + name);
        // The Path read back after percent-decoding must equal the full original path.
        EXPECT_EQ(infoOf(data_ / "Trash" / "info" / (name + ".trashinfo")).first, file.string());
    }
}

// The second file of the same name gets a different trash name, and each info file, named after
// its trash name, records its own source path.
TEST_F(TrashCanTest, ASecondFileOfTheSameNameTakesAnotherNameAndKeepsItsOwnPath)
{
    fs::create_directories(folder_ / "other");
    write(folder_ / "notes.pdf", "first");
    write(folder_ / "other" / "notes.pdf", "second");
    auto first = trash_.move(folder_ / "notes.pdf");
    auto second = trash_.move(folder_ / "other" / "notes.pdf");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(read(*first), "first");
    EXPECT_EQ(read(*second), "second");
    EXPECT_EQ(infoOf(data_ / "Trash" / "info" / (first->filename().string() + ".trashinfo")).first,
              (folder_ / "notes.pdf").string());
    EXPECT_EQ(infoOf(data_ / "Trash" / "info" / (second->filename().string() + ".trashinfo")).first,
              (folder_ / "other" / "notes.pdf").string());
}

// Only what is as it was placed goes: a result edited since, or replaced, stays and is named.
TEST_F(TrashCanTest, ResultsChangedSincePlacedStayWhereTheyAre)
{
    write(folder_ / "kept.png", "placed");
    write(folder_ / "edited.png", "placed");
    write(folder_ / "gone.png", "placed");
    std::vector<PlacedFile> placed;
    for (const char* name : {"kept.png", "edited.png", "gone.png"})
        placed.push_back(*placedFile(folder_ / name));
    write(folder_ / "edited.png", "edited by the user");
    fs::remove(folder_ / "gone.png");

    // The unchanged file is trashed, the edited one is reported as changed and left in place, and
    // the removed one appears in no list.
    TrashCan::Outcome outcome = trash_.moveUnchanged(placed);
    EXPECT_EQ(outcome.trashed, std::vector<fs::path>{data_ / "Trash" / "files" / "kept.png"});
    EXPECT_EQ(outcome.changed, std::vector<fs::path>{folder_ / "edited.png"});
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(read(folder_ / "edited.png"), "edited by the user");
    EXPECT_FALSE(fs::exists(folder_ / "kept.png"));
}

// A file on another file system goes to that file system's own trash, with a path relative to its
// top folder, and is never copied across.
TEST(TrashCanOtherFileSystem, UsesTheTrashAtTheTopOfTheFilesFileSystem)
{
    const fs::path shm = "/dev/shm";
    struct stat a {
    }, b{};
    test::TempFolder temp;
    // Runs only when /dev/shm is on a different device from the temporary folder.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(temp.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system here";
    // The per-user trash at the top of that file system; the info Path is relative to that top,
    // here just the file name.
    fs::path own = shm / (".Trash-" + std::to_string(::getuid()));
    bool existed = fs::exists(own);
    fs::path file = shm / "sorvane trash test [1].pdf";
    write(file, "on tmpfs");
    auto moved = TrashCan(temp / "data").move(file);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, own / "files" / file.filename());
    EXPECT_EQ(read(*moved), "on tmpfs");
    EXPECT_EQ(infoOf(own / "info" / (file.filename().string() + ".trashinfo")).first, file.filename().string());
    EXPECT_FALSE(fs::exists(temp / "data" / "Trash" / "files" / file.filename()));
    // Removes only what this test added when the trash folder already existed, and the whole
    // folder otherwise.
    if (existed) {
        fs::remove(*moved);
        fs::remove(own / "info" / (file.filename().string() + ".trashinfo"));
    } else {
        fs::remove_all(own);
    }
}

} // namespace
} // namespace sorvane
