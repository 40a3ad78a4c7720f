#include "language/WordSet.h"

#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "support/Unicode.h"

namespace tavix {
namespace {

// Per BMP code point, filled on first use: its lower-case mapping and whether the fast path
// applies. Relaxed atomics: two threads computing the same entry store the same value.
constexpr uint32_t kKnown = 1u << 31;
constexpr uint32_t kSimple = 1u << 30;
constexpr uint32_t kCodePointMask = 0x1FFFFF;
std::atomic<uint32_t> bmpInfo[0x10000];

bool standsAlone(char32_t codePoint) {
    const utf8proc_property_t* property = utf8proc_get_property(static_cast<int32_t>(codePoint));
    switch (property->boundclass) {
        case UTF8PROC_BOUNDCLASS_OTHER:
        case UTF8PROC_BOUNDCLASS_LV:
        case UTF8PROC_BOUNDCLASS_LVT:
        case UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC:
            break;
        default:
            return false;  // joins its neighbours into one character (marks, jamo, controls …)
    }
    if (property->combining_class != 0) return false;
    // The second element of a canonical composition may merge with the character before it.
    if (property->comb_index != UINT16_MAX && property->comb_index >= 0x8000) return false;
    if (property->decomp_seqindex != UINT16_MAX && property->decomp_type == 0) {
        // A canonical decomposition: stable only when composition gives the code point back.
        uint8_t utf8[4];
        utf8proc_ssize_t length = utf8proc_encode_char(static_cast<int32_t>(codePoint), utf8);
        utf8proc_uint8_t* composed = nullptr;
        utf8proc_ssize_t composedLength =
            utf8proc_map(utf8, length, &composed,
                         static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
        bool stable = composedLength == length && composed &&
                      std::memcmp(composed, utf8, static_cast<std::size_t>(length)) == 0;
        std::free(composed);
        if (!stable) return false;
    }
    return true;
}

uint32_t computeInfo(char32_t codePoint) {
    if (codePoint > 0x10FFFF) codePoint = kReplacementCharacter;
    auto lower = static_cast<char32_t>(utf8proc_tolower(static_cast<int32_t>(codePoint)));
    bool simple = standsAlone(codePoint) && (lower == codePoint || standsAlone(lower));
    return kKnown | (simple ? kSimple : 0) | (lower & kCodePointMask);
}

inline uint32_t info(char32_t codePoint) {
    if (codePoint < 0x10000) {
        uint32_t value = bmpInfo[codePoint].load(std::memory_order_relaxed);
        if (value & kKnown) return value;
        value = computeInfo(codePoint);
        bmpInfo[codePoint].store(value, std::memory_order_relaxed);
        return value;
    }
    return computeInfo(codePoint);
}

// Lower-cases then composes code points that did not qualify for the fast path.
void normalizeSlowly(std::u32string& codePoints) {
    std::string utf8;
    for (char32_t& codePoint : codePoints) codePoint = WordSet::lowercase(codePoint);
    utf8 = encodeUtf8(codePoints);
    utf8proc_uint8_t* composed = nullptr;
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                     static_cast<utf8proc_ssize_t>(utf8.size()), &composed,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length >= 0 && composed) {
        codePoints = decodeUtf8(
            std::string_view(reinterpret_cast<const char*>(composed), static_cast<size_t>(length)));
    }
    std::free(composed);
}

}  // namespace

// --- Normalisation ---

bool WordSet::isSimple(char32_t codePoint) {
    return info(codePoint) & kSimple;
}

char32_t WordSet::lowercase(char32_t codePoint) {
    return info(codePoint) & kCodePointMask;
}

void WordSet::appendNormalized(std::string_view utf8, std::u32string& out) {
    const std::size_t start = out.size();
    bool simple = true;
    for (std::size_t position = 0; position < utf8.size();) {
        uint32_t value = info(nextCodePoint(utf8, position));
        simple = simple && (value & kSimple);
        out.push_back(value & kCodePointMask);
    }
    if (simple) return;
    std::u32string tail = out.substr(start);
    normalizeSlowly(tail);
    out.resize(start);
    out += tail;
}

void WordSet::normalize(std::u32string& codePoints) {
    bool simple = true;
    for (char32_t& codePoint : codePoints) {
        uint32_t value = info(codePoint);
        simple = simple && (value & kSimple);
        codePoint = value & kCodePointMask;
    }
    if (!simple) normalizeSlowly(codePoints);
}

std::u32string WordSet::normalizeWord(std::string_view utf8) {
    std::u32string out;
    appendNormalized(utf8, out);
    return out;
}

std::string WordSet::normalizeWordUtf8(std::string_view utf8) {
    return encodeUtf8(normalizeWord(utf8));
}

std::size_t WordSet::characterCount(std::u32string_view codePoints) {
    bool simple = true;
    for (char32_t codePoint : codePoints) simple = simple && isSimple(codePoint);
    if (simple) return codePoints.size();
    std::size_t count = 0;
    utf8proc_int32_t state = 0;
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        if (i == 0 ||
            utf8proc_grapheme_break_stateful(static_cast<int32_t>(codePoints[i - 1]),
                                             static_cast<int32_t>(codePoints[i]), &state)) {
            ++count;
        }
    }
    return count;
}

