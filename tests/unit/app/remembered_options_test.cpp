// Each action's options as the user last ran them come back the next time the palette opens, a
// "Reset to defaults" brings the defaults back, and what the settings file holds is trusted only
// as far as it still fits the action.
#include "app/screens/jobs_screen.h"
#include "app/widgets/palette_button.h"
#include "view_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using channel::Value;
using test::capabilityMap;
using test::imageMap;
using test::pdfMap;

class RememberedOptions : public test::ViewTest {
protected:
    // A new app, as after a restart: the earlier one goes first, with its calls.
    void reopen(List files, List tools = {})
    {
        view.reset();
        test::settle();
        host.calls.clear();
        open(std::move(files), std::move(tools));
    }

    void type(const char* name, const QString& text)
    {
        auto* field = find<QLineEdit>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        field->selectAll();
        QTest::keyClicks(field, text);
        test::settle();
    }

    QString shown(const char* name)
    {
        auto* field = find<QLineEdit>(QString::fromLatin1(name));
        return field ? field->text() : QStringLiteral("<no field>");
    }

    // Starts the chosen action and lets the host finish its one job.
    void run()
    {
        find<QAbstractButton>(QStringLiteral("options-start"))->click();
        ASSERT_TRUE(test::runUntil([&] { return !host.callsOf("startJob").empty(); }));
        test::settle();
        host.sendEvent("jobCompleted", {{"id", controller().jobs().at(0).id},
                                        {"status", "completed"},
                                        {"outputs", List{"/home/user/Documents/report-page-2.jpg"}},
                                        {"seconds", 0.2}});
        test::settle();
        ASSERT_EQ(controller().stage(), PaletteStage::finished);
    }

    std::filesystem::path settingsFile() const { return config / "sorvane" / "settings.ini"; }

    void writeSettings(const std::string& text)
    {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << text;
    }

    QVariant storedEntry(const char* name) const
    {
        return QSettings(QString::fromStdString(settingsFile().string()), QSettings::IniFormat)
            .value(QStringLiteral("options/") + QString::fromLatin1(name));
    }
};

TEST_F(RememberedOptions, TheLastRunsOptionsAreTheDefaultsNextTimeUntilReset)
{
    open({pdfMap("report.pdf", 12)});
    choose("pdf_jpeg");
    // The defaults first: every page, quality 90%, and the resolution left to the engine, whose
    // 144 pixels per inch the empty field shows.
    EXPECT_EQ(controller().options(), (Map{{"quality", 0.9}, {"maxDimension", 1600}, {"range", ""}}));
    EXPECT_EQ(shown("option-pageRange"), QString());
    EXPECT_EQ(shown("option-resolution"), QString());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("option-resolution"))->placeholderText(), QStringLiteral("144"));
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("options-reset"))->isEnabled());
    type("option-pageRange", QStringLiteral("2-4, 7"));
    type("option-resolution", QStringLiteral("300"));
    find<QSlider>(QStringLiteral("options-quality"))->setValue(6);
    test::settle();
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("options-reset"))->isEnabled());
    run();
    const Value sent = host.callsOf("startJob").at(0).arguments["options"];
    EXPECT_EQ(sent["pageRange"], Value("2-4, 7"));
    EXPECT_EQ(sent["resolution"], Value(300));
    EXPECT_EQ(sent["quality"], Value(0.6));

    // After a restart the same action starts from them; another action keeps its own.
    reopen({pdfMap("report.pdf", 12)});
    choose("pdf_png");
    EXPECT_EQ(shown("option-pageRange"), QString());
    EXPECT_EQ(shown("option-resolution"), QString());
    choose("pdf_jpeg");
    EXPECT_EQ(shown("option-pageRange"), QStringLiteral("2-4, 7"));
    EXPECT_EQ(shown("option-resolution"), QStringLiteral("300"));
    EXPECT_EQ(find<QSlider>(QStringLiteral("options-quality"))->value(), 6);
    EXPECT_EQ(find<QLabel>(QStringLiteral("options-quality-label"))->text(), QStringLiteral("Quality \u00B7 60%"));
    auto* reset = find<PaletteButton>(QStringLiteral("options-reset"));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), QStringLiteral("Reset to defaults"));
    EXPECT_TRUE(reset->isEnabled());

    // Reset shows the defaults in the fields at once, and forgets the remembered ones.
    reset->click();
    test::settle();
    EXPECT_EQ(shown("option-pageRange"), QString());
    EXPECT_EQ(shown("option-resolution"), QString());
    EXPECT_EQ(find<QSlider>(QStringLiteral("options-quality"))->value(), 9);
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("options-reset"))->isEnabled());
    EXPECT_FALSE(storedEntry("pdf_jpeg").isValid());
    EXPECT_EQ(controller().options(), (Map{{"quality", 0.9}, {"maxDimension", 1600}, {"range", ""}}));
    reopen({pdfMap("report.pdf", 12)});
    choose("pdf_jpeg");
    EXPECT_EQ(shown("option-resolution"), QString());
    EXPECT_EQ(controller().options().at("quality"), Value(0.9));
}

