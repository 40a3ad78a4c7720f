// The layout badge at the pointer: where it appears, how long it stays, and that it never takes
// the focus or the clicks. Durations are scaled down so the tests do not sleep for seconds.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "tests/ui/QtTestSupport.h"
#include "ui/qt/CursorBadge.h"

namespace tavix {
namespace {

constexpr CursorBadge::Timing kFast{.fadeInMs = 20, .holdMs = 300, .fadeOutMs = 40};
constexpr int kCycleMs = kFast.fadeInMs + kFast.holdMs + kFast.fadeOutMs;

CursorBadge::Placement fixedPlacement(QPoint pointer, QRect available) {
    return {[pointer] { return pointer; }, [available](QPoint) { return available; }};
}

TEST(CursorBadgeTest, ASecondCodeRestartsTheCycleAndTheBadgeHidesAfterFadingOut) {
    uitest::application();
    CursorBadge badge(kFast, fixedPlacement({100, 100}, {0, 0, 1280, 800}));
    QWidget* window = badge.window();
    EXPECT_FALSE(window->isVisible());

    badge.showLayoutCode("EN");
    EXPECT_TRUE(window->isVisible());
    QTest::qWait(kCycleMs / 2);
    ASSERT_TRUE(window->isVisible());

    QElapsedTimer sinceSecond;
    sinceSecond.start();
    badge.showLayoutCode("UK");
    // The first cycle would have hidden it half a cycle from now; only the second one may.
    ASSERT_TRUE(uitest::processEventsUntil([&] { return !window->isVisible(); }, 5));
    EXPECT_GE(sinceSecond.elapsed(), kFast.fadeInMs + kFast.holdMs);
    EXPECT_NEAR(window->windowOpacity(), 0.0, 0.05);

    // Hidden, the next code shows it again.
    badge.showLayoutCode("EN");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(uitest::processEventsUntil([&] { return window->windowOpacity() > 0.99; }, 5));
}

TEST(CursorBadgeTest, AnEmptyCodeShowsNothing) {
    uitest::application();
    CursorBadge badge(kFast, fixedPlacement({100, 100}, {0, 0, 1280, 800}));
    badge.showLayoutCode("");
    EXPECT_FALSE(badge.window()->isVisible());
}

TEST(CursorBadgeTest, ItSitsBelowRightOfThePointerInsideTheScreenThatHoldsIt) {
    uitest::application();
    enum class At { offset, start, end };  // pointer + offset, the area's left/top, right/bottom
    struct Case {
        const char* name;
        QPoint pointer;
        QRect available;
        At x;
        At y;
    };
    const QRect screen(0, 0, 1280, 800);
    const QRect secondScreen(1280, 30, 1024, 738);  // beside the first, under a panel
    const Case cases[] = {
        {"middle", {600, 400}, screen, At::offset, At::offset},
        {"right edge", {1278, 400}, screen, At::end, At::offset},
        {"bottom edge", {600, 798}, screen, At::offset, At::end},
        {"bottom right corner", {1279, 799}, screen, At::end, At::end},
        {"second screen, middle", {1800, 400}, secondScreen, At::offset, At::offset},
        {"second screen, right edge", {2300, 400}, secondScreen, At::end, At::offset},
        {"over the panel above the area", {1300, 5}, secondScreen, At::offset, At::start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorBadge badge(kFast, fixedPlacement(c.pointer, c.available));
        badge.showLayoutCode("UK");
        const QRect placed = badge.window()->geometry();
        EXPECT_TRUE(c.available.contains(placed)) << placed.x() << "," << placed.y();
        const QPoint wanted = c.pointer + CursorBadge::kPointerOffset;
        switch (c.x) {
            case At::offset:
                EXPECT_EQ(placed.left(), wanted.x());
                break;
            case At::start:
                EXPECT_EQ(placed.left(), c.available.left());
                break;
            case At::end:
                EXPECT_EQ(placed.right(), c.available.right());
                break;
        }
        switch (c.y) {
            case At::offset:
                EXPECT_EQ(placed.top(), wanted.y());
                break;
            case At::start:
                EXPECT_EQ(placed.top(), c.available.top());
                break;
            case At::end:
                EXPECT_EQ(placed.bottom(), c.available.bottom());
                break;
        }
    }
}

TEST(CursorBadgeTest, ItLetsClicksThroughAndNeverTakesTheFocus) {
    uitest::application();
    QWidget editor;
    editor.resize(300, 200);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));

    CursorBadge badge(kFast, fixedPlacement({100, 100}, {0, 0, 1280, 800}));
    const Qt::WindowFlags flags = badge.window()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(badge.window()->testAttribute(Qt::WA_ShowWithoutActivating));

    badge.showLayoutCode("UK");
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &editor);
    EXPECT_FALSE(badge.window()->isActiveWindow());
}

}  // namespace
}  // namespace tavix