// --- The set ---

WordSet::WordSet(std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) insert(word);
}

void WordSet::reserve(std::size_t words, std::size_t utf8Bytes) {
    ensureCapacity(words);
    arena_.reserve(utf8Bytes + words * 3);
}

uint32_t WordSet::hashBytes(std::string_view bytes) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    auto load32 = [](const char* p) {
        uint32_t value;
        std::memcpy(&value, p, 4);
        return uint64_t{value};
    };
    uint64_t hash = 0x243F6A8885A308D3ull ^ (bytes.size() * kMultiplier);
    const char* data = bytes.data();
    std::size_t remaining = bytes.size();
    while (remaining > 8) {
        uint64_t chunk;
        std::memcpy(&chunk, data, 8);
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 32;
        data += 8;
        remaining -= 8;
    }
    // The last one to eight bytes in whole loads (overlapping when fewer than eight).
    uint64_t chunk = 0;
    if (remaining >= 4) {
        chunk = (load32(data) << 32) | load32(data + remaining - 4);
    } else if (remaining > 0) {
        auto byte = [&](std::size_t i) { return uint64_t{static_cast<uint8_t>(data[i])}; };
        chunk = byte(0) | (byte(remaining / 2) << 8) | (byte(remaining - 1) << 16);
    }
    hash = (hash ^ chunk) * kMultiplier;
    hash ^= hash >> 32;
    hash *= 0xD6E8FEB86659FD93ull;
    return static_cast<uint32_t>(hash >> 32);
}

bool WordSet::encodeForLookup(std::u32string_view codePoints, std::string& out) const {
    out.clear();
    for (char32_t codePoint : codePoints) {
        uint8_t symbol = symbolOf(codePoint);
        if (symbol != kNoSymbol) {
            out.push_back(static_cast<char>(symbol));
        } else if (alphabetFull()) {
            out.push_back(static_cast<char>(kEscape));
            out.push_back(static_cast<char>((codePoint >> 16) & 0xFF));
            out.push_back(static_cast<char>((codePoint >> 8) & 0xFF));
            out.push_back(static_cast<char>(codePoint & 0xFF));
        } else {
            return false;  // never seen by this set, so no word of it holds it
        }
    }
    return true;
}

uint8_t WordSet::assignSymbol(char32_t codePoint) {
    if (alphabetFull()) return kNoSymbol;
    auto symbol = static_cast<uint8_t>(symbols_.size());
    symbols_.push_back(codePoint);
    if (codePoint < smallSymbols_.size()) {
        smallSymbols_[codePoint] = symbol;
    } else {
        largeSymbols_.emplace(codePoint, symbol);
    }
    return symbol;
}

