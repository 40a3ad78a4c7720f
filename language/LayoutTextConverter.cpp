#include "language/LayoutTextConverter.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

#include "support/Unicode.h"

namespace tavix {
namespace {

// The key between left Shift and Z, on ISO keyboards only. US layouts put "<" and ">" there as
// well as on Shift+comma and Shift+period; text is traced to the keys every keyboard has.
constexpr uint16_t kIsoSectionKeyCode = 10;

// Canonical composition, so a decomposed "й" in the selection meets the layout's "й".
std::string composed(const std::string& character) {
    std::size_t position = 0;
    nextCodePoint(character, position);
    if (position == character.size()) return character;
    utf8proc_uint8_t* result = nullptr;
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(character.data()),
                     static_cast<utf8proc_ssize_t>(character.size()), &result,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::string text = length >= 0 && result ? std::string(reinterpret_cast<const char*>(result),
                                                           static_cast<std::size_t>(length))
                                             : character;
    std::free(result);
    return text;
}

char32_t firstCodePoint(std::string_view character) {
    std::size_t position = 0;
    return character.empty() ? 0 : nextCodePoint(character, position);
}

bool isCasedLetter(const std::string& character) {
    return isLetter(firstCodePoint(character)) && toLower(character) != toUpper(character);
}

// Two or more letters with case, every one a capital: most likely typed with Caps Lock on.
bool looksLikeCapsLock(const std::vector<std::string>& characters) {
    std::size_t capitals = 0;
    for (const std::string& character : characters) {
        if (!isCasedLetter(character)) continue;
        if (toUpper(character) != character) return false;
        ++capitals;
    }
    return capitals >= 2;
}

}  // namespace

LayoutTextConverter::LayoutTextConverter(std::vector<LayoutSnapshot> layouts) {
    layouts_.reserve(layouts.size());
    for (LayoutSnapshot& snapshot : layouts) {
        Layout layout;
        layout.id = std::move(snapshot.id);
        layout.characters = std::move(snapshot.reverseMap);
        // The lowest key, unshifted before shifted, as the snapshot's forward map has it, except
        // that the ISO key comes last.
        for (bool isoKey : {false, true}) {
            for (const auto& [reverseKey, character] : layout.characters) {
                const KeyPosition position{static_cast<uint16_t>(reverseKey / 2),
                                           (reverseKey % 2) != 0};
                if ((position.keyCode == kIsoSectionKeyCode) != isoKey) continue;
                layout.keys.emplace(composed(character), position);
            }
        }
        for (const auto& [reverseKey, character] : layout.characters) {
            if (reverseKey % 2 != 0) continue;
            auto shifted = layout.characters.find(reverseKey + 1);
            if (shifted != layout.characters.end() && shifted->second != character &&
                toUpper(character) == shifted->second)
                layout.letterKeys.insert(static_cast<uint16_t>(reverseKey / 2));
        }
        for (const auto& entry : layout.keys) typedByAny_.insert(entry.first);
        layouts_.push_back(std::move(layout));
    }
}

std::vector<LayoutTextConverter::Word> LayoutTextConverter::words(std::string_view text) {
    std::vector<Word> result;
    for (std::string& character : graphemeClusters(text)) {
        const bool whitespace = isWhitespace(firstCodePoint(character));
        if (result.empty() || result.back().whitespace != whitespace) {
            result.push_back(Word{});
            result.back().whitespace = whitespace;
        }
        result.back().composed.push_back(composed(character));
        result.back().characters.push_back(std::move(character));
    }
    return result;
}

const LayoutTextConverter::Layout* LayoutTextConverter::layout(const std::string& id) const {
    auto found = std::find_if(layouts_.begin(), layouts_.end(),
                              [&](const Layout& layout) { return layout.id == id; });
    return found == layouts_.end() ? nullptr : &*found;
}

bool LayoutTextConverter::types(const Layout& layout, const Word& word) const {
    bool any = false;
    for (const std::string& character : word.composed) {
        if (layout.keys.contains(character)) {
            any = true;
        } else if (typedByAny_.contains(character)) {
            return false;
        }
    }
    return any;
}

std::string LayoutTextConverter::convertWord(const Word& word, const Layout& source,
                                             const Layout& target) {
    const bool capsLock = looksLikeCapsLock(word.characters);
    std::string result;
    for (std::size_t i = 0; i < word.characters.size(); ++i) {
        auto key = source.keys.find(word.composed[i]);
        if (key == source.keys.end()) {
            result += word.characters[i];
            continue;
        }
        KeyPosition position = key->second;
        // Caps Lock inverts Shift on letter keys only: with it on, the comma key types "," on
        // us and "Б" on ru.
        if (capsLock && source.letterKeys.contains(position.keyCode) !=
                            target.letterKeys.contains(position.keyCode))
            position.shift = !position.shift;
        auto typed = target.characters.find(LayoutSnapshot::reverseKey(position));
        result += typed == target.characters.end() ? word.characters[i] : typed->second;
    }
    return result;
}

std::optional<std::string> LayoutTextConverter::convert(std::string_view text,
                                                        const std::string& sourceID,
                                                        const std::string& targetID) const {
    const Layout* source = layout(sourceID);
    const Layout* target = layout(targetID);
    if (!source || !target) return std::nullopt;
    std::string result;
    for (const Word& word : words(text)) result += convertWord(word, *source, *target);
    return result;
}

std::string LayoutTextConverter::convertToward(std::string_view text,
                                               const std::string& targetID) const {
    const Layout* target = layout(targetID);
    if (!target) return std::string(text);
    std::string result;
    for (const Word& word : words(text)) {
        const Layout* source = nullptr;
        if (!word.whitespace && !types(*target, word)) {
            auto found = std::find_if(layouts_.begin(), layouts_.end(),
                                      [&](const Layout& layout) { return types(layout, word); });
            if (found != layouts_.end()) source = &*found;
        }
        if (source) {
            result += convertWord(word, *source, *target);
        } else {
            for (const std::string& character : word.characters) result += character;
        }
    }
    return result;
}

std::optional<std::string> LayoutTextConverter::dominantLayout(std::string_view text) const {
    std::vector<std::size_t> counts(layouts_.size(), 0);
    for (const Word& word : words(text)) {
        if (word.whitespace ||
            std::none_of(word.characters.begin(), word.characters.end(),
                         [](const std::string& c) { return isLetter(firstCodePoint(c)); }))
            continue;
        for (std::size_t i = 0; i < layouts_.size(); ++i) {
            if (types(layouts_[i], word)) ++counts[i];
        }
    }
    auto best = std::max_element(counts.begin(), counts.end());  // the first of equals
    if (best == counts.end() || *best == 0) return std::nullopt;
    return layouts_[static_cast<std::size_t>(best - counts.begin())].id;
}

}  // namespace tavix
