#include "replace/AXSupportMemo.h"

namespace tavix {

bool AXSupportMemo::shouldSkip(const std::optional<std::string>& bundleID, double now) {
    if (!bundleID) return false;
    if (quirks_.isKeystrokeOnly(*bundleID)) return true;
    std::lock_guard guard(lock_);
    auto skip = skipUntil_.find(*bundleID);
    if (skip == skipUntil_.end()) return false;
    if (skip->second > now) return true;
    skipUntil_.erase(skip);
    // One more failure after the pause puts the application back on the skip list.
    consecutiveUnsupported_[*bundleID] = unsupportedThreshold - 1;
    return false;
}

void AXSupportMemo::record(AXTextReplacer::Result result,
                           const std::optional<std::string>& bundleID, double now) {
    if (!bundleID) return;
    using Result = AXTextReplacer::Result;
    std::lock_guard guard(lock_);
    switch (result) {
        case Result::unsupported:
        case Result::staleContext:
        case Result::failed: {
            int& count = consecutiveUnsupported_[*bundleID];
            ++count;
            if (count >= unsupportedThreshold) skipUntil_[*bundleID] = now + retryAfter;
            break;
        }
        case Result::replaced:
        case Result::unverified:
            consecutiveUnsupported_.erase(*bundleID);
            skipUntil_.erase(*bundleID);
            break;
        case Result::contextChanged:
        case Result::cancelled:
            break;
    }
}

int AXSupportMemo::consecutiveUnsupported(const std::string& bundleID) const {
    std::lock_guard guard(lock_);
    auto found = consecutiveUnsupported_.find(bundleID);
    return found == consecutiveUnsupported_.end() ? 0 : found->second;
}

std::optional<double> AXSupportMemo::skipUntil(const std::string& bundleID) const {
    std::lock_guard guard(lock_);
    auto found = skipUntil_.find(bundleID);
    if (found == skipUntil_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tavix