void WordSet::decode(std::string_view encoded, std::u32string& out) const {
    auto bytes = reinterpret_cast<const uint8_t*>(encoded.data());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (bytes[i] == kEscape && i + 3 < encoded.size()) {
            out.push_back(
                static_cast<char32_t>((bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3]));
            i += 3;
        } else {
            out.push_back(symbols_[bytes[i]]);
        }
    }
}

std::string_view WordSet::entryAt(uint32_t offset, std::size_t* headerLength) const {
    const uint8_t* entry = arena_.data() + offset;
    std::size_t length = entry[0];
    std::size_t header = 1;
    if (length == 0xFF) {
        length = (std::size_t{entry[1]} << 8) | entry[2];
        header = 3;
    }
    if (headerLength) *headerLength = header;
    return std::string_view(reinterpret_cast<const char*>(entry + header), length);
}

// The symbols of a new entry are written after a one-byte length; a long word moves them two
// bytes on to make room for the longer length.
bool WordSet::finishEntry(uint32_t offset, std::size_t length) {
    // Longer words cannot be typed (a word buffer holds 50 keys); they are not kept.
    if (length == 0 || length > kMaxEncodedLength) return false;
    uint8_t* entry = arena_.data() + offset;
    maxLength_ = std::max(maxLength_, length);
    if (length < 0xFF) {
        entry[0] = static_cast<uint8_t>(length);
        arenaSize_ = offset + 1 + length;
    } else {
        std::memmove(entry + 3, entry + 1, length);
        entry[0] = 0xFF;
        entry[1] = static_cast<uint8_t>(length >> 8);
        entry[2] = static_cast<uint8_t>(length & 0xFF);
        arenaSize_ = offset + 3 + length;
    }
    return true;
}

bool WordSet::appendCodePoints(std::u32string_view codePoints, uint32_t& offset) {
    offset = static_cast<uint32_t>(arenaSize_);
    arena_.grow(arenaSize_ + 3 + 4 * codePoints.size());
    uint8_t* out = arena_.data() + arenaSize_ + 1;
    std::size_t length = 0;
    for (char32_t codePoint : codePoints) {
        uint8_t symbol = symbolOf(codePoint);
        if (symbol == kNoSymbol) symbol = assignSymbol(codePoint);
        if (symbol != kNoSymbol) {
            out[length++] = symbol;
        } else {
            out[length++] = kEscape;
            out[length++] = static_cast<uint8_t>((codePoint >> 16) & 0xFF);
            out[length++] = static_cast<uint8_t>((codePoint >> 8) & 0xFF);
            out[length++] = static_cast<uint8_t>(codePoint & 0xFF);
        }
    }
    return finishEntry(offset, length);
}

std::optional<bool> WordSet::appendFast(std::string_view utf8, uint32_t& offset) {
    offset = static_cast<uint32_t>(arenaSize_);
    // At most one code point per byte, each at most four bytes when escaped.
    arena_.grow(arenaSize_ + 3 + 4 * utf8.size());
    uint8_t* out = arena_.data() + arenaSize_ + 1;
    std::size_t length = 0;
    for (std::size_t position = 0; position < utf8.size();) {
        char32_t typed = nextCodePoint(utf8, position);
        if (typed < typedSymbols_.size() && typedSymbols_[typed] != kNoSymbol) {
            out[length++] = typedSymbols_[typed];
            continue;
        }
        uint32_t value = info(typed);
        if (!(value & kSimple)) return std::nullopt;
        char32_t codePoint = value & kCodePointMask;
        uint8_t symbol = symbolOf(codePoint);
        if (symbol == kNoSymbol) symbol = assignSymbol(codePoint);
        if (symbol != kNoSymbol) {
            if (typed < typedSymbols_.size()) typedSymbols_[typed] = symbol;
            out[length++] = symbol;
        } else {
            out[length++] = kEscape;
            out[length++] = static_cast<uint8_t>((codePoint >> 16) & 0xFF);
            out[length++] = static_cast<uint8_t>((codePoint >> 8) & 0xFF);
            out[length++] = static_cast<uint8_t>(codePoint & 0xFF);
        }
    }
    return finishEntry(offset, length);
}

