// The copy request against the real Thunar from Debian, in the private desktop session.

#include "core/base/conversion_failure.h"
#include "shell/desktop/atspi/atspi_selection_count.h"
#include "shell/desktop/x11/x11_clipboard.h"
#include "shell/desktop/x11/x11_file_manager_reader.h"
#include "shell/desktop/x11/x11_window_system.h"

#include "x11_session.h"

#include <QClipboard>

namespace sorvane {
namespace {

using test::Child;
using test::processUntil;

// Reads the clipboard as UTF-8 text through xclip into a file, waiting up to 10 s for it to exit;
// the old file is removed first so a failed read does not return earlier text.
std::string clipboardText(const test::TempFolder& temp)
{
    std::filesystem::path out = temp / "read.txt";
    std::filesystem::remove(out);
    Child reader({"sh", "-c", "xclip -selection clipboard -o -t UTF8_STRING > '" + out.string() + "'"});
    int status = 0;
    EXPECT_TRUE(processUntil([&] { return reader.exited(&status); }, 10000));
    return test::readAll(out);
}

// Thunar is in front when the last of the active window classes is Thunar.
bool thunarInFront()
{
    auto classes = test::FakeFileManager::activeClasses();
    return !classes.empty() && classes.back() == "Thunar";
}

class ThunarFixture : public testing::Test {
protected:
    // The folder name has a non-ASCII letter, a space and brackets, and the file name has a space.
    ThunarFixture()
        : folder_(temp_ / "Relat\xC3\xB3rio [1]"),
          windows_(std::make_shared<X11WindowSystem>(test::qtDisplay(), nullptr))
    {
        std::filesystem::create_directories(folder_);
        test::writeFile(folder_ / "a b.pdf", "%PDF-1.4\n");
        // The list view, whose rows tell how many are selected (Thunar's icon view exposes no
        // elements for its icons).
        test::runProgram(
            {"xfconf-query", "-c", "thunar", "-p", "/last-view", "-n", "-t", "string", "-s", "ThunarDetailsView"});
        thunar_ = std::make_unique<Child>(std::vector<std::string>{"thunar", folder_.string()});
        // If Thunar does not come to the front within 20 s, xdotool activates its window and 10
        // more seconds are allowed.
        if (!processUntil(thunarInFront, 20000)) {
            test::runProgram({"xdotool", "search", "--class", "Thunar", "windowactivate"});
            if (!processUntil(thunarInFront, 10000))
                throw std::runtime_error("Thunar did not come up in front");
        }
        // Let it list the folder.
        test::processFor(1000);
        reader_ = std::make_unique<X11FileManagerReader>(windows_, X11Clipboard::open());
        // The reader learns how many items are selected from AT-SPI, asked per process id.
        reader_->setSelectionCount([this](std::int64_t process) { return count_.count(process); });
    }

    // xclip -quiet stays running as the clipboard owner, so the returned child must be kept alive;
    // the wait makes sure the text is readable before the test goes on.
    std::unique_ptr<Child> ownWithXclip(const std::string& text)
    {
        std::filesystem::path input = test::writeFile(temp_ / "clip.txt", text);
        auto owner = std::make_unique<Child>(
            std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", input.string()});
        EXPECT_TRUE(processUntil([&] { return clipboardText(temp_) == text; }, 10000));
        return owner;
    }

    test::TempFolder temp_;
    std::filesystem::path folder_;
    std::shared_ptr<X11WindowSystem> windows_;
    std::unique_ptr<Child> thunar_;
    // Generous budgets: this machine runs other tests at the same time.
    AtspiSelectionCount count_{AtspiSelectionCount::Budgets{2000, 400, 500}};
    std::unique_ptr<X11FileManagerReader> reader_;
};

TEST_F(ThunarFixture, NothingSelectedIsAnEmptySelectionAtOnce)
{
    // The clipboard holds known text, so the test can check that the copy request gives it back.
    auto owner = ownWithXclip("keep me");
    auto window = reader_->activeFileManager();
    ASSERT_TRUE(window) << "Thunar is not taken for a file manager";
    ASSERT_TRUE(window->process);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::filesystem::path> files;
    // With no selection the answer must be an empty list, returned quickly and without throwing,
    // with the clipboard untouched.
    EXPECT_NO_THROW(files = reader_->copySelection(*window)) << "nothing selected was taken for no answer";
    EXPECT_TRUE(files.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(clipboardText(temp_), "keep me");
}

TEST_F(ThunarFixture, ReadsTheSelectedFileAndGivesTheClipboardBack)
{
    auto owner = ownWithXclip("keep me");
    // Ctrl+A selects the folder's only file; --clearmodifiers keeps held modifiers from changing
    // the chord.
    test::xdotool({"key", "--clearmodifiers", "ctrl+a"});
    test::processFor(500);
    auto window = reader_->activeFileManager();
    ASSERT_TRUE(window);
    // The path comes back exactly, non-ASCII folder included, and the earlier clipboard text is
    // restored.
    EXPECT_EQ(reader_->copySelection(*window), std::vector<std::filesystem::path>{folder_ / "a b.pdf"});
    EXPECT_EQ(clipboardText(temp_), "keep me");
}

} // namespace
} // namespace sorvane
