#include "platform/xkb/XkbKeyLayout.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbregistry.h>

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xkb/KeyCodeTable.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

// Shift, caps lock and option give eight combinations; a translation is one lookup among them.
constexpr std::size_t kCombinations = 8;
constexpr unsigned kShiftBit = 1, kLockBit = 2, kOptionBit = 4;
constexpr std::size_t kMacKeyCodes = 128;

std::size_t combinationOf(uint32_t modifierState) {
    return (modifierState >> 1) & 7;
}

// ---- Text ------------------------------------------------------------------------------------

// What a key types, from the UTF-8 xkb gives. That is well-formed except for a keysym in the
// surrogate range (only a broken keymap has one), which xkb spells as the surrogate's three
// bytes. A key types nothing for such a character, rather than the shared codec's U+FFFD for
// each byte.
std::u16string keyText(std::string_view utf8) {
    std::u32string characters;
    for (std::size_t position = 0; position < utf8.size();) {
        const std::size_t start = position;
        const char32_t c = nextCodePoint(utf8, position);
        if (c == kReplacementCharacter && utf8.substr(start, position - start) != "\uFFFD")
            continue;
        characters += c;
    }
    return utf32ToUtf16(characters);
}

std::u16string textOfKeysym(xkb_keysym_t keysym) {
    char buffer[16];
    const int size = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    // The count includes the terminating NUL.
    return size > 1 ? keyText(std::string_view(buffer, size - 1)) : std::u16string();
}

// ---- Keysym classes --------------------------------------------------------------------------

bool isDeadKeysym(xkb_keysym_t keysym) {
    return keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_longsolidusoverlay;
}

// Keys that only change modifiers leave a pending dead key alone, as compose does.
bool isModifierKeysym(xkb_keysym_t keysym) {
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
           (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) ||
           keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

// ---- Dead-key state --------------------------------------------------------------------------
// The dead-key state word holds the pending dead keys, oldest in the low byte, each stored as
// its offset from XKB_KEY_dead_grave plus one; 0 means nothing is pending.

constexpr std::size_t kMaxPendingDeadKeys = 4;

struct DeadKeys {
    std::array<xkb_keysym_t, kMaxPendingDeadKeys + 1> keysyms{};
    std::size_t count = 0;

    std::span<const xkb_keysym_t> view() const { return {keysyms.data(), count}; }
    void push(xkb_keysym_t keysym) { keysyms[count++] = keysym; }
};

// A word that does not decode (garbage from a caller) counts as nothing pending.
DeadKeys unpackDeadKeys(uint32_t state) {
    DeadKeys keys;
    for (; state != 0; state >>= 8) {
        const uint32_t slot = state & 0xFF;
        const xkb_keysym_t keysym = XKB_KEY_dead_grave + slot - 1;
        if (slot == 0 || !isDeadKeysym(keysym)) return {};
        keys.push(keysym);
    }
    return keys;
}

uint32_t packDeadKeys(std::span<const xkb_keysym_t> keysyms) {
    uint32_t state = 0;
    for (std::size_t i = keysyms.size(); i-- > 0;) {
        state = (state << 8) | (keysyms[i] - XKB_KEY_dead_grave + 1);
    }
    return state;
}

// ---- Logging ---------------------------------------------------------------------------------
// The libraries would print to stderr on their own; unknown layouts are an ordinary answer here.

void silentXkbLog(xkb_context*, xkb_log_level, const char*, va_list) {}
void silentRegistryLog(rxkb_context*, rxkb_log_level, const char*, va_list) {}

struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using StatePtr = std::unique_ptr<xkb_state, StateDeleter>;

ContextPtr newQuietContext(int extraFlags) {
    ContextPtr context(xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | extraFlags)));
    if (!context) return nullptr;
    xkb_context_set_log_fn(context.get(), silentXkbLog);
    return context;
}

// ---- Compose ---------------------------------------------------------------------------------

