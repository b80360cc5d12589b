/*
 * Checks the radial palette, first as bare WheelGeometry and then as the live wheel inside the
 * full app view. The geometry tests probe polar points around the wheel centre, mostly at the
 * middle of the ring, to see which entry owns a direction, where the gaps between entries fall and
 * what the material path covers. The fixture tests open the app with a chosen selection and drive
 * the wheel with real mouse clicks and key events sent to the focused widget. They then read back
 * the controller's stage and chosen action, the wheel's focus and search state, and the input
 * shape the root view publishes.
 */
#include "app/wheel/radial_palette.h"
#include "app/wheel/wheel_geometry.h"
#include "app/wheel/wheel_label.h"
#include "app/wheel/wheel_name_box.h"
#include "view_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainterPath>
#include <QTest>

#include <cmath>
#include <numbers>

namespace sorvane::app {
namespace {

using channel::List;
using test::pdfMap;
using test::ViewTest;

constexpr double pi = std::numbers::pi;

// The point at angle θ (clockwise from +x, y down) and radius ρ around the wheel's centre.
QPointF at(const WheelGeometry& g, double angle, double radius)
{
    // Qt's y axis points down, so positive angles turn clockwise: 0 is straight right, π/2
    // straight down and −π/2 straight up.
    return g.centre() + radius * QPointF(std::cos(angle), std::sin(angle));
}

// Halfway between the inner and outer radius, so probes land inside a segment and away from its
// inner and outer edges.
double ringMiddle(const WheelGeometry& g)
{
    return (g.innerRadius() + g.outerRadius()) / 2;
}

TEST(WheelGeometry, OneEntrySpansTheRingExceptAGapStraightDown)
{
    const WheelGeometry g(QSizeF(460, 460), 1);
    // For a 460 by 460 size the outer radius is 216, and the inner radius is 0.218 × 460 = 100.28.
    EXPECT_DOUBLE_EQ(g.outerRadius(), 216);
    EXPECT_DOUBLE_EQ(g.innerRadius(), 0.218 * 460);
    // Centred straight up: every direction but a sliver straight down belongs to entry 0.
    for (double angle : {-pi / 2, 0.0, pi, pi / 2 - 0.2, pi / 2 + 0.2})
        EXPECT_EQ(g.segmentAt(at(g, angle, ringMiddle(g))), 0) << "angle " << angle;
    // Straight down lies in the single entry's gap. The probes at π/2 ± 0.2 show the gap is
    // narrower than 0.2 rad on each side.
    EXPECT_EQ(g.segmentAt(at(g, pi / 2, ringMiddle(g))), std::nullopt);
    // The middle and the outside belong to no entry.
    EXPECT_EQ(g.segmentAt(g.centre()), std::nullopt);
    // Only 3 beyond the outer radius is already outside every entry.
    EXPECT_EQ(g.segmentAt(at(g, -pi / 2, g.outerRadius() + 3)), std::nullopt);
}

TEST(WheelGeometry, WithEightEntriesEntryTwoIsCentredStraightRight)
{
    const WheelGeometry g(QSizeF(460, 460), 8);
    // Entry 0 is centred straight up. With eight entries, entry 2 being centred at 0 means each
    // entry sweeps π/4, which puts entry 6 at −π/2 + 6·π/4 = π.
    EXPECT_NEAR(g.centreAngle(2), 0.0, 1e-12);
    EXPECT_EQ(g.segmentAt(at(g, 0.0, ringMiddle(g))), 2);
    EXPECT_EQ(g.segmentAt(at(g, -pi / 2, ringMiddle(g))), 0);
    EXPECT_EQ(g.segmentAt(at(g, pi, ringMiddle(g))), 6);
    // On the border between entries 1 and 2 lies the gap.
    EXPECT_EQ(g.segmentAt(at(g, -pi / 8, ringMiddle(g))), std::nullopt);
    // The label of entry 2 sits on the label radius, straight right.
    EXPECT_EQ(g.labelBox(2).center(), at(g, 0.0, g.labelRadius()));
}

TEST(WheelGeometry, SegmentPathMatchesTheFreeFunctionAndLeavesItsGap)
{
    const QSizeF size(460, 460);
    const WheelGeometry g(size, 5);
    // The free function, given size, index and count, must build the very path the member builds.
    EXPECT_EQ(wheelSegmentPath(size, 3, 5), g.segmentPath(3));
    // The border where entry 3's span begins: entry 0 starts half a sweep before straight up, and
    // each later entry starts one sweep further on. At the ring middle, the gap reaches more than
    // 0.01 rad into the span but less than 0.03 rad.
    const double start = -pi / 2 - g.sweep() / 2 + 3 * g.sweep();
    EXPECT_FALSE(g.segmentPath(3).contains(at(g, start + 0.01, ringMiddle(g))));
    EXPECT_TRUE(g.segmentPath(3).contains(at(g, start + 0.03, ringMiddle(g))));
}

TEST(WheelGeometry, MaterialCoversSegmentsBoxesAndButtonsButNotTheMiddle)
{
    const WheelGeometry g(QSizeF(460, 460), 9);
    // The flag adds the message box at the centre; without it the middle is left open.
    const QPainterPath material = g.materialPath(false);
    EXPECT_TRUE(material.contains(at(g, -pi / 2, ringMiddle(g))));
    EXPECT_TRUE(material.contains(g.nameBox().center()));
    EXPECT_TRUE(material.contains(g.utilityButton(3).center()));
    EXPECT_FALSE(material.contains(g.centre()));
    EXPECT_TRUE(g.materialPath(true).contains(g.centre())); // the message box
    // A wheel with no entry still takes the pointer on its buttons and boxes, which say why.
    const WheelGeometry empty(QSizeF(460, 460), 0);
    EXPECT_TRUE(empty.materialPath(true).contains(empty.messageBox().center()));
    EXPECT_TRUE(empty.materialPath(false).contains(empty.utilityButton(1).center()));
    EXPECT_FALSE(empty.materialPath(false).contains(at(empty, -pi / 2, ringMiddle(empty))));
}

class WheelTest : public ViewTest {
protected:
    RadialPalette& wheel() { return *view->findChild<RadialPalette*>(); }

