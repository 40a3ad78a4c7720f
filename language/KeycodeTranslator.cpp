#include "language/KeycodeTranslator.h"

#include <utf8proc.h>

#include <limits>
#include <utility>

#include "language/KeyboardLayoutManager.h"
#include "support/Unicode.h"
#include "support/WeakCall.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {
namespace {

// Enough for what one key types (a ligature or a composed dead key); a word key gets twice that.
constexpr std::size_t kCharacterBufferLength = 4;
constexpr std::size_t kWordKeyBufferLength = 8;

}  // namespace

std::string KeycodeTranslator::firstCharacter(std::string_view text) {
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    std::size_t end = 0;
    for (std::size_t position = 0; position < text.size(); end = position) {
        const char32_t codePoint = nextCodePoint(text, position);
        if (end > 0 &&
            utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(codePoint), &state)) {
            break;
        }
        previous = codePoint;
    }
    return std::string(text.substr(0, end));
}

KeycodeTranslator::KeycodeTranslator(const std::shared_ptr<KeyboardLayoutManager>& layouts)
    : layouts_(layouts),
      dispatch_(layouts->dispatch()),
      keyboardType_(layouts->keyboardType()),
      // "Never": the first miss off the main thread always asks for a refresh.
      lastOffMainMissRecovery_(-std::numeric_limits<double>::infinity()) {}

uint32_t KeycodeTranslator::modifierState(uint64_t flags) {
    uint32_t state = 0;
    if (flags & EventFlags::shift) state |= KeyLayout::kShiftState;
    if (flags & EventFlags::alphaShift) state |= KeyLayout::kAlphaLockState;
    if (flags & EventFlags::alternate) state |= KeyLayout::kOptionState;
    return state;
}

void KeycodeTranslator::rebuildCache(const std::vector<InputSourceRef>& sources) {
    std::unordered_map<const InputSource*, CacheEntry> fresh;
    for (const InputSourceRef& source : sources) {
        if (!source) continue;
        if (auto layout = source->layoutData()) fresh[source.get()] = CacheEntry{source, layout};
    }
    {
        std::lock_guard guard(cacheLock_);
        cache_.swap(fresh);
    }
    // The old entries are released here, outside the lock.
}

std::shared_ptr<const KeyLayout> KeycodeTranslator::layoutData(const InputSourceRef& source) {
    if (!source) return nullptr;
    {
        std::lock_guard guard(cacheLock_);
        auto found = cache_.find(source.get());
        if (found != cache_.end()) return found->second.layout;
    }
    if (!dispatch_.isMainThread()) {
        requestRecovery();
        return nullptr;
    }
    std::shared_ptr<const KeyLayout> layout = source->layoutData();
    if (!layout) return nullptr;
    std::lock_guard guard(cacheLock_);
    cache_[source.get()] = CacheEntry{source, layout};
    return layout;
}

void KeycodeTranslator::requestRecovery() {
    const double now = dispatch_.clock().now();
    double last = lastOffMainMissRecovery_.load();
    if (!(now - last > kOffMainRecoveryInterval)) return;
    // Two threads missing at once still ask only once.
    if (!lastOffMainMissRecovery_.compare_exchange_strong(last, now)) return;
    dispatch_.mainQueue().async(
        weakCall(layouts_, [](KeyboardLayoutManager& manager) { manager.refresh(); }));
}

std::optional<std::string> KeycodeTranslator::character(uint16_t keyCode, uint64_t flags,
                                                        const InputSourceRef& source) {
    std::shared_ptr<const KeyLayout> layout = layoutData(source);
    if (!layout) return std::nullopt;
    uint32_t deadKeyState = 0;
    std::u16string produced;
    int status = layout->translate(keyCode, KeyLayout::KeyAction::down, modifierState(flags),
                                   keyboardType_, deadKeyState, kCharacterBufferLength, produced);
    if (status != KeyLayout::kStatusOK || produced.empty()) return std::nullopt;
    return firstCharacter(utf16ToUtf8(produced));
}

std::optional<std::string> KeycodeTranslator::string(const std::vector<KeyEntry>& entries,
                                                     const InputSourceRef& source) {
    std::shared_ptr<const KeyLayout> layout = layoutData(source);
    if (!layout) return std::nullopt;
    uint32_t deadKeyState = 0;  // one state for the whole word: a dead key accents the next key
    std::u16string text;
    std::u16string produced;
    for (const KeyEntry& entry : entries) {
        produced.clear();
        int status =
            layout->translate(entry.keyCode, KeyLayout::KeyAction::down, modifierState(entry.flags),
                              keyboardType_, deadKeyState, kWordKeyBufferLength, produced);
        if (status != KeyLayout::kStatusOK) return std::nullopt;
        text += produced;
    }
    if (text.empty()) return std::nullopt;
    return utf16ToUtf8(text);
}

std::vector<Rendering> KeycodeTranslator::renderAll(const std::vector<KeyEntry>& entries) {
    std::vector<Rendering> renderings;
    std::shared_ptr<KeyboardLayoutManager> layouts = layouts_.lock();
    if (!layouts) return renderings;
    for (KeyboardLayout& layout : layouts->enabledLayouts()) {
        std::optional<std::string> word = string(entries, layout.source);
        if (!word || word->empty()) continue;
        renderings.push_back(Rendering{std::move(layout.id), std::move(layout.name),
                                       std::move(*word), std::move(layout.source)});
    }
    return renderings;
}

}  // namespace tavix