TEST_F(RememberedOptions, ACatalogCapabilityRemembersItsFieldsByItsId)
{
    const List tools{capabilityMap(
        "tool.webp", "WebP image",
        {{"extension", "webp"},
         {"fields", List{Map{{"key", "quality"},
                             {"label", "Quality (0.1\xE2\x80\x93"
                                       "1)"},
                             {"type", "number"},
                             {"default", 0.9}},
                         Map{{"key", "lossless"}, {"label", "Lossless"}, {"type", "bool"}, {"default", false}}}}})};
    open({imageMap("photo.png")}, tools);
    ASSERT_TRUE(controller().chooseCapability(controller().tools().front()));
    test::settle();
    type("tool.webp-quality", QStringLiteral("0.4"));
    find<QAbstractButton>(QStringLiteral("tool.webp-lossless"))->click();
    test::settle();
    run();

    reopen({imageMap("photo.png")}, tools);
    ASSERT_TRUE(controller().chooseCapability(controller().tools().front()));
    test::settle();
    EXPECT_EQ(shown("tool.webp-quality"), QStringLiteral("0.4"));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("tool.webp-lossless"))->isChecked());
    EXPECT_EQ(controller().options().at("capabilityID"), Value("tool.webp"));
    // The native action of the same name is not touched by the capability's values.
    choose("image_jpeg");
    EXPECT_EQ(controller().options().at("quality"), Value(0.9));
}

TEST_F(RememberedOptions, StoredValuesThatNoLongerFitFallBackToTheDefaultsSilently)
{
    // Written by hand or by an older version: each entry has one value that still fits.
    writeSettings("[General]\n"
                  "shortcutKey=X\n"
                  "[options]\n"
                  // out of bounds, of another kind, and an option the action does not have
                  "pdf_jpeg=\"{\\\"resolution\\\":100000,\\\"quality\\\":\\\"high\\\",\\\"dpi\\\":300,"
                  "\\\"pageRange\\\":\\\"1-2\\\"}\"\n"
                  // a fraction where whole pixels are asked, and a quality under the slider's 10%
                  "resize=\"{\\\"maxDimension\\\":800.5}\"\n"
                  "image_jpeg=\"{\\\"quality\\\":0.01}\"\n"
                  // not JSON at all
                  "split_pdf=[[[not json\n"
                  "pdf_png=@Variant(garbage)\n");
    open({pdfMap("report.pdf", 12)});
    choose("pdf_jpeg");
    EXPECT_EQ(shown("option-pageRange"), QStringLiteral("1-2"));
    EXPECT_EQ(shown("option-resolution"), QString());
    EXPECT_EQ(controller().options().at("quality"), Value(0.9));
    EXPECT_EQ(controller().options().count("dpi"), 0u);
    EXPECT_EQ(controller().options().count("resolution"), 0u);
    choose("split_pdf");
    EXPECT_EQ(shown("option-range"), QString());
    choose("pdf_png");
    EXPECT_EQ(shown("option-resolution"), QString());
    EXPECT_TRUE(controller().message().empty());

    reopen({imageMap("photo.png")});
    choose("resize");
    EXPECT_EQ(shown("option-maxDimension"), QStringLiteral("1600"));
    choose("image_jpeg");
    EXPECT_EQ(controller().options().at("quality"), Value(0.9));
    // The host's own setting in the same file is left as it was.
    EXPECT_EQ(QSettings(QString::fromStdString(settingsFile().string()), QSettings::IniFormat)
                  .value(QStringLiteral("shortcutKey"))
                  .toString(),
              QStringLiteral("X"));
}

