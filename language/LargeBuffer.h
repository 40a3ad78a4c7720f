// Raw zero-initialised storage for the big arrays of the word sets. Large buffers are mapped
// directly: they start zeroed without being written, grow without copying (mremap) and ask for
// huge pages, which makes filling a million-word dictionary several times cheaper in page
// faults. Small buffers live on the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavix {

class LargeBuffer {
public:
    LargeBuffer() = default;
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer& other);
    LargeBuffer& operator=(const LargeBuffer& other);
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;

    // Makes room for at least `bytes` bytes, keeping the contents; new bytes are zero. Throws
    // std::bad_alloc when the system has no memory left, like operator new.
    void reserve(std::size_t bytes);
    // Grows geometrically so that `bytes` fit.
    void grow(std::size_t bytes) {
        if (bytes > capacity_) reserve(bytes < capacity_ * 2 ? capacity_ * 2 : bytes);
    }
    void clear();

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

private:
    uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

}  // namespace tavix
