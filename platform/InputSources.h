// Keyboard input sources (the enabled layouts, the selected one) and their layout data.
// An input source's id is its xkb layout name: "us", "ru", "de(nodeadkeys)".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Subscription.h"

namespace tavix {

// Key translation as the system types: a key code and modifier state give UTF-16 text, with
// a dead-key state carried from one key to the next.
class KeyLayout {
public:
    enum class KeyAction : uint16_t { down = 0, up = 1, autoKey = 2, display = 3 };
    // Modifier state bits (the classic modifier bits shifted right by eight).
    static constexpr uint32_t kShiftState = 2;
    static constexpr uint32_t kAlphaLockState = 4;
    static constexpr uint32_t kOptionState = 8;
    // Status codes: 0 is success.
    static constexpr int kStatusOK = 0;
    static constexpr int kStatusUnknownKey = -1;
    static constexpr int kStatusBufferTooSmall = -2;

    virtual ~KeyLayout() = default;
    // Translates one key. On success writes at most maxLength UTF-16 units to `out` (empty
    // when the key is a dead key, whose state goes into deadKeyState for the next call, or
    // when the key types nothing). deadKeyState must start at 0 for a fresh sequence.
    virtual int translate(uint16_t keyCode, KeyAction action, uint32_t modifierState,
                          uint32_t keyboardType, uint32_t& deadKeyState, std::size_t maxLength,
                          std::u16string& out) const = 0;
    // The layout's name (the xkb name it was made from).
    virtual const std::string& name() const = 0;
};

enum class InputSourceCategory { keyboardInputSource, inputMode, paletteInputSource };

class InputSource {
public:
    virtual ~InputSource() = default;
    virtual const std::string& id() const = 0;
    virtual const std::string& localizedName() const = 0;
    virtual InputSourceCategory category() const = 0;
    virtual bool isSelectCapable() const = 0;
    // The layout data, or nullptr for sources that are not key layouts (input methods).
    virtual std::shared_ptr<const KeyLayout> layoutData() const = 0;
};

// Identity matters (caches are keyed on the object): a backend returns the same object for
// the same source as long as the source stays enabled.
using InputSourceRef = std::shared_ptr<const InputSource>;

class InputSourceService {
public:
    virtual ~InputSourceService() = default;
    // Every enabled input source in the system's order (keyboard layouts and others).
    virtual std::vector<InputSourceRef> enabledInputSources() = 0;
    virtual InputSourceRef currentKeyboardInputSource() = 0;
    // Asks the system to select the source; returns false when the request was refused.
    virtual bool select(const InputSourceRef& source) = 0;
    // Notices, delivered on the main thread.
    virtual Subscription onEnabledSourcesChanged(std::function<void()> callback) = 0;
    virtual Subscription onSelectedSourceChanged(std::function<void()> callback) = 0;
    // The physical keyboard type passed to every translation.
    virtual uint32_t keyboardType() const = 0;
};

}  // namespace tavix
