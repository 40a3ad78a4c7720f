// The layout hotkey's gestures, key event by key event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/HotkeyMode.h"
#include "tests/support/CaseNames.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

// One key event at a time: what it is, when, and whether the detector completes the gesture.
struct Step {
    double at;
    EventType type;
    uint16_t keyCode;
    uint64_t flags;
    bool triggers;
};

Step press(double at, uint16_t key, uint64_t flag, bool triggers = false) {
    return {at, EventType::flagsChanged, key, flag, triggers};
}
Step release(double at, uint16_t key) {
    return {at, EventType::flagsChanged, key, 0, false};
}
Step keyDown(double at, uint16_t key, uint64_t flags = 0, bool triggers = false) {
    return {at, EventType::keyDown, key, flags, triggers};
}
Step keyUp(double at, uint16_t key, uint64_t flags = 0) {
    return {at, EventType::keyUp, key, flags, false};
}

constexpr uint64_t kShift = EventFlags::shift;
constexpr uint64_t kControl = EventFlags::control;
constexpr uint64_t kOption = EventFlags::alternate;
constexpr uint64_t kCommand = EventFlags::command;
constexpr uint64_t kFn = EventFlags::secondaryFn;
constexpr uint16_t kLeftShift = KeyCode::shift;
constexpr uint16_t kRightShift = KeyCode::rightShift;

struct GestureCase {
    std::string name;
    HotkeyMode mode;
    std::vector<Step> steps;
};

class Gesture : public testing::TestWithParam<GestureCase> {};

