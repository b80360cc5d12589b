// The palette speaks the words of a Linux desktop: no text of the app names a place, key or
// setting that only another desktop has.
#include "app/registry/action_registry.h"
#include "app/texts/ui_texts.h"
#include "app/wheel/wheel_label.h"
#include "app/wheel/wheel_name_box.h"
#include "app/widgets/elided_label.h"
#include "view_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace sorvane::app {
namespace {

using channel::List;

// Each word of the other desktop and the word used here instead.
struct Wording {
    // Searched for as a case-sensitive substring with no word boundaries, so a match can fall
    // inside a longer word.
    const char* other;
    // Used only as a hint in the failure message; it is never looked for.
    const char* here;
};

// Several entries share a replacement. The symbol entries catch key glyphs written directly into
// texts. Table order sets the order of hints in a failure.
constexpr Wording table[] = {
    {"Finder", "the file manager"},
    {"Reveal in Finder", "Show in Folder"},
    {"your Mac", "this computer"},
    {"Apple Vision", "Tesseract"},
    {"\u2318", "Ctrl"},  // ⌘
    {"\u2303", "Ctrl"},  // ⌃
    {"\u2325", "Alt"},   // ⌥
    {"\u21E7", "Shift"}, // ⇧
    {"Command", "Ctrl"},
    {"menu bar", "tray icon"},
    {"System Settings", "the desktop's settings"},
    {"Privacy & Security", "the desktop's settings"},
    {"macOS", "Linux"},
    {"Preview to", "a PDF editor"},
    {"AppleSystemUIFont", "the desktop's UI font"},
};

// Gives one hint per table entry found, so an empty vector means the text passes. For example,
// "Reveal in Finder" yields two hints, first for "Finder" and then for "Reveal in Finder".
std::vector<std::string> otherWordsIn(const QString& text)
{
    std::vector<std::string> found;
    for (const auto& w : table)
        if (text.contains(QString::fromUtf8(w.other)))
            found.push_back(std::string(w.other) + " (use \"" + w.here + "\")");
    return found;
}

// Every text a widget below root shows or announces.
QStringList textsBelow(QWidget& root)
{
    QStringList out;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        // The tooltip and accessible name are taken from every widget, whatever its class, because
        // they are announced even when not painted.
        out << w->toolTip() << w->accessibleName();
        if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << button->text();
        if (auto* field = qobject_cast<QLineEdit*>(w))
            out << field->placeholderText();
        // The app's own widget classes are read through their own accessors as well. A widget that
        // matches several casts contributes every text it yields.
        if (auto* elided = qobject_cast<ElidedLabel*>(w))
            out << elided->text();
        if (auto* label = qobject_cast<WheelLabel*>(w))
            out << label->label();
        if (auto* box = qobject_cast<WheelNameBox*>(w))
            out << box->title() << box->detail();
    }
    // Drops the empty strings from widgets without a tooltip or name, so they add neither checks
    // nor noise to failures.
    out.removeAll(QString());
    return out;
}

// Covers every fixed text and, for each native action plus the convert and tools menu entries, its
// title, subtitle and wheel label.
TEST(LinuxTexts, FixedTextsAndTheRegistryUseLinuxWords)
{
    for (texts::Text text : texts::all())
        EXPECT_EQ(otherWordsIn(texts::q(text)), std::vector<std::string>{}) << text;
    // Copied into a vector so that the two menu entries can be appended to the native actions.
    std::vector<ConversionAction> actions(registry::nativeActions().begin(), registry::nativeActions().end());
    actions.push_back(registry::convertMenu());
    actions.push_back(registry::toolsMenu());
    for (const auto& action : actions)
        for (const std::string& text : {action.title, action.subtitle, registry::wheelLabel(action.id)})
            EXPECT_EQ(otherWordsIn(QString::fromStdString(text)), std::vector<std::string>{}) << text;
}

class ScreenTextsTest : public test::ViewTest {
protected:
    // Collects the texts of the screen now shown and checks them.
    void check(const char* screen)
    {
        // Settles first so the texts read belong to the screen the previous step switched to.
        test::settle();
        const QStringList shown = textsBelow(*view);
        for (const QString& text : shown)
            EXPECT_EQ(otherWordsIn(text), std::vector<std::string>{}) << screen << ": " << text.toStdString();
        // Kept across screens so the final check can find each expected Linux word on any screen.
        all << shown;
    }

    QStringList all;
};

TEST_F(ScreenTextsTest, EveryScreenUsesLinuxWords)
{
    // Set before open so the handshake reply already offers an MP3 format to the catalog.
    host.selection["formats"] = List{test::capabilityMap("convert.mp3", "MP3 audio")};
    open();
    check("drop");
    // The event replaces the selection with one PDF and one tool, which brings the wheel up.
    host.sendEvent("selectionResolved",
                   {{"files", List{test::pdfMap("a.pdf")}}, {"tools", List{test::capabilityMap("tool.trim", "Trim")}}});
    check("wheel");
    controller().showCatalog(true);
    check("catalog");
    // Each of these actions is chosen in turn, so each one's detail screen is checked.
    for (const char* id : {"pdf_jpeg", "split_pdf", "ocr", "extract_text", "edit_pdf"}) {
        choose(id);
        check(id);
    }
    choose("pdf_png");
    // Starting PNG export gives the working screen. The completion event below names the first
    // job's id with one output, which moves the palette to the finished screen.
    controller().start();
    check("working");
    host.sendEvent("jobCompleted", {{"id", controller().jobs().at(0).id},
                                    {"status", "completed"},
                                    {"outputs", List{"/home/user/a-1.png"}},
                                    {"seconds", 0.5}});
    check("finished");
    // Returns home before opening settings, so settings is reached the usual way.
    controller().home();
    controller().showSettings();
    check("settings");

    // The Linux words are there, in the places of the other desktop's.
    for (const char* expected : {"Show in Folder", "Processed on this computer", "Ctrl+K", "Ctrl+Alt+", "Convert Shift",
                                 "Tools Ctrl", "Tesseract", "0.1.0 \u00B7 Linux"}) {
        // Each phrase only has to appear as a substring of some text on some screen; "Ctrl+Alt+",
        // for instance, matches the start of a shortcut text.
        const QString word = QString::fromUtf8(expected);
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(word); }))
            << expected;
    }
}

} // namespace
} // namespace sorvane::app