    // Clicks the child that the pointer would reach at that point of the wheel.
    void clickAt(const QPointF& point)
    {
        // childAt returns the topmost child under the point, and the click is mapped into that
        // child's own coordinates, as a real pointer would deliver it.
        QWidget* target = wheel().childAt(point.toPoint());
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&wheel(), point.toPoint()));
        test::settle();
    }

    void key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent event(type, key, modifiers, text);
        // Keys go to the focused widget, as Qt delivers them, and to the wheel when nothing has
        // focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &wheel();
        QApplication::sendEvent(target, &event);
        test::settle();
    }

    // A press followed by a release, with a settle after each, as a bare modifier tap needs.
    void tap(int k)
    {
        key(QEvent::KeyPress, k);
        key(QEvent::KeyRelease, k);
    }
};

TEST_F(WheelTest, ClickingASegmentChoosesItsEntry)
{
    open({pdfMap("a.pdf")});
    const WheelGeometry g = wheel().geometry();
    ASSERT_EQ(g.count(), 8); // Convert and seven actions for one PDF
    // Entry 2 (Export JPEG) of eight is straight right.
    EXPECT_EQ(wheel().childAt(g.centre().toPoint()), nullptr); // the middle passes through
    clickAt(at(g, 0.0, ringMiddle(g)));
    ASSERT_TRUE(controller().action());
    EXPECT_EQ(controller().action()->id, "pdf_jpeg");
    // Choosing an entry moves the controller to the detail stage.
    EXPECT_EQ(controller().stage(), PaletteStage::detail);
}

TEST_F(WheelTest, ShiftOrCtrlTappedAloneOpensACatalog)
{
    open({pdfMap("a.pdf")}, {test::capabilityMap("tool.compress", "Compress")});
    // Shift tapped alone opens the formats catalog, while Ctrl tapped alone opens the catalog that
    // is not formats.
    tap(Qt::Key_Shift);
    EXPECT_EQ(controller().stage(), PaletteStage::catalog);
    EXPECT_TRUE(controller().showingFormats());

    // Going home between the two taps makes the Ctrl tap start from the same stage as the Shift
    // tap.
    controller().home();
    test::settle();
    tap(Qt::Key_Control);
    EXPECT_EQ(controller().stage(), PaletteStage::catalog);
    EXPECT_FALSE(controller().showingFormats());
}

