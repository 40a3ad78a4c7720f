#include "platform/x11/X11Injector.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <optional>

#include "platform/xkb/KeyCodeTable.h"
#include "support/Log.h"
#include "support/Unicode.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

namespace {

// How long a spare key keeps its character: long enough for every client to have read the key
// press with the binding it was typed with.
constexpr double kSpareKeyHold = 0.1;

std::optional<unsigned> xKeyCodeFor(uint16_t macKeyCode) {
    if (auto evdev = evdevFromMacKeyCode(macKeyCode)) return *evdev + 8;
    return std::nullopt;
}

struct KeymapDeleter {
    void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
};

// The level a key gives under `mods`, by its key type's map.
unsigned levelFor(XkbDescPtr desc, unsigned keyCode, unsigned group, unsigned mods) {
    XkbKeyTypePtr type = XkbKeyKeyType(desc, keyCode, group);
    if (!type) return 0;
    const unsigned relevant = mods & type->mods.mask;
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        if (entry.active && entry.mods.mask == relevant) return entry.level;
    }
    return 0;
}

}  // namespace

X11Injector::X11Injector(Dispatch& dispatch, std::unique_ptr<X11Display> display)
    : dispatch_(dispatch), display_(std::move(display)) {}

X11Injector::~X11Injector() {
    std::lock_guard guard(lock_);
    *alive_ = false;
    releaseHeldKeys();
    for (SpareKey& spare : spare_) {
        if (spare.bound) restoreSpareKey(spare.keyCode, spare.binding);
    }
    flush();
}

void X11Injector::flush() {
    XFlush(display_->get());
}

void X11Injector::key(unsigned xKeyCode, bool down) {
    std::lock_guard guard(lock_);
    XTestFakeKeyEvent(display_->get(), xKeyCode, down ? True : False, CurrentTime);
    if (down) {
        held_.insert(xKeyCode);
    } else {
        held_.erase(xKeyCode);
    }
    flush();
}

void X11Injector::button(unsigned button, bool down) {
    std::lock_guard guard(lock_);
    XTestFakeButtonEvent(display_->get(), button, down ? True : False, CurrentTime);
    flush();
}

void X11Injector::lockGroup(int group) {
    std::lock_guard guard(lock_);
    // Key presses we posted wait in the server's input queue while a group lock takes effect at
    // once: let the server take them in first, so none of them meets the new group.
    XSync(display_->get(), False);
    XkbLockGroup(display_->get(), XkbUseCoreKbd, static_cast<unsigned>(group));
    flush();
}

void X11Injector::releaseHeldKeys() {
    std::lock_guard guard(lock_);
    for (unsigned keyCode : std::set<unsigned>(held_)) {
        XTestFakeKeyEvent(display_->get(), keyCode, False, CurrentTime);
    }
    held_.clear();
    addedModifiers_.clear();
    flush();
}

void X11Injector::post(const Event& event) {
    switch (event.type) {
        case EventType::keyDown:
        case EventType::keyUp:
            if (!event.unicodeText.empty()) {
                if (event.type == EventType::keyDown) typeText(event.unicodeText);
            } else {
                postKey(event);
            }
            break;
        case EventType::flagsChanged:
            postFlagsChanged(event);
            break;
        case EventType::leftMouseDown:
        case EventType::leftMouseUp:
            button(1, event.type == EventType::leftMouseDown);
            break;
        case EventType::rightMouseDown:
        case EventType::rightMouseUp:
            button(3, event.type == EventType::rightMouseDown);
            break;
        case EventType::otherMouseDown:
        case EventType::otherMouseUp:
            button(2, event.type == EventType::otherMouseDown);
            break;
        default:
            break;
    }
}

unsigned X11Injector::modifierKey(unsigned long keysym) {
    return XKeysymToKeycode(display_->get(), keysym);
}

