/*
 * Integration tests of reading a file manager's selection on X11 through a copy request. The
 * reader asks the file manager in front to copy, takes the file list from the clipboard, then
 * restores what the clipboard held before: another program's content, sorvane's own, or nothing.
 * xclip stands in for outside programs, both as an owner that puts content on the clipboard and as
 * a reader that takes it off. Content therefore crosses real X selection transfers, including
 * incremental ones for sizes above one request. The last two tests check X11Clipboard on its own:
 * handing content to a clipboard manager and saving large content.
 */
#include "core/base/conversion_failure.h"
#include "shell/desktop/shell_texts.h"
#include "shell/desktop/x11/x11_clipboard.h"
#include "shell/desktop/x11/x11_file_manager_reader.h"
#include "shell/desktop/x11/x11_window_system.h"

#include "x11_session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <random>

namespace sorvane {
namespace {

using test::Child;
using test::processUntil;

std::string randomBytes(std::size_t size)
{
    // A fixed seed gives the same bytes for the same size on every call. Each 32-bit value is cut
    // to one char, so any byte value occurs, zeros included, and any lossy or text-mode copy shows
    // up as a mismatch.
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// Reads one clipboard target with xclip while Qt's loop runs (this process may own it).
std::string clipboardTarget(const test::TempFolder& temp, const std::string& target)
{
    std::filesystem::path out = temp / "read.bin";
    // Removing the previous read first means a failed xclip cannot leave an earlier read's bytes
    // behind.
    std::filesystem::remove(out);
    // A shell is used only for the redirection. The target and path are single-quoted, so spaces
    // pass through, but neither may contain a single quote.
    std::string command = "xclip -selection clipboard -o -t '" + target + "' > '" + out.string() + "'";
    Child reader({"sh", "-c", command});
    int status = 0;
    // Qt's loop keeps running while waiting, because this process may be the clipboard owner that
    // must answer xclip's request; a blocking wait would stall until xclip gave up.
    EXPECT_TRUE(processUntil([&] { return reader.exited(&status); }, 10000));
    return test::readAll(out);
}

class CopyRequestFixture : public testing::Test {
protected:
    // Members are initialised in declaration order: temp_ comes before files_, which are paths
    // inside it, and windows_ comes before reader_, which takes it.
    CopyRequestFixture()
        : files_{temp_ / "Relatório.final.pdf", temp_ / "a b.tar.gz", temp_ / "100%.png"},
          windows_(std::make_shared<X11WindowSystem>(test::qtDisplay(), nullptr)),
          reader_(windows_, X11Clipboard::open(), generousBudgets())
    {
    }

    // The fake file manager answers well within the product's budget on an idle machine; this
    // one runs other tests at the same time.
    static X11FileManagerReader::Budgets generousBudgets()
    {
        X11FileManagerReader::Budgets budgets;
        // Only the answer budget is raised to 3 seconds; every other budget keeps its default.
        budgets.answer = std::chrono::milliseconds(3000);
        return budgets;
    }

    // Puts content on the clipboard from an xclip process that owns it.
    std::unique_ptr<Child> ownWithXclip(const std::string& target, const std::string& bytes)
    {
        std::filesystem::path input = test::writeFile(temp_ / "clip.bin", bytes);
        auto owner = std::make_unique<Child>(
            std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", input.string()});
        X11Display display = test::qtDisplay();
        EXPECT_TRUE(processUntil([&] {
            XcbPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
                display.connection(), xcb_get_selection_owner(display.connection(), display.atom("CLIPBOARD")),
                nullptr));
            // Waiting also for Qt to stop owning the clipboard means xclip has really taken it,
            // even when this process owned it from an earlier test.
            return reply && reply->owner != XCB_NONE && !QGuiApplication::clipboard()->ownsClipboard();
        }));
        return owner;
    }

    test::TempFolder temp_;
    std::vector<std::filesystem::path> files_;
    std::shared_ptr<X11WindowSystem> windows_;
    X11FileManagerReader reader_;
};

TEST_F(CopyRequestFixture, ReadsTheSelectionAndGivesAnotherProgramsClipboardBack)
{
    test::FakeFileManager fileManager(temp_ / "fm.log", files_);
    // 1 MiB of random bytes, so a text conversion on the way would show.
    std::string image = randomBytes(1 << 20);
    auto owner = ownWithXclip("image/png", image);

    auto window = reader_.activeFileManager();
    ASSERT_TRUE(window) << "the fake file manager is not taken for one";
    EXPECT_TRUE(window->process);
    EXPECT_EQ(reader_.copySelection(*window), files_);
    EXPECT_NE(fileManager.log().find("copy"), std::string::npos);
    // The same target with the same bytes, now served by sorvane.
    EXPECT_EQ(clipboardTarget(temp_, "image/png"), image);
    EXPECT_NE(clipboardTarget(temp_, "TARGETS").find("image/png"), std::string::npos);
}

TEST_F(CopyRequestFixture, GivesItsOwnClipboardBackToo)
{
    test::FakeFileManager fileManager(temp_ / "fm.log", files_);
    QGuiApplication::clipboard()->setText(QStringLiteral("/home/me/Relatório.pdf"));
    // Qt must hold the clipboard before the copy request; otherwise there would be nothing of its
    // own to give back.
    ASSERT_TRUE(processUntil([] { return QGuiApplication::clipboard()->ownsClipboard(); }));
    auto window = reader_.activeFileManager();
    ASSERT_TRUE(window);
    EXPECT_EQ(reader_.copySelection(*window), files_);
    EXPECT_EQ(clipboardTarget(temp_, "UTF8_STRING"), "/home/me/Relatório.pdf");
}

TEST_F(CopyRequestFixture, AnEmptyClipboardStaysEmpty)
{
    test::FakeFileManager fileManager(temp_ / "fm.log", files_);
    X11Display display = test::qtDisplay();
    // Setting the owner to none at the current time empties the clipboard, so the test starts from
    // a clipboard with no owner at all.
    xcb_set_selection_owner(display.connection(), XCB_NONE, display.atom("CLIPBOARD"), XCB_CURRENT_TIME);
    xcb_flush(display.connection());
    auto window = reader_.activeFileManager();
    ASSERT_TRUE(window);
    EXPECT_EQ(reader_.copySelection(*window), files_);
    auto clipboard = X11Clipboard::open();
    // After the copy, no program is left owning the clipboard, not even sorvane.
    EXPECT_EQ(clipboard->owner(), XCB_NONE);
}

TEST_F(CopyRequestFixture, AnAnswerWithoutFilesIsAnEmptySelectionAtOnce)
{
    // A file manager with nothing selected answers with no file: the drop screen, not an error.
    test::FakeFileManager fileManager(temp_ / "fm.log", {});
    auto owner = ownWithXclip("UTF8_STRING", "keep me");
    auto window = reader_.activeFileManager();
    ASSERT_TRUE(window);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(reader_.copySelection(*window).empty());
    // 900 ms is far below the 3 s answer budget, so a reader that waited out the budget on an
    // empty answer fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
        << "waited for the whole answer budget";
    EXPECT_EQ(clipboardTarget(temp_, "UTF8_STRING"), "keep me");
}

TEST_F(CopyRequestFixture, ALateAnswerIsTakenBackAndTheClipboardRestored)
{
    // A busy file manager answers after the reader gave up on it.
    ::setenv("FAKE_FILE_MANAGER_ANSWER_DELAY_MS", "1500", 1);
    test::FakeFileManager fileManager(temp_ / "fm.log", files_);
    ::unsetenv("FAKE_FILE_MANAGER_ANSWER_DELAY_MS");
    auto owner = ownWithXclip("UTF8_STRING", "keep me");
    X11FileManagerReader::Budgets budgets;
    // A 300 ms budget against a 1500 ms delay: the reader gives up about 1.2 s before the answer
    // arrives.
    budgets.answer = std::chrono::milliseconds(300);
    X11FileManagerReader reader(windows_, X11Clipboard::open(), budgets);
    auto window = reader.activeFileManager();
    ASSERT_TRUE(window);
    try {
        reader.copySelection(*window);
        FAIL() << "an answer came in time";
    } catch (const ConversionFailure& failure) {
        EXPECT_STREQ(failure.what(), texts::selectionUnavailable);
    }
    ASSERT_TRUE(processUntil([&] { return fileManager.log().find("copy") != std::string::npos; }, 10000));
    // Once the fake logs that it copied, the extra 500 ms gives the reader time to react to the
    // late clipboard change before it is checked.
    test::processFor(500);
    EXPECT_EQ(clipboardTarget(temp_, "UTF8_STRING"), "keep me") << "the late answer replaced the clipboard";
    // An empty uri-list shows that the late file list was not left on the clipboard.
    EXPECT_EQ(clipboardTarget(temp_, "text/uri-list"), "");
}

TEST_F(CopyRequestFixture, KeepsA20MegabyteImageThroughTheCopyRequest)
{
    // Larger than one X request may carry: saved in pieces and served in pieces (INCR).
    test::FakeFileManager fileManager(temp_ / "fm.log", files_);
    // 20 MiB (20 << 20 bytes), far above what one X request may carry.
    std::string image = randomBytes(20 << 20);
    auto owner = ownWithXclip("image/png", image);
    X11FileManagerReader::Budgets budgets;
    // Only the save budget is raised, to 20 seconds, for reading the image in pieces; the answer
    // budget keeps its default.
    budgets.save = std::chrono::seconds(20);
    X11FileManagerReader reader(windows_, X11Clipboard::open(), budgets);
    auto window = reader.activeFileManager();
    ASSERT_TRUE(window);
    EXPECT_EQ(reader.copySelection(*window), files_);
    std::string served = clipboardTarget(temp_, "image/png");
    EXPECT_EQ(served.size(), image.size());
    EXPECT_TRUE(served == image) << "the image changed";
    // And again, to a second reader.
    EXPECT_TRUE(clipboardTarget(temp_, "image/png") == image);
}

TEST_F(CopyRequestFixture, OnlyAKnownFileManagerIsAsked)
{
    // No fake file manager runs in this test, so the window in front is not one the reader asks.
    EXPECT_FALSE(reader_.activeFileManager()) << "no file manager in front";
}

TEST(X11Clipboard, HandsItsContentToTheClipboardManagerWhenItGoes)
{
    // A real clipboard manager of the desktop (xfsettingsd's) keeps what a quitting program owned.
    test::TempFolder temp;
    // --replace takes over from any xfsettingsd already running, so this one becomes the clipboard
    // manager.
    Child manager({"xfsettingsd", "--no-daemon", "--replace"});
    X11Display display = test::qtDisplay();
    auto managerOwner = [&] {
        XcbPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            display.connection(), xcb_get_selection_owner(display.connection(), display.atom("CLIPBOARD_MANAGER")),
            nullptr));
        return reply && reply->owner != XCB_NONE;
    };
    ASSERT_TRUE(processUntil(managerOwner, 15000)) << "no clipboard manager came up";
    std::string image = randomBytes(3 << 20);
    {
        auto clipboard = X11Clipboard::open();
        // Each target gives a name, its atom, a format of 8 bits per item and the bytes.
        clipboard->own({{"image/png", display.atom("image/png"), 8, image},
                        {"UTF8_STRING", display.atom("UTF8_STRING"), 8, "caption"}},
                       XCB_CURRENT_TIME);
        ASSERT_TRUE(clipboard->ownedHere());
        // Dropped as sorvane quits.
    }
    // The clipboard object is gone by now, so both targets can only be served by the clipboard
    // manager.
    EXPECT_EQ(clipboardTarget(temp, "UTF8_STRING"), "caption") << "the clipboard was emptied";
    EXPECT_TRUE(clipboardTarget(temp, "image/png") == image) << "the image was lost";
}

TEST(X11Clipboard, SavesALargeClipboardSentInPieces)
{
    // Larger than one request may carry: the owner sends it incrementally.
    test::TempFolder temp;
    std::string big = randomBytes(20 << 20);
    std::filesystem::path input = test::writeFile(temp / "big.bin", big);
    Child owner({"xclip", "-quiet", "-selection", "clipboard", "-t", "application/octet-stream", "-i", input.string()});
    auto clipboard = X11Clipboard::open();
    ASSERT_TRUE(processUntil([&] { return clipboard->owner() != XCB_NONE; }));
    // The deadline is absolute: 20 seconds from now for the whole incremental transfer.
    auto saved = clipboard->save(X11Clipboard::Clock::now() + std::chrono::seconds(20));
    ASSERT_TRUE(saved);
    auto found = std::find_if(saved->begin(), saved->end(),
                              [](const X11Clipboard::Target& t) { return t.name == "application/octet-stream"; });
    ASSERT_NE(found, saved->end());
    EXPECT_EQ(found->bytes.size(), big.size());
    EXPECT_TRUE(found->bytes == big);
}

} // namespace
} // namespace sorvane
