#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "replace/ReplacementCancellation.h"

namespace tavix {
namespace {

enum class Op { cancel, cancelAndInvalidate, gate, claim };

struct Flags {
    bool cancelled, mutationStarted, contextInvalidated, triggerReposted;
    bool operator==(const Flags&) const = default;
};

Flags flagsOf(const ReplacementCancellation& token) {
    return {token.cancelled(), token.mutationStarted(), token.contextInvalidated(),
            token.triggerReposted()};
}

TEST(ReplacementCancellation, OperationsInSequence) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<bool> answers;  // of the gate and claim operations, in order
        Flags final;
    };
    const std::vector<Case> cases{
        {"fresh token passes the gate", {Op::gate}, {true}, {false, true, false, false}},
        {"cancel before the gate closes it",
         {Op::cancel, Op::gate},
         {false},
         {true, false, false, false}},
        {"cancel after the gate changes nothing for the running mutation",
         {Op::gate, Op::cancel, Op::claim},
         {true, true},
         {true, true, false, true}},
        {"a cancelled but valid context still gets its trigger",
         {Op::cancel, Op::claim},
         {true},
         {true, false, false, true}},
        {"the trigger is claimed once",
         {Op::claim, Op::claim},
         {true, false},
         {false, false, false, true}},
        {"no trigger after invalidation",
         {Op::cancelAndInvalidate, Op::claim, Op::gate},
         {false, false},
         {true, false, true, false}},
        {"invalidation after the gate stops typing but keeps the mutation",
         {Op::gate, Op::cancelAndInvalidate, Op::claim},
         {true, false},
         {true, true, true, false}},
    };
    for (const auto& c : cases) {
        ReplacementCancellation token;
        std::vector<bool> answers;
        for (Op op : c.ops) {
            switch (op) {
                case Op::cancel:
                    token.cancel();
                    break;
                case Op::cancelAndInvalidate:
                    token.cancelAndInvalidate();
                    break;
                case Op::gate:
                    answers.push_back(token.passMutationGate());
                    break;
                case Op::claim:
                    answers.push_back(token.claimTriggerDelivery());
                    break;
            }
        }
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(flagsOf(token), c.final) << c.name;
    }
}

TEST(ReplacementCancellation, ExpectedProcessIsFixedAtCreation) {
    EXPECT_EQ(ReplacementCancellation().expectedPID(), std::nullopt);
    ReplacementCancellation token(4242);
    token.cancelAndInvalidate();
    EXPECT_EQ(token.expectedPID(), 4242);
}

// Runs the actions on their own threads, once per round. Each round starts when every thread
// has arrived; the threads spin rather than sleep so that they start within a few hundred
// nanoseconds of each other, close enough to overlap inside the operations under test.
void race(std::size_t rounds, const std::vector<std::function<void(std::size_t)>>& actions) {
    const std::size_t n = actions.size();
    std::atomic<std::size_t> arrived{0};
    std::vector<std::thread> threads;
    for (const auto& action : actions) {
        threads.emplace_back([&, action] {
            for (std::size_t round = 0; round < rounds; ++round) {
                // Round r starts once all n threads have arrived n * r + n times in total.
                arrived.fetch_add(1);
                while (arrived.load() < n * (round + 1)) std::this_thread::yield();
                action(round);
            }
        });
    }
    for (auto& thread : threads) thread.join();
}

constexpr std::size_t kRounds = 50000;

// The replacer at the gate against the time-out handler, which cancels and then asks whether
// the mutation had started: exactly one of them may go on.
TEST(ReplacementCancellationRace, GateAgainstCancelHasExactlyOneWinner) {
    std::vector<std::unique_ptr<ReplacementCancellation>> tokens(kRounds);
    for (auto& token : tokens) token = std::make_unique<ReplacementCancellation>();
    std::vector<char> gatePassed(kRounds), handlerSawMutation(kRounds);
    race(kRounds, {
                      [&](std::size_t i) { gatePassed[i] = tokens[i]->passMutationGate(); },
                      [&](std::size_t i) {
                          tokens[i]->cancel();
                          handlerSawMutation[i] = tokens[i]->mutationStarted();
                      },
                  });
    for (std::size_t i = 0; i < kRounds; ++i) {
        ASSERT_EQ(gatePassed[i], handlerSawMutation[i]) << "round " << i;
        ASSERT_TRUE(tokens[i]->cancelled());
    }
}

// The time-out handler and the completion handler both want to deliver the trigger while a
// click invalidates the context: at most one delivery, and none once the click has landed
// before any claim.
TEST(ReplacementCancellationRace, TriggerIsDeliveredAtMostOnceAndNeverAfterInvalidation) {
    std::vector<std::unique_ptr<ReplacementCancellation>> tokens(kRounds);
    for (auto& token : tokens) token = std::make_unique<ReplacementCancellation>();
    std::vector<char> timeoutClaimed(kRounds), completionClaimed(kRounds),
        claimedBeforeClick(kRounds);
    race(kRounds,
         {
             [&](std::size_t i) { timeoutClaimed[i] = tokens[i]->claimTriggerDelivery(); },
             [&](std::size_t i) { completionClaimed[i] = tokens[i]->claimTriggerDelivery(); },
             [&](std::size_t i) {
                 tokens[i]->cancelAndInvalidate();
                 claimedBeforeClick[i] = tokens[i]->triggerReposted();
             },
         });
    for (std::size_t i = 0; i < kRounds; ++i) {
        int deliveries = timeoutClaimed[i] + completionClaimed[i];
        ASSERT_EQ(deliveries, claimedBeforeClick[i] ? 1 : 0) << "round " << i;
    }
}

TEST(ReplacementCancellationRace, TwoClaimersExactlyOneWins) {
    std::vector<std::unique_ptr<ReplacementCancellation>> tokens(kRounds);
    for (auto& token : tokens) token = std::make_unique<ReplacementCancellation>();
    std::vector<char> first(kRounds), second(kRounds);
    race(kRounds, {
                      [&](std::size_t i) { first[i] = tokens[i]->claimTriggerDelivery(); },
                      [&](std::size_t i) { second[i] = tokens[i]->claimTriggerDelivery(); },
                  });
    for (std::size_t i = 0; i < kRounds; ++i) ASSERT_EQ(first[i] + second[i], 1) << "round " << i;
}

}  // namespace
}  // namespace tavix