void X11Injector::postKey(const Event& event) {
    const std::optional<unsigned> keyCode = xKeyCodeFor(event.keyCode);
    if (!keyCode) {
        log::error(LogCategory::tap, "No X key for key code {}: not posted", event.keyCode);
        return;
    }
    std::lock_guard guard(lock_);
    Display* display = display_->get();
    if (event.type == EventType::keyDown) {
        // Modifiers the event asks for that are not down yet go down around it.
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        const unsigned down = state.base_mods;
        std::vector<unsigned> added;
        const std::pair<uint64_t, std::pair<unsigned, unsigned long>> wanted[] = {
            {EventFlags::shift, {ShiftMask, XK_Shift_L}},
            {EventFlags::control, {ControlMask, XK_Control_L}},
            {EventFlags::alternate, {Mod1Mask, XK_Alt_L}},
            {EventFlags::command, {Mod4Mask, XK_Super_L}},
        };
        for (const auto& [flag, modifier] : wanted) {
            if (!(event.flags & flag) || (down & modifier.first)) continue;
            if (unsigned code = modifierKey(modifier.second)) {
                XTestFakeKeyEvent(display, code, True, CurrentTime);
                added.push_back(code);
            }
        }
        XTestFakeKeyEvent(display, *keyCode, True, CurrentTime);
        held_.insert(*keyCode);
        if (!added.empty()) addedModifiers_.emplace_back(*keyCode, std::move(added));
    } else {
        XTestFakeKeyEvent(display, *keyCode, False, CurrentTime);
        held_.erase(*keyCode);
        auto found = std::find_if(addedModifiers_.begin(), addedModifiers_.end(),
                                  [&](const auto& entry) { return entry.first == *keyCode; });
        if (found != addedModifiers_.end()) {
            for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
                XTestFakeKeyEvent(display, *it, False, CurrentTime);
            }
            addedModifiers_.erase(found);
        }
    }
    flush();
}

void X11Injector::postFlagsChanged(const Event& event) {
    const std::optional<unsigned> keyCode = xKeyCodeFor(event.keyCode);
    if (!keyCode) return;
    if (event.keyCode == KeyCode::capsLock) {
        key(*keyCode, true);
        key(*keyCode, false);
        return;
    }
    uint64_t bit = 0;
    switch (event.keyCode) {
        case KeyCode::shift:
        case KeyCode::rightShift:
            bit = EventFlags::shift;
            break;
        case KeyCode::control:
        case KeyCode::rightControl:
            bit = EventFlags::control;
            break;
        case KeyCode::option:
        case KeyCode::rightOption:
            bit = EventFlags::alternate;
            break;
        case KeyCode::command:
        case KeyCode::rightCommand:
            bit = EventFlags::command;
            break;
        default:
            return;
    }
    key(*keyCode, (event.flags & bit) != 0);
}

