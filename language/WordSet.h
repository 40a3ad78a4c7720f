// A compact set of words, for dictionaries of a million forms and more.
//
// Words are stored normalised: lower-cased with the simple case mappings, then composed (NFC),
// so "Привет", "привет" and canonically equivalent spellings meet. Each set encodes its words
// with its own alphabet — one byte per code point for the first 254 distinct code points it
// sees, an escape and three bytes for any other — in one byte arena, and an open-addressing
// table of arena offsets with a 7-bit hash tag per slot finds them. About 11 bytes per Russian
// word plus 5 bytes per table slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/LargeBuffer.h"

namespace tavix {

class WordSet {
public:
    WordSet() = default;
    WordSet(std::initializer_list<std::string_view> words);

    // Prepares for `words` words of about `utf8Bytes` bytes in all, so filling does not rehash
    // or move the arena (reserved but untouched memory costs address space only).
    void reserve(std::size_t words, std::size_t utf8Bytes = 0);

    // Adds the normalised word; an empty word is ignored. True when it was not there yet.
    bool insert(std::string_view utf8);
    // The fast way to fill a large set: words are only appended, and flush() enters them all
    // into the table in the order of their table slots, so the table is written almost
    // sequentially instead of once at random per word. Nothing inserted this way is visible
    // before flush(); of equal words the first is kept.
    void insertDeferred(std::string_view utf8);
    void flush();

    // Membership of the normalised word.
    bool contains(std::string_view utf8) const;
    // Membership of code points that are normalised already (normalizeWord).
    bool containsNormalized(std::u32string_view codePoints) const;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Every word, normalised, in insertion order.
    std::vector<std::string> words() const;
    // Calls f(std::u32string_view) for every word in insertion order; the view is valid during
    // the call only.
    template <typename F>
    void forEachWord(F&& f) const;

    // --- Encoded access, for bulk work over whole sets (conflict detection) ---

    static constexpr uint8_t kNoSymbol = 0;
    static constexpr uint8_t kEscape = 0xFF;  // followed by 3 bytes of a code point
    // The symbol of a code point in this set's alphabet, kNoSymbol when it has none.
    uint8_t symbolOf(char32_t codePoint) const {
        if (codePoint < smallSymbols_.size()) return smallSymbols_[codePoint];
        auto found = largeSymbols_.find(codePoint);
        return found == largeSymbols_.end() ? kNoSymbol : found->second;
    }
    char32_t codePointOf(uint8_t symbol) const { return symbols_[symbol]; }
    std::size_t alphabetSize() const { return symbols_.size() - 1; }
    // When full, code points without a symbol are escaped rather than absent.
    bool alphabetFull() const { return symbols_.size() == kMaxSymbols + 1; }
    // Calls f(std::string_view encoded) for every word in insertion order.
    template <typename F>
    void forEachEncoded(F&& f) const;
    void decode(std::string_view encoded, std::u32string& out) const;
    // No encoded word of the set is longer.
    std::size_t maxEncodedLength() const { return maxLength_; }
    bool containsEncoded(std::string_view encoded) const;
    // For batches of lookups: hash, ask for the table memory early, look up later.
    static uint32_t hashEncoded(std::string_view encoded) { return hashBytes(encoded); }
    void prefetch(uint32_t hash) const {
        if (slotCount_) __builtin_prefetch(&groups()[homeSlot(hash) >> 2]);
    }
    bool containsEncoded(std::string_view encoded, uint32_t hash) const;

    // --- Normalisation ---

    // The normalised form of a word. Malformed UTF-8 reads as U+FFFD.
    static std::u32string normalizeWord(std::string_view utf8);
    static std::string normalizeWordUtf8(std::string_view utf8);
    // Appends the normalised code points of `utf8` to `out`.
    static void appendNormalized(std::string_view utf8, std::u32string& out);
    // Normalises code points in place.
    static void normalize(std::u32string& codePoints);
    // The number of user-perceived characters (extended grapheme clusters).
    static std::size_t characterCount(std::u32string_view codePoints);
    // True when every code point is its own user-perceived character, is unchanged by
    // composition, and lower-cases to such a code point: the fast path of normalisation.
    static bool isSimple(char32_t codePoint);
    static char32_t lowercase(char32_t codePoint);

private:
    static constexpr std::size_t kMaxSymbols = 254;
    static constexpr uint8_t kDead = 0;  // first symbol of a duplicate found after deferral
    static constexpr std::size_t kMaxEncodedLength = 0xFFFF;
    // Below this many deferred words, flush() enters them one by one.
    static constexpr std::size_t kBulkThreshold = 4096;
    // Table slots per bucket when entering words in slot order.
    static constexpr std::size_t kSlotsPerBucket = 1024;