// The locale whose compose table applications would use. "C" and "POSIX" name the Latin-1
// table, which lacks most sequences UTF-8 applications compose, so they give way to en_US.
std::vector<std::string> composeLocales() {
    std::vector<std::string> locales;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view locale(value);
        if (locale != "C" && locale != "POSIX") locales.emplace_back(locale);
        break;
    }
    locales.emplace_back("en_US.UTF-8");
    locales.emplace_back("C");
    return locales;
}

struct ComposeResult {
    xkb_compose_status status = XKB_COMPOSE_NOTHING;
    std::u16string text;
};

// One compose table per process, loaded on first use. xkb's reference counts are not atomic, so
// every use of the table (a compose state refers to it) happens under the mutex.
class SharedCompose {
public:
    static SharedCompose& instance() {
        static SharedCompose shared;
        return shared;
    }

    // Feeds the keysyms to a fresh compose state; the status after the last one, and the
    // composed text when the sequence is complete. A cancel midway is final.
    ComposeResult feed(std::span<const xkb_keysym_t> keysyms) {
        std::lock_guard lock(mutex_);
        ComposeResult result;
        if (table_ == nullptr) return result;
        xkb_compose_state* state = xkb_compose_state_new(table_, XKB_COMPOSE_STATE_NO_FLAGS);
        if (state == nullptr) return result;
        for (xkb_keysym_t keysym : keysyms) {
            xkb_compose_state_feed(state, keysym);
            result.status = xkb_compose_state_get_status(state);
            if (result.status == XKB_COMPOSE_CANCELLED) break;
        }
        if (result.status == XKB_COMPOSE_COMPOSED) {
            char buffer[64];
            const int size = xkb_compose_state_get_utf8(state, buffer, sizeof buffer);
            if (size > 0 && static_cast<std::size_t>(size) < sizeof buffer) {
                result.text = keyText(std::string_view(buffer, size));
            }
        }
        xkb_compose_state_unref(state);
        return result;
    }

    ~SharedCompose() {
        if (table_ != nullptr) xkb_compose_table_unref(table_);
    }

private:
    SharedCompose() : context_(newQuietContext(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)) {
        if (!context_) return;
        for (const std::string& locale : composeLocales()) {
            table_ = xkb_compose_table_new_from_locale(context_.get(), locale.c_str(),
                                                       XKB_COMPOSE_COMPILE_NO_FLAGS);
            if (table_ != nullptr) return;
        }
    }

    std::mutex mutex_;
    ContextPtr context_;
    xkb_compose_table* table_ = nullptr;
};

// What a dead key types on its own: what it composes with Space (the spacing accent), or the
// keysym's own character when the table has no such sequence.
std::u16string spacingTextOf(std::span<const xkb_keysym_t> deadKeys) {
    std::u16string text;
    for (xkb_keysym_t keysym : deadKeys) {
        const std::array<xkb_keysym_t, 2> withSpace{keysym, XKB_KEY_space};
        ComposeResult result = SharedCompose::instance().feed(withSpace);
        text += result.status == XKB_COMPOSE_COMPOSED ? result.text : textOfKeysym(keysym);
    }
    return text;
}

// ---- Registry --------------------------------------------------------------------------------

// Human names of every layout and variant the xkb registry lists, keyed by xkb name.
const std::unordered_map<std::string, std::string>& registryDescriptions() {
    static const std::unordered_map<std::string, std::string> descriptions = [] {
        std::unordered_map<std::string, std::string> names;
        rxkb_context* context = rxkb_context_new(static_cast<rxkb_context_flags>(
            RXKB_CONTEXT_NO_DEFAULT_INCLUDES | RXKB_CONTEXT_LOAD_EXOTIC_RULES));
        if (context == nullptr) return names;
        rxkb_context_set_log_fn(context, silentRegistryLog);
        if (rxkb_context_include_path_append_default(context) &&
            rxkb_context_parse(context, "evdev")) {
            for (rxkb_layout* layout = rxkb_layout_first(context); layout != nullptr;
                 layout = rxkb_layout_next(layout)) {
                const char* name = rxkb_layout_get_name(layout);
                const char* variant = rxkb_layout_get_variant(layout);
                const char* description = rxkb_layout_get_description(layout);
                if (name == nullptr || description == nullptr) continue;
                std::string key = name;
                if (variant != nullptr && *variant != '\0') {
                    key += '(';
                    key += variant;
                    key += ')';
                }
                names.emplace(std::move(key), description);
            }
        }
        rxkb_context_unref(context);
        return names;
    }();
    return descriptions;
}

