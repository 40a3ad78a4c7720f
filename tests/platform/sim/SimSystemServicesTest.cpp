// The HID keyboard monitor sees the hardware below the taps; access decides whether it runs.
#include <gtest/gtest.h>

#include "tests/platform/sim/SimDesktopFixture.h"

namespace tavix {
namespace {

using HidMonitorTest = SimDesktopFixture;

TEST_F(HidMonitorTest, SeesHardwareKeysEvenWhenATapSwallowsThem) {
    std::vector<std::pair<uint32_t, bool>> keys;
    ASSERT_TRUE(desktop.hid().start(*tapLoop, [&](uint32_t usage, bool pressed) {
        EXPECT_TRUE(tapLoop->isCurrent());
        keys.emplace_back(usage, pressed);
    }));
    std::vector<Event> seen;
    auto swallowAll = addTap(seen, TapPlacement::headInsert, TapOptions::defaultTap, kKeyMask,
                             [](const Event&) -> std::optional<Event> { return std::nullopt; });
    auto source = desktop.events().createPrivateEventSource();

    desktop.pressKey(KeyCode::a, EventFlags::shift);
    desktop.events().post(source->makeKeyEvent(KeyCode::x, true, 0), TapLocation::session);
    desktop.settle();

    const uint32_t a = 4, leftShift = 225;
    EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, bool>>{
                        {leftShift, true}, {a, true}, {a, false}, {leftShift, false}}));
    EXPECT_EQ(field->text(), "");

    desktop.hid().stop();
    desktop.pressKey(KeyCode::a);
    EXPECT_EQ(keys.size(), 4u);
}

TEST_F(HidMonitorTest, AccessDecidesWhetherItStarts) {
    struct Case {
        HidAccess access;
        HidAccess answerOnRequest;
        bool requestGrants;
    };
    const Case cases[] = {
        {HidAccess::granted, HidAccess::denied, true},
        {HidAccess::denied, HidAccess::granted, false},  // a refusal stands
        {HidAccess::unknown, HidAccess::granted, true},
        {HidAccess::unknown, HidAccess::denied, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.access));
        SimHidMonitor hid;
        hid.setAccess(c.access);
        hid.setAnswerOnRequest(c.answerOnRequest);
        EXPECT_EQ(hid.checkListenAccess(), c.access);
        EXPECT_EQ(hid.requestListenAccess(), c.requestGrants);
        EXPECT_EQ(hid.start(*tapLoop, [](uint32_t, bool) {}), c.requestGrants);
    }
}

}  // namespace
}  // namespace tavix
