// Keyboard and mouse events as the system sees them: the values of a Quartz event that Tavix
// reads or writes. Numbers and bits are those of the macOS event services, so the system's
// constants (key codes, masks, flags) keep their meaning on every backend.
#pragma once

#include <cstdint>
#include <string>

namespace tavix {

enum class EventType : uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

constexpr uint64_t eventMaskBit(EventType type) {
    return static_cast<uint32_t>(type) < 64 ? (uint64_t{1} << static_cast<uint32_t>(type)) : 0;
}

// Modifier flag bits of an event.
namespace EventFlags {
constexpr uint64_t alphaShift = 0x10000;  // caps lock
constexpr uint64_t shift = 0x20000;
constexpr uint64_t control = 0x40000;
constexpr uint64_t alternate = 0x80000;  // option; AltGr on a PC keyboard
constexpr uint64_t command = 0x100000;   // Super on a PC keyboard
constexpr uint64_t numericPad = 0x200000;
constexpr uint64_t help = 0x400000;
constexpr uint64_t secondaryFn = 0x800000;
constexpr uint64_t nonCoalesced = 0x100;
}  // namespace EventFlags

// Well-known macOS virtual key codes used by the system's own code.
namespace KeyCode {
constexpr uint16_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9;
constexpr uint16_t returnKey = 36, tab = 48, space = 49, deleteKey = 51, escape = 53;
constexpr uint16_t command = 55, shift = 56, capsLock = 57, option = 58, control = 59;
constexpr uint16_t rightCommand = 54, rightShift = 60, rightOption = 61, rightControl = 62;
constexpr uint16_t function = 63, keypadEnter = 76;
constexpr uint16_t leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;
constexpr uint16_t forwardDelete = 117, home = 115, end = 119, pageUp = 116, pageDown = 121;
// Pause/Break of a PC keyboard: Mac keyboards have none, so it takes a code they leave unused.
constexpr uint16_t pause = 108;
// The key a synthetic event that types text is posted on; the text, not the key, is what counts.
constexpr uint16_t unicodeCarrier = a;
}  // namespace KeyCode

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// One event. A plain value: taps receive it, may change it, and pass or swallow it.
struct Event {
    EventType type = EventType::null;
    uint16_t keyCode = 0;
    uint64_t flags = 0;
    // The state id of the event source that posted it: 0 for the hardware (HID system state),
    // another value for each private source (our synthetic events are recognised by it).
    int64_t sourceStateID = 0;
    int64_t sourceUserData = 0;
    bool autorepeat = false;
    // Text the key types when it is a synthetic Unicode event (at most 20 UTF-16 units).
    std::u16string unicodeText;
    Point location;
    // Seconds on the dispatch clock when the event entered the stream.
    double timestamp = 0;
};

constexpr int64_t kHidSystemStateID = 0;

}  // namespace tavix