// ---- Keymap ----------------------------------------------------------------------------------

struct LayoutName {
    std::string layout;
    std::string variant;
};

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool isPlainName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (!isNameCharacter(c)) return false;
    }
    return true;
}

// "layout" or "layout(variant)". Anything else (empty, a list "us,ru", rules syntax) is refused
// before xkb sees it: an empty layout would make xkb pick a default, a list several groups.
std::optional<LayoutName> parseLayoutName(std::string_view name) {
    const std::size_t open = name.find('(');
    if (open == std::string_view::npos) {
        if (!isPlainName(name)) return std::nullopt;
        return LayoutName{std::string(name), {}};
    }
    if (name.back() != ')') return std::nullopt;
    const std::string_view layout = name.substr(0, open);
    const std::string_view variant = name.substr(open + 1, name.size() - open - 2);
    if (!isPlainName(layout) || !isPlainName(variant)) return std::nullopt;
    return LayoutName{std::string(layout), std::string(variant)};
}

KeymapPtr compileKeymap(xkb_context* context, const LayoutName& name) {
    xkb_rule_names names{};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = name.layout.c_str();
    names.variant = name.variant.c_str();
    names.options = "";
    return KeymapPtr(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// The modifiers a key with this keysym on its first level sets while held (or locks, for a
// lock key): how the keymap spells AltGr and Num Lock.
xkb_mod_mask_t modifiersOfKeysym(xkb_keymap* keymap, xkb_keysym_t keysym,
                                 xkb_state_component component) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        if (count != 1 || syms[0] != keysym) continue;
        StatePtr state(xkb_state_new(keymap));
        if (!state) return 0;
        xkb_state_update_key(state.get(), code, XKB_KEY_DOWN);
        const xkb_mod_mask_t mask = xkb_state_serialize_mods(state.get(), component);
        if (mask != 0) return mask;
    }
    return 0;
}

xkb_mod_mask_t modifierNamed(xkb_keymap* keymap, const char* name) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

}  // namespace

// ---- Layout ----------------------------------------------------------------------------------

struct XkbKeyLayout::Impl {
    struct KeyOutput {
        xkb_keysym_t keysym = XKB_KEY_NoSymbol;
        std::u16string text;  // empty for dead keys
    };
    struct KeyRow {
        bool known = false;  // in the key code table
        std::array<KeyOutput, kCombinations> outputs;
    };

    std::string name;
    std::string displayName;
    std::array<KeyRow, kMacKeyCodes> keys;

    bool fill(xkb_keymap* keymap);
    bool hasDeadKeys() const {
        for (const KeyRow& row : keys) {
            for (const KeyOutput& output : row.outputs) {
                if (isDeadKeysym(output.keysym)) return true;
            }
        }
        return false;
    }
    int translateDown(const KeyOutput& key, uint32_t& deadKeyState, std::size_t maxLength,
                      std::u16string& out) const;
};

