#include "input/HotkeyMode.h"

#include <array>
#include <utility>

namespace tavix {
namespace {

struct ModeNames {
    HotkeyMode mode;
    std::string_view raw;
    std::string_view displayKey;
};

constexpr std::array<ModeNames, 9> kModes{{
    {HotkeyMode::doubleShift, "doubleShift", "hotkey.doubleShift"},
    {HotkeyMode::shift, "shift", "hotkey.doubleShift"},
    {HotkeyMode::control, "control", "hotkey.control"},
    {HotkeyMode::option, "option", "hotkey.option"},
    {HotkeyMode::command, "command", "hotkey.command"},
    {HotkeyMode::ctrlSpace, "ctrlSpace", "hotkey.ctrlSpace"},
    {HotkeyMode::cmdSpace, "cmdSpace", "hotkey.cmdSpace"},
    {HotkeyMode::optCmdSpace, "optCmdSpace", "hotkey.optCmdSpace"},
    {HotkeyMode::fn, "fn", "hotkey.fn"},
}};

// The two keys of a double-tap mode and the flag that says the key is down.
struct DoubleTapKeys {
    uint16_t left;
    uint16_t right;
    uint64_t flag;
};

std::optional<DoubleTapKeys> doubleTapKeys(HotkeyMode mode) {
    switch (mode) {
        case HotkeyMode::doubleShift:
        case HotkeyMode::shift:
            return DoubleTapKeys{KeyCode::shift, KeyCode::rightShift, EventFlags::shift};
        case HotkeyMode::control:
            return DoubleTapKeys{KeyCode::control, KeyCode::rightControl, EventFlags::control};
        case HotkeyMode::option:
            return DoubleTapKeys{KeyCode::option, KeyCode::rightOption, EventFlags::alternate};
        case HotkeyMode::command:
            return DoubleTapKeys{KeyCode::command, KeyCode::rightCommand, EventFlags::command};
        default:
            return std::nullopt;
    }
}

// The modifiers a chord must hold exactly (of shift, control, option and command).
std::optional<uint64_t> chordModifiers(HotkeyMode mode) {
    switch (mode) {
        case HotkeyMode::ctrlSpace:
            return EventFlags::control;
        case HotkeyMode::cmdSpace:
            return EventFlags::command;
        case HotkeyMode::optCmdSpace:
            return EventFlags::alternate | EventFlags::command;
        default:
            return std::nullopt;
    }
}

constexpr uint64_t kChordModifierMask =
    EventFlags::shift | EventFlags::control | EventFlags::alternate | EventFlags::command;

bool isKeyPress(EventType type) {
    return type == EventType::keyDown || type == EventType::keyUp;
}

}  // namespace

std::string_view hotkeyModeRawValue(HotkeyMode mode) {
    for (const ModeNames& names : kModes)
        if (names.mode == mode) return names.raw;
    return "doubleShift";
}

std::optional<HotkeyMode> hotkeyModeFromRawValue(std::string_view raw) {
    for (const ModeNames& names : kModes)
        if (names.raw == raw) return names.mode;
    return std::nullopt;
}

HotkeyMode hotkeyModeFromSetting(const std::optional<std::string>& stored) {
    if (!stored) return HotkeyMode::doubleShift;
    return hotkeyModeFromRawValue(*stored).value_or(HotkeyMode::doubleShift);
}

std::string_view hotkeyModeDisplayKey(HotkeyMode mode) {
    for (const ModeNames& names : kModes)
        if (names.mode == mode) return names.displayKey;
    return "hotkey.doubleShift";
}

bool HotkeyDetector::handle(HotkeyMode mode, EventType type, const Event& event, double now) {
    if (mode == HotkeyMode::fn) return handleFn(type, event, now);
    if (chordModifiers(mode)) return handleChord(mode, type, event);
    return handleDoubleTap(mode, type, event, now);
}

bool HotkeyDetector::handleDoubleTap(HotkeyMode mode, EventType type, const Event& event,
                                     double now) {
    const std::optional<DoubleTapKeys> keys = doubleTapKeys(mode);
    if (!keys) return false;
    if (isKeyPress(type)) {
        otherKeyPressedSinceModifier_ = true;
        return false;
    }
    if (type != EventType::flagsChanged) return false;
    if (event.keyCode != keys->left && event.keyCode != keys->right) {
        otherKeyPressedSinceModifier_ = true;
        return false;
    }
    // A release changes nothing; only presses count.
    if (!(event.flags & keys->flag)) return false;
    if (!otherKeyPressedSinceModifier_ && modifierTapCount_ == 1 &&
        now - lastModifierPressTime_ < kDoubleTapInterval) {
        lastModifierPressTime_ = 0;
        modifierTapCount_ = 0;
        otherKeyPressedSinceModifier_ = false;
        return true;
    }
    modifierTapCount_ = 1;
    lastModifierPressTime_ = now;
    otherKeyPressedSinceModifier_ = false;
    return false;
}

bool HotkeyDetector::handleChord(HotkeyMode mode, EventType type, const Event& event) const {
    if (type != EventType::keyDown || event.keyCode != KeyCode::space) return false;
    return (event.flags & kChordModifierMask) == chordModifiers(mode);
}

bool HotkeyDetector::handleFn(EventType type, const Event& event, double now) {
    if (isKeyPress(type) ||
        (type == EventType::flagsChanged && event.keyCode != KeyCode::function)) {
        if (fnIsDown_) fnHadCompanionKey_ = true;
        return false;
    }
    if (type != EventType::flagsChanged) return false;
    if (event.flags & EventFlags::secondaryFn) {
        fnIsDown_ = true;
        fnHadCompanionKey_ = false;
        fnPressTime_ = now;
        return false;
    }
    if (!fnIsDown_) return false;
    fnIsDown_ = false;
    return !fnHadCompanionKey_ && now - fnPressTime_ < kFnTapMaxDuration;
}

}  // namespace tavix