TEST_F(WheelTest, AnotherKeyBetweenShiftsPressAndReleaseOpensNothing)
{
    open({pdfMap("a.pdf")});
    key(QEvent::KeyPress, Qt::Key_Shift);
    // A key pressed while Shift is held means the Shift release no longer counts as a tap.
    key(QEvent::KeyPress, Qt::Key_K, Qt::ShiftModifier, QStringLiteral("K"));
    key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(controller().stage(), PaletteStage::home);
}

TEST_F(WheelTest, ArrowsMoveTheKeyboardFocusRoundTheWheelAndReturnChooses)
{
    open({pdfMap("a.pdf"), pdfMap("b.pdf")}); // Convert and six actions
    ASSERT_EQ(wheel().entries().size(), 7u);
    // Left from the start wraps to the last of seven entries, index 6. Down then Right then lead
    // from 6 to 1, the PNG export, which Return chooses.
    tap(Qt::Key_Left);
    EXPECT_EQ(wheel().focusIndex(), 6);
    EXPECT_TRUE(wheel().keyboardActive());
    EXPECT_TRUE(wheel().isActive(6));
    tap(Qt::Key_Down);
    tap(Qt::Key_Right);
    EXPECT_EQ(wheel().focusIndex(), 1);
    key(QEvent::KeyPress, Qt::Key_Return);
    ASSERT_TRUE(controller().action());
    EXPECT_EQ(controller().action()->id, "pdf_png");
}

TEST_F(WheelTest, ArrowLeftFromTheFirstOfFiveEntriesGoesToTheLast)
{
    // The same wrap with five entries goes from 0 to 4.
    open({test::imageMap("a.png")}); // Convert, PNG, JPEG, Create PDF, Resize
    ASSERT_EQ(wheel().entries().size(), 5u);
    tap(Qt::Key_Left);
    EXPECT_EQ(wheel().focusIndex(), 4);
}