// Renders every known key in every combination once, so translation is a lookup. Num Lock is
// on throughout: a Mac keypad always types digits.
bool XkbKeyLayout::Impl::fill(xkb_keymap* keymap) {
    const xkb_mod_mask_t shift = modifierNamed(keymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t lock = modifierNamed(keymap, XKB_MOD_NAME_CAPS);
    const xkb_mod_mask_t levelThree =
        modifiersOfKeysym(keymap, XKB_KEY_ISO_Level3_Shift, XKB_STATE_MODS_EFFECTIVE);
    const xkb_mod_mask_t numLock =
        modifiersOfKeysym(keymap, XKB_KEY_Num_Lock, XKB_STATE_MODS_LOCKED);

    std::array<StatePtr, kCombinations> states;
    for (std::size_t c = 0; c < kCombinations; ++c) {
        states[c].reset(xkb_state_new(keymap));
        if (!states[c]) return false;
        const xkb_mod_mask_t held =
            ((c & kShiftBit) ? shift : 0) | ((c & kOptionBit) ? levelThree : 0);
        const xkb_mod_mask_t locked = ((c & kLockBit) ? lock : 0) | numLock;
        xkb_state_update_mask(states[c].get(), held, 0, locked, 0, 0, 0);
    }

    for (uint16_t mac = 0; mac < kMacKeyCodes; ++mac) {
        const std::optional<uint32_t> evdev = evdevFromMacKeyCode(mac);
        if (!evdev) continue;
        KeyRow& row = keys[mac];
        row.known = true;
        const xkb_keycode_t code = *evdev + 8;
        for (std::size_t c = 0; c < kCombinations; ++c) {
            KeyOutput& output = row.outputs[c];
            output.keysym = xkb_state_key_get_one_sym(states[c].get(), code);
            if (isDeadKeysym(output.keysym)) continue;
            char buffer[64];
            const int size = xkb_state_key_get_utf8(states[c].get(), code, buffer, sizeof buffer);
            if (size > 0 && static_cast<std::size_t>(size) < sizeof buffer) {
                output.text = keyText(std::string_view(buffer, size));
            }
            // Some xkbcommon versions upper-case a few letters under caps lock (ß → ẞ) into a
            // keysym with no character; the key then types its letter as it stands.
            const xkb_keysym_t* syms = nullptr;
            if (output.text.empty() && xkb_state_key_get_syms(states[c].get(), code, &syms) == 1 &&
                syms[0] != output.keysym) {
                output.keysym = syms[0];
                output.text = textOfKeysym(syms[0]);
            }
        }
    }
    return true;
}

int XkbKeyLayout::Impl::translateDown(const KeyOutput& key, uint32_t& deadKeyState,
                                      std::size_t maxLength, std::u16string& out) const {
    const DeadKeys pending = unpackDeadKeys(deadKeyState);
    std::u16string text;
    uint32_t nextState = 0;
    if (pending.count == 0) {
        if (isDeadKeysym(key.keysym)) {
            nextState = packDeadKeys(std::span(&key.keysym, 1));
        } else {
            text = key.text;
        }
    } else if (key.keysym == XKB_KEY_NoSymbol || isModifierKeysym(key.keysym)) {
        nextState = packDeadKeys(pending.view());
    } else {
        DeadKeys sequence = pending;
        sequence.push(key.keysym);
        const ComposeResult composed = SharedCompose::instance().feed(sequence.view());
        const bool keepsComposing = composed.status == XKB_COMPOSE_COMPOSING &&
                                    isDeadKeysym(key.keysym) &&
                                    sequence.count <= kMaxPendingDeadKeys;
        if (composed.status == XKB_COMPOSE_COMPOSED) {
            text = composed.text;
        } else if (keepsComposing) {
            nextState = packDeadKeys(sequence.view());
        } else {
            // No sequence: the accents stand on their own, then the key types as usual (a dead
            // key here starts a sequence of its own).
            text = spacingTextOf(pending.view());
            if (isDeadKeysym(key.keysym)) {
                nextState = packDeadKeys(std::span(&key.keysym, 1));
            } else {
                text += key.text;
            }
        }
    }
    if (text.size() > maxLength) return kStatusBufferTooSmall;
    out = std::move(text);
    deadKeyState = nextState;
    return kStatusOK;
}

XkbKeyLayout::XkbKeyLayout(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XkbKeyLayout::~XkbKeyLayout() = default;

std::shared_ptr<const XkbKeyLayout> XkbKeyLayout::load(const std::string& xkbName) {
    const std::optional<LayoutName> name = parseLayoutName(xkbName);
    if (!name) return nullptr;
    ContextPtr context = newQuietContext(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context || !xkb_context_include_path_append_default(context.get())) return nullptr;
    KeymapPtr keymap = compileKeymap(context.get(), *name);
    if (!keymap) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->name = xkbName;
    const auto& descriptions = registryDescriptions();
    const auto described = descriptions.find(xkbName);
    impl->displayName = described != descriptions.end() ? described->second : xkbName;
    if (!impl->fill(keymap.get())) return nullptr;

    if (impl->hasDeadKeys()) {
        // Load the compose table now rather than on the first dead key someone types.
        SharedCompose::instance();
    }
    return std::shared_ptr<const XkbKeyLayout>(new XkbKeyLayout(std::move(impl)));
}

int XkbKeyLayout::translate(uint16_t keyCode, KeyAction action, uint32_t modifierState,
                            uint32_t /*keyboardType*/, uint32_t& deadKeyState,
                            std::size_t maxLength, std::u16string& out) const {
    out.clear();
    if (keyCode >= kMacKeyCodes || !impl_->keys[keyCode].known) return kStatusUnknownKey;
    const Impl::KeyOutput& key = impl_->keys[keyCode].outputs[combinationOf(modifierState)];
    switch (action) {
        case KeyAction::down:
        case KeyAction::autoKey:
            return impl_->translateDown(key, deadKeyState, maxLength, out);
        case KeyAction::up:
            return kStatusOK;
        case KeyAction::display: {
            // What the key cap shows: a dead key's accent; the pending state is untouched.
            std::u16string text =
                isDeadKeysym(key.keysym) ? spacingTextOf(std::span(&key.keysym, 1)) : key.text;
            if (text.size() > maxLength) return kStatusBufferTooSmall;
            out = std::move(text);
            return kStatusOK;
        }
    }
    return kStatusUnknownKey;
}

const std::string& XkbKeyLayout::name() const {
    return impl_->name;
}

const std::string& XkbKeyLayout::displayName() const {
    return impl_->displayName;
}

namespace {

bool isKeypadKey(uint32_t evdev) {
    switch (evdev) {
        case KEY_KPASTERISK:
        case KEY_KPJPCOMMA:
        case KEY_KPENTER:
        case KEY_KPSLASH:
        case KEY_KPEQUAL:
        case KEY_KPPLUSMINUS:
        case KEY_KPCOMMA:
        case KEY_KPLEFTPAREN:
        case KEY_KPRIGHTPAREN:
            return true;
        default:
            return evdev >= KEY_KP7 && evdev <= KEY_KPDOT;
    }
}

}  // namespace

std::optional<XkbKeyLayout::KeyStroke> XkbKeyLayout::keyStrokeFor(char32_t character) const {
    if (character == 0 || !isScalarValue(character)) return std::nullopt;
    const std::u16string wanted = utf32ToUtf16(std::u32string_view(&character, 1));
    // The main block before the keypad whatever the modifiers, as people type: the Russian
    // layout's keypad decimal key types a comma, but a Russian typist types it with Shift and
    // the key left of right Shift, and what the keypad types depends on Num Lock. Within each,
    // fewest modifiers first, then evdev order. Caps lock is never used: its effect depends on
    // the key.
    for (const bool keypad : {false, true}) {
        for (std::size_t combination : {0u, kShiftBit, kOptionBit, kOptionBit | kShiftBit}) {
            for (uint32_t evdev = 0; evdev <= KEY_MAX; ++evdev) {
                if (isKeypadKey(evdev) != keypad) continue;
                const std::optional<uint16_t> mac = macKeyCodeFromEvdev(evdev);
                if (!mac) continue;
                if (impl_->keys[*mac].outputs[combination].text == wanted) {
                    return KeyStroke{*mac, static_cast<uint32_t>(combination << 1)};
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace tavix