std::size_t WordSet::findSlot(std::string_view encoded, uint32_t hash, bool& found) const {
    const uint8_t tag = tagOf(hash);
    for (std::size_t slot = homeSlot(hash);; slot = (slot + 1 == slotCount_) ? 0 : slot + 1) {
        const Group& group = groups()[slot >> 2];
        uint8_t slotTag = group.tags[slot & 3];
        if (slotTag == 0) {
            found = false;
            return slot;
        }
        if (slotTag == tag && entryAt(group.offsets[slot & 3]) == encoded) {
            found = true;
            return slot;
        }
    }
}

void WordSet::ensureCapacity(std::size_t words) {
    // At most three quarters full, so probe runs stay short.
    if (words * 4 <= slotCount_ * 3) return;
    std::size_t slots = std::max<std::size_t>(16, slotCount_ * 2);
    while (words * 4 > slots * 3) slots *= 2;
    slots = (slots + 3) / 4 * 4;
    LargeBuffer old = std::move(table_);
    const std::size_t oldSlots = slotCount_;
    table_.reserve(slots / 4 * sizeof(Group));
    slotCount_ = slots;
    const auto* oldGroups = reinterpret_cast<const Group*>(old.data());
    for (std::size_t i = 0; i < oldSlots; ++i) {
        if (oldGroups[i >> 2].tags[i & 3] == 0) continue;
        uint32_t offset = oldGroups[i >> 2].offsets[i & 3];
        std::string_view encoded = entryAt(offset);
        uint32_t hash = hashBytes(encoded);
        bool found = false;
        std::size_t slot = findSlot(encoded, hash, found);
        groups()[slot >> 2].tags[slot & 3] = tagOf(hash);
        groups()[slot >> 2].offsets[slot & 3] = offset;
    }
}

bool WordSet::insert(std::string_view utf8) {
    flush();
    scratchCodePoints_.clear();
    appendNormalized(utf8, scratchCodePoints_);
    const std::size_t arenaBefore = arenaSize_;
    uint32_t offset = 0;
    if (!appendCodePoints(scratchCodePoints_, offset)) return false;
    ensureCapacity(size_ + 1);
    std::string_view encoded = entryAt(offset);
    uint32_t hash = hashBytes(encoded);
    bool found = false;
    std::size_t slot = findSlot(encoded, hash, found);
    if (found) {
        arenaSize_ = arenaBefore;  // the entry just written is dropped again
        return false;
    }
    groups()[slot >> 2].tags[slot & 3] = tagOf(hash);
    groups()[slot >> 2].offsets[slot & 3] = offset;
    ++size_;
    return true;
}

void WordSet::insertDeferred(std::string_view utf8) {
    const std::size_t arenaBefore = arenaSize_;
    uint32_t offset = 0;
    std::optional<bool> appended = appendFast(utf8, offset);
    if (!appended) {
        scratchCodePoints_.clear();
        appendNormalized(utf8, scratchCodePoints_);
        appended = appendCodePoints(scratchCodePoints_, offset);
    }
    if (!*appended) return;
    if (pendingCount_ == 0) pendingStart_ = arenaBefore;
    // Hashed now, while the word is in the cache.
    pendingHashes_.grow((pendingCount_ + 1) * sizeof(uint32_t));
    reinterpret_cast<uint32_t*>(pendingHashes_.data())[pendingCount_++] =
        hashBytes(entryAt(offset));
}