TEST_F(WheelTest, SlashOpensTheSearchAndIsThenTypedIntoTheField)
{
    open({pdfMap("a.pdf")});
    // The slash opens the search, and after that it is ordinary text, so "a/b" arrives whole and
    // the controller's query mirrors the field.
    key(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    auto* field = find<QLineEdit>(QStringLiteral("radial-search"));
    ASSERT_TRUE(wheel().searching());
    ASSERT_TRUE(field->isVisible());
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("a/b"));
    EXPECT_EQ(field->text(), QStringLiteral("a/b"));
    EXPECT_EQ(controller().query(), "a/b");
    EXPECT_TRUE(wheel().searching());

    // Ctrl+K closes it again, and closing empties the query.
    key(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(wheel().searching());
    EXPECT_EQ(controller().query(), "");
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(WheelTest, AQueryThatMatchesNothingDimsEveryLabelAndDisablesEverySegment)
{
    open({pdfMap("a.pdf")});
    // Here Ctrl+K opens the search, the opposite of its closing role above.
    key(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    auto* field = find<QLineEdit>(QStringLiteral("radial-search"));
    QTest::keyClicks(field, QStringLiteral("zebra"));
    // Every entry must be dimmed and its segment button disabled, while the name box explains why.
    for (std::size_t i = 0; i < wheel().entries().size(); ++i) {
        const QString id = QString::fromStdString(wheel().entries()[i].id);
        EXPECT_DOUBLE_EQ(find<WheelLabel>(QStringLiteral("radial-label-") + id)->targetOpacity(), WheelLabel::dimmed);
        EXPECT_FALSE(find(QStringLiteral("radial-") + id)->isEnabled()) << id.toStdString();
    }
    EXPECT_EQ(find<WheelNameBox>(QStringLiteral("radial-name"))->detail(), QStringLiteral("No matching action"));
    // Submitting chooses nothing, and a click on a segment does nothing either.
    QTest::keyClick(field, Qt::Key_Return);
    const WheelGeometry g = wheel().geometry();
    clickAt(at(g, -pi / 2, ringMiddle(g)));
    EXPECT_EQ(controller().stage(), PaletteStage::home);
    EXPECT_FALSE(controller().action());
}

TEST_F(WheelTest, AMatchingQueryKeepsItsLabelsAndSubmittingChoosesTheFirstMatch)
{
    open({pdfMap("a.pdf")});
    key(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    auto* field = find<QLineEdit>(QStringLiteral("radial-search"));
    // "JPEG" matches the JPEG export but not the PNG export. With a match present, the name box
    // shows the selected file's details instead of a no-match text.
    QTest::keyClicks(field, QStringLiteral("JPEG"));
    EXPECT_DOUBLE_EQ(find<WheelLabel>(QStringLiteral("radial-label-pdf_jpeg"))->targetOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(find<WheelLabel>(QStringLiteral("radial-label-pdf_png"))->targetOpacity(), WheelLabel::dimmed);
    EXPECT_EQ(find<WheelNameBox>(QStringLiteral("radial-name"))->detail(), QStringLiteral("3 pages \u00B7 1.2 MB"));
    QTest::keyClick(field, Qt::Key_Return);
    test::settle();
    ASSERT_TRUE(controller().action());
    EXPECT_EQ(controller().action()->id, "pdf_jpeg");
}

TEST_F(WheelTest, SegmentsAreAccessibleButtonsNamedByTitleAndSubtitle)
{
    open({pdfMap("a.pdf"), pdfMap("b.pdf")});
    auto* merge = find<QAbstractButton>(QStringLiteral("radial-merge_pdf"));
    ASSERT_NE(merge, nullptr);
    // The accessible name joins title and subtitle with a full stop, while the tooltip carries the
    // title alone.
    EXPECT_EQ(merge->accessibleName(), QStringLiteral("Merge PDFs. One document, in selection order"));
    EXPECT_EQ(merge->toolTip(), QStringLiteral("Merge PDFs"));
    EXPECT_EQ(find<WheelNameBox>(QStringLiteral("radial-name"))->title(), QStringLiteral("2 files selected"));
    EXPECT_EQ(find<WheelNameBox>(QStringLiteral("radial-name"))->detail(), QStringLiteral("7 local actions"));
}

TEST_F(WheelTest, TheRootViewPublishesWhereItTakesThePointer)
{
    open({pdfMap("a.pdf")});
    const WheelGeometry g = wheel().geometry();
    // Reads the input shape the root view publishes as a property, in the view's own coordinates.
    auto shape = [&] { return view->property(sorvaneInputShapeProperty).value<QPainterPath>(); };
    EXPECT_TRUE(shape().contains(at(g, 0.0, ringMiddle(g))));
    EXPECT_FALSE(shape().contains(g.centre()));

    // Without a compositor the wheel sits on an opaque disc, and the whole disc takes clicks.
    view->setProperty(sorvaneOpaqueBackdropProperty, true);
    test::settle();
    EXPECT_TRUE(shape().contains(g.centre()));

    // A panel screen takes the pointer everywhere in its rounded frame.
    controller().showCatalog(true);
    test::settle();
    // The centre of the panel is inside its shape, but the corner point (1, 1) lies outside the
    // rounded frame.
    EXPECT_TRUE(shape().contains(QPointF(view->width() / 2.0, view->height() / 2.0)));
    EXPECT_FALSE(shape().contains(QPointF(1, 1)));
}

TEST_F(WheelTest, EscapeHidesThePaletteFromTheWheelAndFromThePanel)
{
    open({pdfMap("a.pdf")});
    // Escape asks the host to hide; the call count grows once from the wheel and once more from
    // the panel.
    tap(Qt::Key_Escape);
    EXPECT_EQ(host.callsOf("hide").size(), 1u);
    controller().showCatalog(false);
    test::settle();
    tap(Qt::Key_Escape);
    EXPECT_EQ(host.callsOf("hide").size(), 2u);
}

} // namespace
} // namespace sorvane::app