TEST_F(RememberedOptions, AnEmptiedResolutionIsLeftToTheEngineAndNotRemembered)
{
    open({pdfMap("report.pdf", 12)});
    choose("pdf_png");
    type("option-resolution", QStringLiteral("300"));
    auto* field = find<QLineEdit>(QStringLiteral("option-resolution"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    test::settle();
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("options-start"))->isEnabled());
    run();
    EXPECT_TRUE(host.callsOf("startJob").at(0).arguments["options"]["resolution"].isNull());
    EXPECT_FALSE(storedEntry("pdf_png").isValid());
    reopen({pdfMap("report.pdf", 12)});
    choose("pdf_png");
    EXPECT_EQ(shown("option-resolution"), QString());
}

TEST_F(RememberedOptions, ActionsWithoutOptionsOfferNoReset)
{
    open({pdfMap("report.pdf", 12)});
    for (const char* id : {"rotate_pdf", "extract_text"}) {
        choose(id);
        EXPECT_EQ(find<QAbstractButton>(QStringLiteral("options-reset")), nullptr) << id;
    }
    choose("split_pdf");
    EXPECT_NE(find<QAbstractButton>(QStringLiteral("options-reset")), nullptr);
}

// A switch is an option like the others: Recognize text keeps the searchable PDF chosen last.
TEST_F(RememberedOptions, TheSearchablePdfChoiceIsKept)
{
    open({pdfMap("scan [1] 50%.pdf", 3)});
    choose("ocr");
    find<QAbstractButton>(QStringLiteral("options-searchable-pdf"))->click();
    test::settle();
    run();
    reopen({pdfMap("scan [1] 50%.pdf", 3)});
    choose("ocr");
    auto* searchable = find<QAbstractButton>(QStringLiteral("options-searchable-pdf"));
    ASSERT_NE(searchable, nullptr);
    EXPECT_TRUE(searchable->isChecked());
    find<QAbstractButton>(QStringLiteral("options-reset"))->click();
    test::settle();
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("options-searchable-pdf"))->isChecked());
    EXPECT_FALSE(storedEntry("ocr").isValid());
}

// The end of a run, as the host receives it to tell while the palette is hidden: the jobs
// screen's headline, the number of results and the screen's summary, then the failure's text.
TEST_F(RememberedOptions, TheEndOfARunIsReportedWithTheJobsScreensHeadline)
{
    open({pdfMap("a.pdf"), pdfMap("b.pdf")});
    choose("extract_text");
    find<QAbstractButton>(QStringLiteral("options-start"))->click();
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 1; }));
    test::settle();
    EXPECT_TRUE(host.callsOf("jobsFinished").empty()) << "told before the run ended";
    host.sendEvent("jobCompleted", {{"id", controller().jobs().at(0).id},
                                    {"status", "completed"},
                                    {"outputs", List{"/home/user/Documents/a.txt"}},
                                    {"seconds", 0.2}});
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("startJob").size() == 2; }));
    test::settle();
    host.sendEvent("jobCompleted", {{"id", controller().jobs().at(1).id},
                                    {"status", "failed"},
                                    {"error", "This PDF has no selectable text. Use Recognize text instead."},
                                    {"seconds", 0.2}});
    ASSERT_TRUE(test::runUntil([&] { return host.callsOf("jobsFinished").size() == 1; }));
    const Value told = host.callsOf("jobsFinished")[0].arguments;
    EXPECT_EQ(QString::fromStdString(told["summary"].asText()), JobsScreen::headlineFor(controller()).title);
    EXPECT_EQ(told["summary"], Value("A little attention needed."));
    EXPECT_EQ(told["body"], Value("1 file \u00B7 1 completed \u00B7 1 failed. Your originals are preserved.\n"
                                  "This PDF has no selectable text. Use Recognize text instead."));
    EXPECT_EQ(told["paths"], Value(List{"/home/user/Documents/a.txt"}));
}

} // namespace
} // namespace sorvane::app
