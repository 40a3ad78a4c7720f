#include "language/NgramTable.h"

namespace tavix {

void NgramTable::reserve(std::size_t count) {
    if (count * 2 > slots_.size()) grow(count * 2);
}

void NgramTable::insert(uint64_t key, double weight) {
    if (key == kEmpty) return;
    if ((size_ + 1) * 2 > slots_.size()) grow((size_ + 1) * 2);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.key == key) {
            slot.weight = weight;
            return;
        }
        if (slot.key == kEmpty) {
            slot = Slot{key, weight};
            ++size_;
            return;
        }
    }
}

void NgramTable::grow(std::size_t minimumSlots) {
    std::size_t capacity = 16;
    while (capacity < minimumSlots) capacity *= 2;
    if (capacity <= slots_.size()) return;
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.key == kEmpty) continue;
        std::size_t i = hashOf(slot.key) & mask;
        while (slots_[i].key != kEmpty) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

}  // namespace tavix
