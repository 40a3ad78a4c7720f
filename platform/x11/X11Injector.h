// The one connection every event Tavix puts into the X server goes through: keys and clicks the
// tap passes on or replays, the replacer's Delete presses and typed text, and layout (group)
// switches. One connection, used under one lock, so the server takes them in exactly the order
// they were posted — a correction, the switch and the replay behind it cannot overtake each
// other. Every call may come from any thread.
//
// Events go out through XTest, from the XTEST devices, which the tap never grabs: what we post
// reaches the focused window directly and is never seen by our own tap.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/x11/X11Display.h"

namespace tavix {

class Dispatch;

class X11Injector {
public:
    // `dispatch` restores spare key codes a moment after they typed their character.
    X11Injector(Dispatch& dispatch, std::unique_ptr<X11Display> display);
    ~X11Injector();

    // A key press or release by X key code (evdev code + 8).
    void key(unsigned xKeyCode, bool down);
    // A mouse button press or release (1 left, 2 middle, 3 right) at the pointer.
    void button(unsigned button, bool down);
    // Posts an event of the system's kind: keys by their macOS key code, Unicode text typed
    // through the current layout where it has the character, else through a spare key code bound
    // for the moment; mouse buttons. Other types are ignored.
    void post(const Event& event);
    // Selects XKB group `group` of the core keyboard (XkbLockGroup), in order with the events.
    void lockGroup(int group);
    // Releases every key this connection holds down (after a grab ends, before exit).
    void releaseHeldKeys();
    // Runs `body` with the connection under the lock (for a read that must see every request
    // posted before it, e.g. the current group right after a switch).
    template <typename Body>
    auto withDisplay(Body&& body) {
        std::lock_guard guard(lock_);
        return body(display_->get());
    }

private:
    struct SpareKey {
        unsigned keyCode = 0;
        bool bound = false;
        uint64_t binding = 0;  // which binding a pending restore is for
    };

    void postKey(const Event& event);
    void postFlagsChanged(const Event& event);
    void typeText(const std::u16string& text);
    struct KeyChoice {
        unsigned keyCode = 0;
        bool shift = false;
    };
    std::optional<KeyChoice> findKey(char32_t character, void* keymap, unsigned group,
                                     unsigned lockedMods, unsigned pressedMods);
    unsigned modifierKey(unsigned long keysym);
    void findSpareKeys(void* keymap);
    SpareKey* bindSpareKey(char32_t character);
    void restoreSpareKey(unsigned keyCode, uint64_t binding);
    void flush();

    Dispatch& dispatch_;
    std::recursive_mutex lock_;
    std::unique_ptr<X11Display> display_;
    std::set<unsigned> held_;  // X key codes down through us
    // Modifier keys pressed for a synthetic key with flags, released after that key comes up.
    std::vector<std::pair<unsigned, std::vector<unsigned>>> addedModifiers_;
    std::vector<SpareKey> spare_;
    bool spareSearched_ = false;
    std::size_t nextSpare_ = 0;
    uint64_t bindings_ = 0;
    // Spare keys still bound wait for their restore; the injector outlives them through this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavix
