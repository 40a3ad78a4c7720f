#include "language/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tavix {
namespace {

constexpr std::size_t kMapThreshold = 256 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kPage = 4096;

std::size_t roundUp(std::size_t value, std::size_t unit) {
    return (value + unit - 1) / unit * unit;
}

void adviseHugePages(void* start, std::size_t length) {
#ifdef MADV_HUGEPAGE
    if (length >= kHugePage) madvise(start, length, MADV_HUGEPAGE);
#else
    (void)start;
    (void)length;
#endif
}

}  // namespace

LargeBuffer::~LargeBuffer() {
    clear();
}

void LargeBuffer::clear() {
    if (data_) {
        if (mapped_) {
            munmap(data_, capacity_);
        } else {
            std::free(data_);
        }
    }
    data_ = nullptr;
    capacity_ = 0;
    mapped_ = false;
}

LargeBuffer::LargeBuffer(const LargeBuffer& other) {
    if (other.capacity_ == 0) return;
    reserve(other.capacity_);
    std::memcpy(data_, other.data_, other.capacity_);
}

LargeBuffer& LargeBuffer::operator=(const LargeBuffer& other) {
    if (this != &other) *this = LargeBuffer(other);
    return *this;
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void LargeBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    if (bytes < kMapThreshold) {
        std::size_t capacity = roundUp(bytes, 64);
        auto* grown = static_cast<uint8_t*>(std::realloc(data_, capacity));
        if (!grown) throw std::bad_alloc();
        std::memset(grown + capacity_, 0, capacity - capacity_);
        data_ = grown;
        capacity_ = capacity;
        return;
    }
    std::size_t capacity = roundUp(bytes, bytes >= kHugePage ? kHugePage : kPage);
    void* memory = nullptr;
    if (mapped_) {
        memory = mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    } else {
        memory =
            mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED && data_) std::memcpy(memory, data_, capacity_);
    }
    if (memory == MAP_FAILED) throw std::bad_alloc();
    if (!mapped_) std::free(data_);
    data_ = static_cast<uint8_t*>(memory);
    capacity_ = capacity;
    mapped_ = true;
    adviseHugePages(data_, capacity_);
}

}  // namespace tavix