TEST_P(Gesture, CompletesOnlyWhereExpected) {
    const GestureCase& c = GetParam();
    HotkeyDetector detector;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        Event event;
        event.type = step.type;
        event.keyCode = step.keyCode;
        event.flags = step.flags;
        EXPECT_EQ(detector.handle(c.mode, step.type, event, step.at), step.triggers)
            << "step " << i << " at " << step.at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hotkeys, Gesture,
    testing::Values(
        GestureCase{"DoubleShiftWithinTheInterval",
                    HotkeyMode::doubleShift,
                    {press(0, kLeftShift, kShift), release(0.1, kLeftShift),
                     press(0.3, kLeftShift, kShift, true), release(0.35, kLeftShift)}},
        GestureCase{"ShiftModeIsTheSame",
                    HotkeyMode::shift,
                    {press(0, kLeftShift, kShift), release(0.1, kLeftShift),
                     press(0.3, kLeftShift, kShift, true)}},
        GestureCase{"LeftThenRightShift",
                    HotkeyMode::doubleShift,
                    {press(0, kLeftShift, kShift), release(0.1, kLeftShift),
                     press(0.2, kRightShift, kShift, true)}},
        GestureCase{"ExactlyTheIntervalIsTooLate",
                    HotkeyMode::doubleShift,
                    // 0.9 − 0.5 is exactly 0.4 in binary floating point.
                    {press(0.5, kLeftShift, kShift), release(0.6, kLeftShift),
                     press(0.9, kLeftShift, kShift), release(1.0, kLeftShift),
                     // The late press re-armed: the next one in time triggers.
                     press(1.1, kLeftShift, kShift, true)}},
        GestureCase{"ALetterBetweenIsACapital",
                    HotkeyMode::doubleShift,
                    {press(0, kLeftShift, kShift), keyDown(0.05, KeyCode::a, kShift),
                     keyUp(0.08, KeyCode::a, kShift), release(0.1, kLeftShift),
                     press(0.2, kLeftShift, kShift), release(0.25, kLeftShift),
                     press(0.3, kLeftShift, kShift, true)}},
        GestureCase{"ThirdPressRearms",
                    HotkeyMode::doubleShift,
                    {press(0, kLeftShift, kShift), release(0.05, kLeftShift),
                     press(0.1, kLeftShift, kShift, true), release(0.15, kLeftShift),
                     press(0.2, kLeftShift, kShift), release(0.25, kLeftShift),
                     press(0.3, kLeftShift, kShift, true)}},
        GestureCase{"ControlOptionControl",
                    HotkeyMode::control,
                    {press(0, KeyCode::control, kControl), release(0.05, KeyCode::control),
                     press(0.1, KeyCode::option, kOption), release(0.15, KeyCode::option),
                     press(0.2, KeyCode::control, kControl)}},
        GestureCase{
            "DoubleRightCommand",
            HotkeyMode::command,
            {press(0, KeyCode::rightCommand, kCommand), release(0.05, KeyCode::rightCommand),
             press(0.1, KeyCode::rightCommand, kCommand, true)}},
        GestureCase{"DoubleOption",
                    HotkeyMode::option,
                    {press(0, KeyCode::rightOption, kOption), release(0.05, KeyCode::rightOption),
                     press(0.1, KeyCode::option, kOption, true)}},
        GestureCase{
            "CommandSpace",
            HotkeyMode::cmdSpace,
            {press(0, KeyCode::command, kCommand), keyDown(0.1, KeyCode::space, kCommand, true),
             keyUp(0.15, KeyCode::space, kCommand)}},
        GestureCase{"CommandShiftSpacePasses",
                    HotkeyMode::cmdSpace,
                    {keyDown(0.1, KeyCode::space, kCommand | kShift)}},
        GestureCase{"CommandSpaceWithCapsLock",
                    HotkeyMode::cmdSpace,
                    {keyDown(0.1, KeyCode::space, kCommand | EventFlags::alphaShift, true)}},
        GestureCase{"ControlSpaceAndOptionCommandSpace",
                    HotkeyMode::ctrlSpace,
                    {keyDown(0, KeyCode::space, kControl, true),
                     keyDown(0.1, KeyCode::space, kOption | kCommand)}},
        GestureCase{"OptionCommandSpace",
                    HotkeyMode::optCmdSpace,
                    {keyDown(0, KeyCode::space, kCommand),
                     keyDown(0.1, KeyCode::space, kOption | kCommand, true)}},
        GestureCase{"FnTapped",
                    HotkeyMode::fn,
                    {press(0, KeyCode::function, kFn),
                     {0.1, EventType::flagsChanged, KeyCode::function, 0, true}}},
        GestureCase{"FnHeldTooLong",
                    HotkeyMode::fn,
                    {press(0, KeyCode::function, kFn), release(0.5, KeyCode::function)}},
        GestureCase{"FnWithAKey",
                    HotkeyMode::fn,
                    {press(0, KeyCode::function, kFn), keyDown(0.05, 96, kFn), keyUp(0.08, 96, kFn),
                     release(0.1, KeyCode::function)}},
        GestureCase{"FnExactlyTheLimitIsTooLong",
                    HotkeyMode::fn,
                    // 0.425 − 0.125 is exactly 0.3 in binary floating point.
                    {press(0.125, KeyCode::function, kFn), release(0.425, KeyCode::function)}}),
    caseName<GestureCase>);

TEST(HotkeyMode, StoredValuesReadAsModes) {
    EXPECT_EQ(hotkeyModeFromSetting(std::string("cmdSpace")), HotkeyMode::cmdSpace);
    EXPECT_EQ(hotkeyModeFromSetting(std::string("fn")), HotkeyMode::fn);
    EXPECT_EQ(hotkeyModeFromSetting(std::string("capsLock")), HotkeyMode::doubleShift);
    EXPECT_EQ(hotkeyModeFromSetting(std::nullopt), HotkeyMode::doubleShift);
    for (HotkeyMode mode : {HotkeyMode::doubleShift, HotkeyMode::shift, HotkeyMode::control,
                            HotkeyMode::option, HotkeyMode::command, HotkeyMode::ctrlSpace,
                            HotkeyMode::cmdSpace, HotkeyMode::optCmdSpace, HotkeyMode::fn}) {
        EXPECT_EQ(hotkeyModeFromRawValue(hotkeyModeRawValue(mode)), mode);
    }
    EXPECT_EQ(hotkeyModeDisplayKey(HotkeyMode::shift), "hotkey.doubleShift");
}

}  // namespace
}  // namespace tavix
