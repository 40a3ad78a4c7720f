// The layout hotkey: which gesture switches to the next layout, and its recognition on the tap
// thread. The raw values are what the settings store under "hotkeyModifier".
//
// On a PC keyboard Option is Alt (AltGr types characters and is not a hotkey key), Command is
// the Super key, and the fn gesture works only on keyboards that report fn as a key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Events.h"

namespace tavix {

enum class HotkeyMode {
    doubleShift,
    shift,  // the same gesture as doubleShift, kept for stored settings
    control,
    option,
    command,
    ctrlSpace,
    cmdSpace,
    optCmdSpace,
    fn,
};

std::string_view hotkeyModeRawValue(HotkeyMode mode);
std::optional<HotkeyMode> hotkeyModeFromRawValue(std::string_view raw);
// A stored value that names no mode (or none stored) means doubleShift.
HotkeyMode hotkeyModeFromSetting(const std::optional<std::string>& stored);
// The key of the mode's display name in the localised texts ("hotkey.doubleShift").
std::string_view hotkeyModeDisplayKey(HotkeyMode mode);

// Recognises the gestures in the stream of key events that reach it (not during a block, not
// while the screen is locked or secure input is on, not our own events). Tap thread only.
class HotkeyDetector {
public:
    // The most seconds between the two presses of a double tap, and the longest fn tap.
    static constexpr double kDoubleTapInterval = 0.4;
    static constexpr double kFnTapMaxDuration = 0.3;

    // True when `event` completes the gesture: the caller swallows it and reports the hotkey.
    // Every other event, the first press of a double tap included, goes on unchanged.
    bool handle(HotkeyMode mode, EventType type, const Event& event, double now);

private:
    bool handleDoubleTap(HotkeyMode mode, EventType type, const Event& event, double now);
    bool handleChord(HotkeyMode mode, EventType type, const Event& event) const;
    bool handleFn(EventType type, const Event& event, double now);

    // Double tap.
    double lastModifierPressTime_ = 0;
    int modifierTapCount_ = 0;
    bool otherKeyPressedSinceModifier_ = false;
    // fn tap.
    bool fnIsDown_ = false;
    double fnPressTime_ = 0;
    bool fnHadCompanionKey_ = false;
};

}  // namespace tavix
