#include "pipeline/KeystrokeBuffer.h"

namespace tavix {

void KeystrokeBuffer::append(uint16_t keyCode, uint64_t flags) {
    if (buffer_.size() >= kMaxSize) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + (buffer_.size() - kMaxSize + 1));
    }
    buffer_.push_back(KeyEntry::fromEvent(keyCode, flags));
}

void KeystrokeBuffer::append(const std::vector<KeyEntry>& entries) {
    for (const KeyEntry& entry : entries) append(entry);
}

void KeystrokeBuffer::removeLast() {
    if (!buffer_.empty()) buffer_.pop_back();
}

}  // namespace tavix
