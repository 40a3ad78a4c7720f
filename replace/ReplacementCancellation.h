// The token through which a running replacement learns that it should stop. A replacement may
// be abandoned freely until it starts changing text; from the mutation gate on it runs to its
// end unless the user's context itself is gone. The token also makes sure the swallowed trigger
// key is delivered at most once, and never after the context changed.
//
// Shared by the pipeline, the event-tap callbacks and the replacer (any thread). Flags are only
// ever set, never cleared; every operation is one critical section under `lock`.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace tavix {

class ReplacementCancellation {
public:
    // `expectedPID`: the process the word was typed in, when the pipeline knows it.
    explicit ReplacementCancellation(std::optional<std::int32_t> expectedPID = std::nullopt)
        : expectedPID_(expectedPID) {}
    ReplacementCancellation(const ReplacementCancellation&) = delete;
    ReplacementCancellation& operator=(const ReplacementCancellation&) = delete;

    // The replacement should not start changing text (deadline passed, held input overflowed).
    void cancel();
    // The user's context changed (click, focus or application change, reset, forced end):
    // nothing more may be typed, the trigger included.
    void cancelAndInvalidate();

    // The mutation gate, passed once just before the first text change: false when cancelled,
    // otherwise marks the mutation as started. Exactly one of cancel-first and gate-first wins.
    bool passMutationGate();

    // True for exactly one caller, and only while the context is still valid; the winner
    // delivers the trigger key.
    bool claimTriggerDelivery();

    bool cancelled() const;
    bool mutationStarted() const;
    bool contextInvalidated() const;
    bool triggerReposted() const;
    std::optional<std::int32_t> expectedPID() const { return expectedPID_; }

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    bool mutationStarted_ = false;
    bool contextInvalidated_ = false;
    bool triggerReposted_ = false;
    const std::optional<std::int32_t> expectedPID_;
};

}  // namespace tavix
