// Which characters a sequence of physical keys would have produced in a given keyboard layout.
// The pipeline keeps key codes and modifier flags, never the characters the application saw,
// and asks this translator to render them in every enabled layout.
//
// Layout data is cached per input source object, so the key path makes no input-source calls.
// A cache miss off the main thread returns none at once and asks the layout manager for a
// refresh on the main queue, at most once per second.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/KeyEntry.h"
#include "platform/InputSources.h"

namespace tavix {

class Dispatch;
class KeyboardLayoutManager;

// A word as one enabled layout types it.
struct Rendering {
    std::string id;    // input source ID
    std::string name;  // localised layout name
    std::string word;  // UTF-8, never empty
    InputSourceRef source;
};

class KeycodeTranslator {
public:
    // How often a miss off the main thread may ask for a layout refresh.
    static constexpr double kOffMainRecoveryInterval = 1.0;
    // Reads the keyboard type once. The translator holds the manager weakly; `layouts` and its
    // Dispatch must be alive at creation.
    explicit KeycodeTranslator(const std::shared_ptr<KeyboardLayoutManager>& layouts);

    // Replaces the whole cache. Sources without layout data (input methods) are left out; a
    // source listed twice is kept once.
    void rebuildCache(const std::vector<InputSourceRef>& sources);

    // The layout data of a source, or nullptr. The returned pointer keeps the data alive even
    // if a rebuild drops the source meanwhile.
    std::shared_ptr<const KeyLayout> layoutData(const InputSourceRef& source);

    // The first user-perceived character (UTF-8) the key types on its own, or none.
    std::optional<std::string> character(uint16_t keyCode, uint64_t flags,
                                         const InputSourceRef& source);

    // The text the keys type in the source's layout, with dead keys composed across keys. None
    // when the layout has no data, a translation fails, or nothing is typed. A dead key left
    // pending at the end is dropped.
    std::optional<std::string> string(const std::vector<KeyEntry>& entries,
                                      const InputSourceRef& source);

    // One rendering per enabled layout that types something, in the enabled-layout order.
    std::vector<Rendering> renderAll(const std::vector<KeyEntry>& entries);

    // The modifier state the layout expects: shift 2, caps lock 4, option 8; other flags
    // (control, command, …) are ignored.
    static uint32_t modifierState(uint64_t flags);

    uint32_t keyboardType() const { return keyboardType_; }

    // The first user-perceived character (extended grapheme cluster) of UTF-8 text.
    static std::string firstCharacter(std::string_view utf8);

private:
    struct CacheEntry {
        InputSourceRef source;  // keeps the source (and so its data) alive
        std::shared_ptr<const KeyLayout> layout;
    };

    void requestRecovery();

    std::weak_ptr<KeyboardLayoutManager> layouts_;
    Dispatch& dispatch_;
    const uint32_t keyboardType_;

    std::mutex cacheLock_;
    std::unordered_map<const InputSource*, CacheEntry> cache_;
    std::atomic<double> lastOffMainMissRecovery_;
};

}  // namespace tavix