bool WordSet::place(uint32_t offset, uint32_t hash) {
    // The new word itself is read only when a slot's tag matches: during a bulk flush the
    // words come in slot order, not arena order, and reading each would cost a cache miss.
    const uint8_t tag = tagOf(hash);
    for (std::size_t slot = homeSlot(hash);; slot = (slot + 1 == slotCount_) ? 0 : slot + 1) {
        Group& group = groups()[slot >> 2];
        uint8_t slotTag = group.tags[slot & 3];
        if (slotTag == 0) {
            group.tags[slot & 3] = tag;
            group.offsets[slot & 3] = offset;
            ++size_;
            return true;
        }
        if (slotTag == tag) {
            std::size_t header = 0;
            std::string_view encoded = entryAt(offset, &header);
            if (entryAt(group.offsets[slot & 3]) == encoded) {
                arena_.data()[offset + header] = kDead;  // a duplicate: its bytes stay, unlisted
                return false;
            }
        }
    }
}

void WordSet::flush() {
    if (pendingCount_ == 0) return;
    ensureCapacity(size_ + pendingCount_);
    if (pendingCount_ >= kBulkThreshold) {
        flushInSlotOrder();
    } else {
        const auto* hashes = reinterpret_cast<const uint32_t*>(pendingHashes_.data());
        std::size_t index = 0;
        for (std::size_t position = pendingStart_; position < arenaSize_; ++index) {
            std::size_t header = 0;
            std::string_view encoded = entryAt(static_cast<uint32_t>(position), &header);
            place(static_cast<uint32_t>(position), hashes[index]);
            position += header + encoded.size();
        }
    }
    pendingCount_ = 0;
    pendingHashes_.clear();
}

// A counting sort of the deferred words by bucket of home slots, then entering them bucket by
// bucket.
void WordSet::flushInSlotOrder() {
    const auto* hashes = reinterpret_cast<const uint32_t*>(pendingHashes_.data());
    const std::size_t buckets = slotCount_ / kSlotsPerBucket + 1;
    auto bucketOf = [&](uint32_t hash) { return homeSlot(hash) / kSlotsPerBucket; };
    std::vector<uint32_t> starts(buckets + 1, 0);
    for (std::size_t i = 0; i < pendingCount_; ++i) ++starts[bucketOf(hashes[i]) + 1];
    for (std::size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
    LargeBuffer storage;  // zeroed by the system, not written twice
    storage.reserve(pendingCount_ * sizeof(Pending));
    auto* sorted = reinterpret_cast<Pending*>(storage.data());
    std::size_t index = 0;
    for (std::size_t position = pendingStart_; position < arenaSize_; ++index) {
        std::size_t header = 0;
        std::string_view encoded = entryAt(static_cast<uint32_t>(position), &header);
        sorted[starts[bucketOf(hashes[index])]++] =
            Pending{static_cast<uint32_t>(position), hashes[index]};
        position += header + encoded.size();
    }
    pendingHashes_.clear();  // handed back before the table fills up
    for (std::size_t i = 0; i < index; ++i) place(sorted[i].offset, sorted[i].hash);
}

bool WordSet::containsEncoded(std::string_view encoded) const {
    return containsEncoded(encoded, hashBytes(encoded));
}

bool WordSet::containsEncoded(std::string_view encoded, uint32_t hash) const {
    if (size_ == 0 || encoded.empty() || encoded.size() > maxLength_) return false;
    bool found = false;
    findSlot(encoded, hash, found);
    return found;
}

bool WordSet::containsNormalized(std::u32string_view codePoints) const {
    if (size_ == 0 || codePoints.empty()) return false;
    thread_local std::string encoded;
    if (!encodeForLookup(codePoints, encoded)) return false;
    return containsEncoded(encoded);
}

bool WordSet::contains(std::string_view utf8) const {
    if (size_ == 0 || utf8.empty()) return false;
    thread_local std::u32string codePoints;
    codePoints.clear();
    appendNormalized(utf8, codePoints);
    return containsNormalized(codePoints);
}

std::vector<std::string> WordSet::words() const {
    std::vector<std::string> result;
    result.reserve(size_);
    forEachWord([&](std::u32string_view word) { result.push_back(encodeUtf8(word)); });
    return result;
}

}  // namespace tavix
