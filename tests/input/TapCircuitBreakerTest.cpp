// The breaker's trips, pauses, latch and quiet reset, time-out by time-out.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "input/TapCircuitBreaker.h"

namespace tavix {
namespace {

constexpr double kLatched = TapCircuitBreaker::kLatched;

TEST(TapCircuitBreaker, TripsPausesAndLatches) {
    struct Row {
        const char* why;
        std::vector<double> timeouts;
        std::vector<std::optional<double>> pauses;  // what each time-out answers
        bool latched;
        double pausedUntil;
    };
    const Row rows[] = {
        {"the first trip pauses 30 s", {100}, {30}, false, 130},
        {"a second trip within the quiet period latches",
         {100, 200},
         {30, kLatched},
         true,
         kLatched},
        {"600 s of quiet start over at level 0", {100, 700}, {30, 30}, false, 730},
        {"just short of the quiet period still latches",
         {100, 699.9},
         {30, kLatched},
         true,
         kLatched},
        {"a latched breaker stays latched",
         {100, 200, 5000},
         {30, kLatched, kLatched},
         true,
         kLatched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TapCircuitBreaker breaker;
        for (std::size_t i = 0; i < row.timeouts.size(); ++i) {
            EXPECT_EQ(breaker.recordTimeout(row.timeouts[i]), row.pauses[i]) << "time-out " << i;
        }
        EXPECT_EQ(breaker.isLatched, row.latched);
        EXPECT_EQ(breaker.pausedUntil, row.pausedUntil);
    }
}

TEST(TapCircuitBreaker, TimeOutsOutsideTheWindowDoNotCountTowardsATrip) {
    TapCircuitBreaker breaker;
    breaker.tripCount = 2;
    EXPECT_EQ(breaker.recordTimeout(10), std::nullopt);
    EXPECT_EQ(breaker.recordTimeout(80), std::nullopt) << "the first one is 70 s old";
    EXPECT_EQ(breaker.recordTimeout(100), 30) << "two within 60 s trip";
    // A larger latch level reaches the longer steps, the last one repeating.
    breaker.latchAfterTrips = 10;
    std::vector<double> pauses;
    for (double at : {200, 210, 300, 310, 400, 410, 500, 510}) {
        if (auto pause = breaker.recordTimeout(at)) pauses.push_back(*pause);
    }
    EXPECT_EQ(pauses, (std::vector<double>{60, 180, 300, 300}));
}

TEST(TapCircuitBreaker, AResumeClosesIt) {
    TapCircuitBreaker breaker;
    breaker.recordTimeout(100);
    breaker.recordTimeout(110);
    ASSERT_TRUE(breaker.isLatched);
    breaker.reset(120);
    EXPECT_FALSE(breaker.isLatched);
    EXPECT_EQ(breaker.pausedUntil, 0);
    EXPECT_EQ(breaker.backoffLevel, 0);
    EXPECT_EQ(breaker.recordTimeout(130), 30) << "level 0 again, not latched";
}

}  // namespace
}  // namespace tavix