    struct Pending {
        uint32_t offset;
        uint32_t hash;
    };
    // Four table slots with their tags side by side, so that a probe usually touches one
    // cache line.
    struct Group {
        uint8_t tags[4];  // 0: empty slot
        uint32_t offsets[4];
    };

    // False when the word cannot be in the set (a code point the set has never seen).
    bool encodeForLookup(std::u32string_view codePoints, std::string& out) const;
    // Appends an entry for the normalised code points; false when there is nothing to keep.
    bool appendCodePoints(std::u32string_view codePoints, uint32_t& offset);
    // The same straight from UTF-8 when every code point takes the fast path of normalisation;
    // none when one does not.
    std::optional<bool> appendFast(std::string_view utf8, uint32_t& offset);
    bool finishEntry(uint32_t offset, std::size_t length);
    uint8_t assignSymbol(char32_t codePoint);
    static uint32_t hashBytes(std::string_view bytes);
    // The encoded word of the entry at `offset`; `headerLength` receives the length prefix size.
    std::string_view entryAt(uint32_t offset, std::size_t* headerLength = nullptr) const;
    std::size_t findSlot(std::string_view encoded, uint32_t hash, bool& found) const;
    // Enters the entry into the table; false (and the entry marked dead) for a duplicate.
    bool place(uint32_t offset, uint32_t hash);
    void flushInSlotOrder();
    void ensureCapacity(std::size_t words);
    // The slot comes from the hash's high bits, the 7-bit tag from its low bits.
    std::size_t homeSlot(uint32_t hash) const {
        return static_cast<std::size_t>((uint64_t{hash} * slotCount_) >> 32);
    }
    static uint8_t tagOf(uint32_t hash) { return static_cast<uint8_t>(1 + (hash & 0x7F)); }
    Group* groups() { return reinterpret_cast<Group*>(table_.data()); }
    const Group* groups() const { return reinterpret_cast<const Group*>(table_.data()); }
    uint8_t tagAt(std::size_t slot) const { return groups()[slot >> 2].tags[slot & 3]; }
    uint32_t offsetAt(std::size_t slot) const { return groups()[slot >> 2].offsets[slot & 3]; }

    std::vector<char32_t> symbols_ = std::vector<char32_t>(1, 0);  // symbol → code point
    std::array<uint8_t, 0x800> smallSymbols_{};                    // code points below U+0800
    // Code points below U+0800 as typed (any case) → the symbol of their normalised form, for
    // code points on the fast path; 0 when not known yet.
    std::array<uint8_t, 0x800> typedSymbols_{};
    std::unordered_map<char32_t, uint8_t> largeSymbols_;

    LargeBuffer arena_;  // per word: length (1 byte, or 0xFF + 2 bytes), symbols
    std::size_t arenaSize_ = 0;
    LargeBuffer table_;  // slotCount_ / 4 groups
    std::size_t slotCount_ = 0;
    std::size_t size_ = 0;
    std::size_t maxLength_ = 0;

    std::size_t pendingStart_ = 0;  // arena offset of the first deferred word
    std::size_t pendingCount_ = 0;
    LargeBuffer pendingHashes_;  // uint32_t per deferred word
    std::u32string scratchCodePoints_;
};

template <typename F>
void WordSet::forEachEncoded(F&& f) const {
    std::size_t position = 0;
    while (position < arenaSize_) {
        std::size_t header = 0;
        std::string_view entry = entryAt(static_cast<uint32_t>(position), &header);
        position += header + entry.size();
        if (static_cast<uint8_t>(entry[0]) == kDead) continue;
        f(entry);
    }
}

template <typename F>
void WordSet::forEachWord(F&& f) const {
    std::u32string buffer;
    forEachEncoded([&](std::string_view encoded) {
        buffer.clear();
        decode(encoded, buffer);
        f(std::u32string_view(buffer));
    });
}

}  // namespace tavix