void X11Injector::typeText(const std::u16string& text) {
    std::lock_guard guard(lock_);
    Display* display = display_->get();
    std::unique_ptr<XkbDescRec, KeymapDeleter> keymap(
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    if (!keymap) {
        log::error(LogCategory::replace, "Cannot read the keyboard map: text not typed");
        return;
    }
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    for (char32_t character : decodeUtf8(utf16ToUtf8(text))) {
        // Through the selected layout where it has the character. Not through another group
        // locked for the moment: the server applies a group lock at once but our key presses
        // only when it next reads its input queue, so the keys could meet the wrong group.
        if (std::optional<KeyChoice> press = findKey(character, keymap.get(), state.locked_group,
                                                     state.locked_mods, state.base_mods)) {
            const unsigned shiftKey = press->shift ? modifierKey(XK_Shift_L) : 0;
            if (shiftKey) XTestFakeKeyEvent(display, shiftKey, True, CurrentTime);
            XTestFakeKeyEvent(display, press->keyCode, True, CurrentTime);
            XTestFakeKeyEvent(display, press->keyCode, False, CurrentTime);
            if (shiftKey) XTestFakeKeyEvent(display, shiftKey, False, CurrentTime);
            continue;
        }
        // Elsewhere: a spare key bound to it for a moment.
        if (!spareSearched_) findSpareKeys(keymap.get());
        SpareKey* spare = bindSpareKey(character);
        if (!spare) {
            log::error(LogCategory::replace, "No key can type U+{:04X}: left out",
                       uint32_t(character));
            continue;
        }
        XTestFakeKeyEvent(display, spare->keyCode, True, CurrentTime);
        XTestFakeKeyEvent(display, spare->keyCode, False, CurrentTime);
    }
    flush();
}

std::optional<X11Injector::KeyChoice> X11Injector::findKey(char32_t character, void* keymapPointer,
                                                           unsigned group, unsigned lockedMods,
                                                           unsigned pressedMods) {
    auto* keymap = static_cast<XkbDescPtr>(keymapPointer);
    // A key that gives the character in this group with Shift or without (Caps Lock as it is).
    for (unsigned code = keymap->min_key_code; code <= keymap->max_key_code; ++code) {
        const unsigned groups = XkbKeyNumGroups(keymap, code);
        if (groups == 0 || group >= groups) continue;
        for (const bool shift : {false, true}) {
            if (!shift && (pressedMods & ShiftMask)) continue;
            const unsigned mods = lockedMods | pressedMods | (shift ? ShiftMask : 0);
            const unsigned level = levelFor(keymap, code, group, mods);
            if (level >= XkbKeyGroupWidth(keymap, code, group)) continue;
            const KeySym keysym = XkbKeySymEntry(keymap, code, level, group);
            if (keysym == NoSymbol || xkb_keysym_to_utf32(keysym) != character) continue;
            return KeyChoice{code, shift && !(pressedMods & ShiftMask)};
        }
    }
    return std::nullopt;
}

void X11Injector::findSpareKeys(void* keymapPointer) {
    auto* keymap = static_cast<XkbDescPtr>(keymapPointer);
    spareSearched_ = true;
    // Key codes no key of the keyboard uses, from the top down (the high ones are never real keys).
    for (unsigned code = keymap->max_key_code; code > unsigned(keymap->min_key_code) + 8; --code) {
        if (XkbKeyNumSyms(keymap, code) == 0) spare_.push_back(SpareKey{code});
        if (spare_.size() == 32) break;
    }
    if (spare_.empty()) log::error(LogCategory::replace, "The keyboard map has no spare key codes");
}

X11Injector::SpareKey* X11Injector::bindSpareKey(char32_t character) {
    if (spare_.empty()) return nullptr;
    // Never one still bound: its character may not have been read yet.
    SpareKey* chosen = nullptr;
    for (std::size_t i = 0; i < spare_.size() && !chosen; ++i) {
        SpareKey& candidate = spare_[(nextSpare_ + i) % spare_.size()];
        if (!candidate.bound) {
            chosen = &candidate;
            nextSpare_ = (nextSpare_ + i + 1) % spare_.size();
        }
    }
    if (!chosen) {
        // All taken: wait until the server has handled what is queued, then take the next one.
        XSync(display_->get(), False);
        chosen = &spare_[nextSpare_];
        nextSpare_ = (nextSpare_ + 1) % spare_.size();
    }
    KeySym keysym = xkb_utf32_to_keysym(character);
    if (keysym == NoSymbol) keysym = 0x01000000 | character;
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_->get(), static_cast<int>(chosen->keyCode), 2, both, 1);
    chosen->bound = true;
    chosen->binding = ++bindings_;
    std::weak_ptr<bool> alive = alive_;
    const unsigned keyCode = chosen->keyCode;
    const uint64_t binding = chosen->binding;
    dispatch_.globalQueue(QualityOfService::utility)
        .asyncAfter(kSpareKeyHold, [this, alive, keyCode, binding] {
            if (auto live = alive.lock(); live && *live) {
                std::lock_guard guard(lock_);
                if (*live) restoreSpareKey(keyCode, binding);
            }
        });
    return chosen;
}

void X11Injector::restoreSpareKey(unsigned keyCode, uint64_t binding) {
    for (SpareKey& spare : spare_) {
        if (spare.keyCode != keyCode || !spare.bound || spare.binding != binding) continue;
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display_->get(), static_cast<int>(keyCode), 1, &none, 1);
        spare.bound = false;
        flush();
    }
}

}  // namespace tavix
