/*
 * Tests for the app's entry point and its theme. The entry-point test builds the view with
 * sorvaneCreateAppView over an in-process messenger, with a scripted host on the other end. It
 * then polls the Qt loop until the view shows what the host sent. The theme tests check several
 * things: the fixed brand colours for each brightness, through a table of rows; the text styles;
 * that an AppRoot follows the application palette's window colour; and that blendTheme moves from
 * one theme to another. One test changes the process-wide QApplication palette and sets the saved
 * one back at its end.
 */
#include "app/controller/palette_controller.h"
#include "app/root/app_root.h"
#include "app/sorvane_app.h"
#include "app/theme/palette_theme.h"
#include "app/wheel/wheel_message_box.h"
#include "channel/in_process_messenger.h"
#include "fixtures.h"
#include "qt_test_loop.h"
#include "scripted_host.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace sorvane::app {
namespace {

using channel::List;

// Searches the whole widget tree under root by object name. It returns "<missing>" instead of
// failing, so runUntil predicates can poll before the label exists and a failed comparison prints
// a readable value.
QString labelText(QWidget& root, const char* name)
{
    auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

// Same lookup for the wheel's centre message box, named "radial-message", with the same
// "<missing>" fallback.
QString wheelMessage(QWidget& root)
{
    auto* box = root.findChild<WheelMessageBox*>(QStringLiteral("radial-message"));
    return box ? box->message() : QStringLiteral("<missing>");
}

TEST(AppRoot, EntryPointBuildsTheAppAndShakesHandsWithTheHost)
{
    channel::InProcessMessenger messenger(test::qtPoster());
    test::ScriptedHost host(messenger.host());
    // The selection is filled before the view exists, so whatever the view receives during its
    // start-up already names a.pdf and carries the message below.
    host.selection["files"] = List{test::pdfMap("a.pdf")};
    host.selection["message"] = "Ready for a.pdf.";
    // Created with a null parent, so the unique_ptr is the only owner and deletes the view at the
    // end of the test.
    std::unique_ptr<QWidget> view(sorvaneCreateAppView(messenger.app(), nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("sorvane"));
    // The view is expected to carry English (United States) whatever the system locale is.
    EXPECT_EQ(view->locale(), QLocale(QLocale::English, QLocale::UnitedStates));

    // One PDF: the wheel, with the host's message over its centre and the PDF's actions.
    ASSERT_TRUE(test::runUntil([&] { return wheelMessage(*view) == QStringLiteral("Ready for a.pdf."); }));
    // The wheel names each action's widget "radial-" plus the action id; pdf_png appears only
    // because the selection is a PDF.
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("radial-pdf_png")), nullptr);
    EXPECT_EQ(host.callsOf("ready").size(), 1u);

    // Events reach the controller behind the view.
    host.sendEvent("selectionResolved", {{"files", List{}}, {"message", "Choose or drop a file to get started."}});
    // No files: the drop screen, which shows the host's message.
    ASSERT_TRUE(test::runUntil(
        [&] { return labelText(*view, "drop-line") == QStringLiteral("Choose or drop a file to get started."); }));
}

// One expected brightness. The colours are ARGB values in QColor::rgba() form, and PrintTo makes
// gtest print the row's name instead of its bytes.
struct ThemeCase {
    const char* name;
    Brightness brightness;
    QRgb primary, surface, onSurface, onSurfaceVariant, outlineVariant;

    friend void PrintTo(const ThemeCase& row, std::ostream* out) { *out << row.name; }
};

class ThemeTest : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(ThemeTest, BrandColoursReplaceTheToneScheme)
{
    const auto& c = GetParam();
    PaletteTheme theme = paletteTheme(c.brightness);
    EXPECT_EQ(theme.colors.primary.rgba(), c.primary);
    EXPECT_EQ(theme.colors.surface.rgba(), c.surface);
    EXPECT_EQ(theme.colors.onSurface.rgba(), c.onSurface);
    EXPECT_EQ(theme.colors.onSurfaceVariant.rgba(), c.onSurfaceVariant);
    EXPECT_EQ(theme.colors.outlineVariant.rgba(), c.outlineVariant);
    EXPECT_EQ(theme.bodySmall.color, theme.colors.onSurfaceVariant);
    // The divider uses outlineVariant's RGB with the alpha masked off on both sides, at about 60%
    // opacity.
    EXPECT_EQ(theme.dividerColor.rgb() & 0xFFFFFFu, c.outlineVariant & 0xFFFFFFu);
    EXPECT_NEAR(theme.dividerColor.alphaF(), 0.6, 0.01);

    QPalette palette = theme.palette();
    EXPECT_EQ(palette.color(QPalette::Window).rgba(), c.surface);
    EXPECT_EQ(palette.color(QPalette::WindowText).rgba(), c.onSurface);
    EXPECT_EQ(palette.color(QPalette::Highlight).rgba(), c.primary);

    // The roles the table leaves to the tonal scheme keep their contrast for this brightness.
    bool light = c.brightness == Brightness::light;
    // On the light theme onPrimary is lighter than primary; on the dark theme it is darker. The
    // same comparison covers both rows.
    EXPECT_EQ(theme.colors.onPrimary.lightness() > theme.colors.primary.lightness(), light);
    EXPECT_EQ(theme.colors.primaryContainer.lightness() > 128, light);
    // The error colour's hue must lie in the red band, either side of 0 degrees on the hue circle.
    EXPECT_EQ(theme.colors.error.hue() < 40 || theme.colors.error.hue() > 330, true);
}

// Instantiated under the prefix "Brightness", with each row named through test::RowName.
INSTANTIATE_TEST_SUITE_P(
    Brightness, ThemeTest,
    ::testing::Values(ThemeCase{"Light", Brightness::light, 0xFF285B91, 0xFFF5F5F3, 0xFF1B2029, 0xFF58606D, 0xFFD5D8DE},
                      ThemeCase{"Dark", Brightness::dark, 0xFF9BC8FF, 0xFF111318, 0xFFF5F5F3, 0xFFA9AFBA, 0xFF353A43}),
    test::RowName());

TEST(Theme, TextStylesUseTheDesktopSans)
{
    PaletteTheme theme = paletteTheme(Brightness::light);
    EXPECT_EQ(theme.fontFamily, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont headline = theme.headlineSmall.font(theme.fontFamily);
    EXPECT_EQ(headline.pixelSize(), 23);
    EXPECT_EQ(headline.weight(), QFont::DemiBold);
    EXPECT_NEAR(headline.letterSpacing(), -0.65, 1.0 / 64); // Qt keeps spacing in 1/64 pixel steps
    EXPECT_EQ(theme.titleMedium.pixelSize, 14);
    EXPECT_DOUBLE_EQ(theme.bodyMedium.lineHeight, 1.45);
    EXPECT_EQ(theme.bodySmall.pixelSize, 11);
    EXPECT_EQ(theme.labelLarge.weight, QFont::DemiBold);
}

TEST(Theme, FollowsTheDesktopsLightOrDarkSetting)
{
    // Saved so the process-wide palette can be put back once the test is done, for the tests that
    // run after it.
    const QPalette original = QApplication::palette();
    QPalette light;
    // Only the Window role is set. This near-white window makes AppRoot report light, and the dark
    // grey below makes it report dark.
    light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(light);

    channel::InProcessMessenger messenger(test::qtPoster());
    test::ScriptedHost host(messenger.host());
    std::unique_ptr<QWidget> view(sorvaneCreateAppView(messenger.app(), nullptr));
    auto* root = qobject_cast<AppRoot*>(view.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->brightness(), Brightness::light);

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    QApplication::setPalette(dark);
    // brightness() changes at once, but the theme's surface is polled for up to 2000 ms, so the
    // theme may reach the dark colours only after several event-loop turns.
    EXPECT_EQ(root->brightness(), Brightness::dark);
    const QRgb darkSurface = paletteTheme(Brightness::dark).colors.surface.rgba();
    ASSERT_TRUE(test::runUntil([&] { return root->theme().colors.surface.rgba() == darkSurface; }, 2000));
    EXPECT_EQ(root->palette().color(QPalette::Window).rgba(), darkSurface);

    QApplication::setPalette(original);
}

TEST(Theme, BlendGoesFromOneThemeToTheOther)
{
    PaletteTheme light = paletteTheme(Brightness::light);
    PaletteTheme dark = paletteTheme(Brightness::dark);
    // A factor of 0 gives the first theme unchanged and 1 gives the second. At 0.5 the surface
    // lightness must lie strictly between the two.
    EXPECT_EQ(blendTheme(light, dark, 0.0).colors.surface, light.colors.surface);
    EXPECT_EQ(blendTheme(light, dark, 1.0).colors.surface, dark.colors.surface);
    QColor middle = blendTheme(light, dark, 0.5).colors.surface;
    EXPECT_LT(middle.lightness(), light.colors.surface.lightness());
    EXPECT_GT(middle.lightness(), dark.colors.surface.lightness());
}

} // namespace
} // namespace sorvane::app
