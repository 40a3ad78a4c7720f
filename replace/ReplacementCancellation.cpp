#include "replace/ReplacementCancellation.h"

namespace tavix {

void ReplacementCancellation::cancel() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
}

void ReplacementCancellation::cancelAndInvalidate() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
    contextInvalidated_ = true;
}

bool ReplacementCancellation::passMutationGate() {
    std::lock_guard guard(lock_);
    if (cancelled_) return false;
    mutationStarted_ = true;
    return true;
}

bool ReplacementCancellation::claimTriggerDelivery() {
    // The validity check and the claim are one critical section: with two, an invalidation
    // between them would let the trigger through after the context changed.
    std::lock_guard guard(lock_);
    if (contextInvalidated_ || triggerReposted_) return false;
    triggerReposted_ = true;
    return true;
}

bool ReplacementCancellation::cancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

bool ReplacementCancellation::mutationStarted() const {
    std::lock_guard guard(lock_);
    return mutationStarted_;
}

bool ReplacementCancellation::contextInvalidated() const {
    std::lock_guard guard(lock_);
    return contextInvalidated_;
}

bool ReplacementCancellation::triggerReposted() const {
    std::lock_guard guard(lock_);
    return triggerReposted_;
}

}  // namespace tavix
