// Text as another layout would have typed it: for converting a selection typed in the wrong
// layout. Each user-perceived character is traced back to the key (and Shift) that types it on
// the layout it was typed in, and that key is read on the target layout, with the key tables the
// scorer uses.
//
// Built from snapshots taken on the main thread; read-only afterwards, so any thread may use it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "language/LanguageProfileManager.h"

namespace tavix {

class LayoutTextConverter {
public:
    // The enabled layouts, in the list's order.
    explicit LayoutTextConverter(std::vector<LayoutSnapshot> layouts);

    // `text` typed on `sourceID` as the same keys type it on `targetID`. Characters shared by
    // both (digits, space) go through their keys like any other; a character no key of the
    // source types (an emoji, a line feed), or whose key types nothing on the target, is kept.
    // A word of two or more letters, all capitals, is read as typed with Caps Lock, so keys that
    // are letters on one layout only keep their case: "GHBDTN," → "ПРИВЕТБ". None when either
    // layout is not enabled.
    std::optional<std::string> convert(std::string_view text, const std::string& sourceID,
                                       const std::string& targetID) const;

    // Mixed text toward one layout, word by word (words are separated by whitespace, which is
    // kept as it is): a word the target types is kept; any other word is converted from the
    // first enabled layout that types it; a word no layout types is kept. A layout types a word
    // when it types at least one of its characters and every one that any enabled layout types,
    // so an emoji or a typographic quote does not keep a word from converting. The text is
    // returned unchanged when the target is not enabled.
    std::string convertToward(std::string_view text, const std::string& targetID) const;

    // The layout the text as a whole was most likely typed in: the enabled layout typing the
    // most of its words that have a letter (ties: list order). None when no such word is typed
    // by any layout, as for text without letters.
    std::optional<std::string> dominantLayout(std::string_view text) const;

private:
    struct Layout {
        std::string id;
        // composed character → its key; keys every keyboard has come first
        std::unordered_map<std::string, KeyPosition> keys;
        std::map<uint32_t, std::string> characters;  // as LayoutSnapshot::reverseMap
        std::unordered_set<uint16_t> letterKeys;     // keys Caps Lock shifts
    };
    // A run of non-whitespace characters, or a run of whitespace.
    struct Word {
        std::vector<std::string> characters;  // as written
        std::vector<std::string> composed;    // as the key tables spell them
        bool whitespace = false;
    };

    static std::vector<Word> words(std::string_view text);
    const Layout* layout(const std::string& id) const;
    bool types(const Layout& layout, const Word& word) const;
    static std::string convertWord(const Word& word, const Layout& source, const Layout& target);

    std::vector<Layout> layouts_;
    std::unordered_set<std::string> typedByAny_;  // composed characters
};

}  // namespace tavix
