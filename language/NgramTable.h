// Letter bigram or trigram weights keyed by packed code points: 21 bits per code point, so a
// lookup hashes one 64-bit integer and never builds a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavix {

class NgramTable {
public:
    static constexpr uint64_t packBigram(char32_t first, char32_t second) {
        return (uint64_t{first & 0x1FFFFF} << 21) | (second & 0x1FFFFF);
    }
    static constexpr uint64_t packTrigram(char32_t first, char32_t second, char32_t third) {
        return (uint64_t{first & 0x1FFFFF} << 42) | (uint64_t{second & 0x1FFFFF} << 21) |
               (third & 0x1FFFFF);
    }

    void reserve(std::size_t count);
    // A key inserted again takes the newer weight.
    void insert(uint64_t key, double weight);

    // The weight, 0 when the n-gram is absent.
    double weight(uint64_t key) const {
        const Slot* slot = findSlot(key);
        return slot ? slot->weight : 0.0;
    }
    std::optional<double> find(uint64_t key) const {
        const Slot* slot = findSlot(key);
        return slot ? std::optional<double>(slot->weight) : std::nullopt;
    }
    double bigram(char32_t first, char32_t second) const {
        return weight(packBigram(first, second));
    }
    double trigram(char32_t first, char32_t second, char32_t third) const {
        return weight(packTrigram(first, second, third));
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    // No packed key uses bit 63.
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    struct Slot {
        uint64_t key = kEmpty;
        double weight = 0;
    };
    static std::size_t hashOf(uint64_t key) {
        key ^= key >> 31;
        key *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(key ^ (key >> 29));
    }
    const Slot* findSlot(uint64_t key) const {
        if (slots_.empty() || key == kEmpty) return nullptr;
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.key == key) return &slot;
            if (slot.key == kEmpty) return nullptr;
        }
    }
    void grow(std::size_t minimumSlots);

    std::vector<Slot> slots_;  // power-of-two size, at most half full
    std::size_t size_ = 0;
};

}  // namespace tavix
