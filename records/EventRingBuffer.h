// The last `capacity` events of one kind, safe to append to and read from any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace tavix {

template <typename Event>
class EventRingBuffer {
public:
    explicit EventRingBuffer(std::size_t capacity) : capacity_(capacity) {}

    void append(Event event) {
        std::lock_guard guard(lock_);
        storage_.push_back(std::move(event));
        while (storage_.size() > capacity_) storage_.pop_front();
    }

    // Oldest first.
    std::vector<Event> snapshot() const {
        std::lock_guard guard(lock_);
        return {storage_.begin(), storage_.end()};
    }

    std::size_t capacity() const { return capacity_; }

private:
    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::deque<Event> storage_;
};

}  // namespace tavix
