// The simulated dispatch: virtual time, serial lanes, nested waits and determinism.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/dispatch/Dispatch.h"

namespace tavix {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class SimulatedDispatchTest : public ::testing::Test {
protected:
    // "1.500 label": what happened, at which virtual time.
    void mark(const std::string& label) {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f ", d->clock().now());
        trace.push_back(time + label);
    }
    Block marker(std::string label) {
        return [this, label = std::move(label)] { mark(label); };
    }

    std::unique_ptr<SimulatedDispatch> d = makeSimulatedDispatch(0.0);
    std::vector<std::string> trace;
};

TEST_F(SimulatedDispatchTest, SerialLanesRunInOrderAndNeverOverlap) {
    auto q = d->makeSerialQueue("q", QualityOfService::utility);
    auto r = d->makeSerialQueue("r", QualityOfService::utility);
    q->async([&] {
        mark("q1 start");
        d->clock().sleepFor(1.0);  // q is busy: q2 must wait, r and main may run meanwhile
        mark("q1 end");
    });
    q->async(marker("q2"));
    r->async(marker("r1"));
    auto r2 = r->asyncAfter(0.5, marker("r2"));
    d->mainQueue().async(marker("m1"));
    d->mainRunLoop().perform(marker("m2"));
    r->async(marker("r3"));

    d->runUntilIdle();

    EXPECT_THAT(trace, ElementsAre("0.000 q1 start", "0.000 r1", "0.000 m1", "0.000 m2", "0.000 r3",
                                   "0.500 r2", "1.000 q1 end", "1.000 q2"));
    EXPECT_EQ(d->pendingCount(), 0u);
}

struct TimerCase {
    const char* name;
    double delay;
    double interval;
    double cancelAt;        // the owner drops the token at this time; < 0: never
    int selfCancelAfter;    // the block drops its own token after this many fires; 0: never
    double firstFireSleep;  // the first fire sleeps this long
    double runFor;
    std::vector<double> expectedFires;
    std::size_t pendingAfter;
};

TEST_F(SimulatedDispatchTest, TimersFireAtTheirVirtualTimes) {
    const std::vector<TimerCase> cases = {
        {"one-shot", 0.25, 0, -1, 0, 0, 2, {0.25}, 0},
        {"repeating", 0.5, 1.0, -1, 0, 0, 3.6, {0.5, 1.5, 2.5, 3.5}, 1},
        {"cancelled before the first fire", 1, 0, 0.5, 0, 0, 3, {}, 0},
        {"repeating cancelled by its owner", 1, 1, 2.5, 0, 0, 5, {1, 2}, 0},
        {"repeating that cancels itself", 1, 1, -1, 2, 0, 5, {1, 2}, 0},
        {"fires missed while a fire sleeps are skipped", 1, 1, -1, 0, 2.5, 6.2, {1, 4, 5, 6}, 1},
        {"negative delay fires now", -5, 0, -1, 0, 0, 1, {0}, 0},
        {"tiny interval is clamped", 0, 1e-9, 0.00035, 0, 0, 1, {0, 0.0001, 0.0002, 0.0003}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dispatch = makeSimulatedDispatch(0.0);
        std::vector<double> fires;
        SourceToken token;
        token = dispatch->mainRunLoop().addTimer(c.delay, c.interval, [&] {
            fires.push_back(dispatch->clock().now());
            if (fires.size() == 1 && c.firstFireSleep > 0) {
                dispatch->clock().sleepFor(c.firstFireSleep);
            }
            if (static_cast<int>(fires.size()) == c.selfCancelAfter) token.reset();
        });
        SourceToken canceller;
        if (c.cancelAt >= 0) {
            canceller = dispatch->mainQueue().asyncAfter(c.cancelAt, [&] { token.reset(); });
        }
        dispatch->advance(c.runFor);

        ASSERT_EQ(fires.size(), c.expectedFires.size());
        for (std::size_t i = 0; i < fires.size(); ++i) {
            EXPECT_NEAR(fires[i], c.expectedFires[i], 1e-9) << "fire " << i;
        }
        EXPECT_DOUBLE_EQ(dispatch->clock().now(), c.runFor);
        EXPECT_EQ(dispatch->pendingCount(), c.pendingAfter);
        if (token) {
            EXPECT_EQ(token->isCancelled(), c.interval <= 0 && !fires.empty());
        }
    }
}

TEST_F(SimulatedDispatchTest, SleepRunsOtherLanesButNotTheBusyOne) {
    auto a = d->makeSerialQueue("a", QualityOfService::utility);
    auto b = d->makeSerialQueue("b", QualityOfService::utility);
    auto tick = d->mainRunLoop().addTimer(0.4, 0.4, marker("main tick"));
    SourceToken aTimer;
    a->async([&] {
        mark("a sleeps until 1");
        aTimer = a->asyncAfter(0.2, marker("a timer"));  // a's own lane: waits for the sleep
        d->clock().sleepFor(1.0);
        mark("a wakes");
    });
    auto bStart = b->asyncAfter(0.5, [&] {
        mark("b sleeps until 1.5");
        d->clock().sleepFor(1.0);  // nested in a's sleep and past its end: a resumes late
        mark("b wakes");
    });

    d->advance(2.0);

    EXPECT_THAT(trace,
                ElementsAre("0.000 a sleeps until 1", "0.400 main tick", "0.500 b sleeps until 1.5",
                            "0.800 main tick", "1.200 main tick", "1.500 b wakes", "1.500 a wakes",
                            "1.500 a timer", "1.600 main tick", "2.000 main tick"));
}

TEST_F(SimulatedDispatchTest, GlobalQueueBlocksMayNestWhileOneSleeps) {
    auto& global = d->globalQueue(QualityOfService::userInteractive);
    global.async([&] {
        mark("g1 sleeps until 0.3");
        d->clock().sleepFor(0.3);
        mark("g1 wakes");
    });
    global.asyncAfter(0.1, marker("g2"))->cancel();
    auto g3 = global.asyncAfter(0.1, marker("g3"));

    d->advance(1.0);

    EXPECT_THAT(trace, ElementsAre("0.000 g1 sleeps until 0.3", "0.100 g3", "0.300 g1 wakes"));
}

struct SemaphoreCase {
    const char* name;
    int initialValue;
    double signalAt;  // < 0: nobody signals
    bool signalFromWaitingQueue;
    double timeout;
    bool expectedResult;
    double expectedTime;
};

TEST_F(SimulatedDispatchTest, SemaphoreWaitEndsOnSignalOrDeadline) {
    const std::vector<SemaphoreCase> cases = {
        {"signalled before the deadline", 0, 0.3, false, 1.0, true, 0.3},
        {"the deadline comes first", 0, 2.0, false, 1.0, false, 1.0},
        {"nobody signals", 0, -1, false, 1.0, false, 1.0},
        {"signalled before the wait", 1, -1, false, 1.0, true, 0.0},
        {"no time limit", 0, 5.0, false, -1, true, 5.0},
        {"a zero time-out still lets blocks due now run", 0, 0.0, false, 0.0, true, 0.0},
        {"a signal queued behind the waiting block cannot arrive", 0, 0.3, true, 1.0, false, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dispatch = makeSimulatedDispatch(0.0);
        auto waiter = dispatch->makeSerialQueue("waiter", QualityOfService::userInteractive);
        auto signaller = dispatch->makeSerialQueue("signaller", QualityOfService::utility);
        auto semaphore = dispatch->makeSemaphore(c.initialValue);
        std::optional<bool> result;
        double returnedAt = -1;
        waiter->async([&] {
            result = semaphore->wait(c.timeout);
            returnedAt = dispatch->clock().now();
        });
        SourceToken signal;
        if (c.signalAt >= 0) {
            signal = (c.signalFromWaitingQueue ? waiter : signaller)->asyncAfter(c.signalAt, [&] {
                semaphore->signal();
            });
        }
        dispatch->advance(0);

        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expectedResult);
        EXPECT_DOUBLE_EQ(returnedAt, c.expectedTime);
    }
}

struct StuckCase {
    const char* name;
    std::function<void(SimulatedDispatch&, std::vector<std::shared_ptr<void>>&)> setUp;
    const char* message;
};

// Each of these would hang (or silently break serial order) on real threads; the simulation
// stops with a message instead.
TEST(SimulatedDispatchDeathTest, ImpossibleWaitsAbortWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<StuckCase> cases = {
        {"wait forever with nothing left to run",
         [](SimulatedDispatch& d, auto& keep) {
             auto q = d.makeSerialQueue("q", QualityOfService::utility);
             std::shared_ptr<Semaphore> s = d.makeSemaphore(0);
             q->async([s] { s->wait(-1); });
             keep = {q, s};
         },
         "can never return: no block is left"},
        {"wait forever for a signal queued behind the waiter",
         [](SimulatedDispatch& d, auto& keep) {
             auto q = d.makeSerialQueue("q", QualityOfService::utility);
             std::shared_ptr<Semaphore> s = d.makeSemaphore(0);
             q->async([q = q.get(), s] {
                 q->async([s] { s->signal(); });
                 s->wait(-1);
             });
             keep = {q, s};
         },
         "can never return: no block is left"},
        {"wait forever while only a timer keeps ticking",
         [](SimulatedDispatch& d, auto& keep) {
             std::shared_ptr<SourceHandle> tick = d.mainRunLoop().addTimer(1, 1, [] {});
             std::shared_ptr<Semaphore> s = d.makeSemaphore(0);
             auto q = d.makeSerialQueue("q", QualityOfService::utility);
             q->async([s] { s->wait(-1); });
             keep = {q, s, tick};
         },
         "within a day of virtual time"},
        {"sync onto the running queue",
         [](SimulatedDispatch& d, auto& keep) {
             auto q = d.makeSerialQueue("q", QualityOfService::utility);
             q->async([q = q.get()] { q->sync([] {}); });
             keep = {q};
         },
         "sync onto queue q from a block of that queue would deadlock"},
        {"sync onto a queue suspended in a wait",
         [](SimulatedDispatch& d, auto& keep) {
             auto q = d.makeSerialQueue("q", QualityOfService::utility);
             auto r = d.makeSerialQueue("r", QualityOfService::utility);
             Clock* clock = &d.clock();
             q->async([clock] { clock->sleepFor(1); });
             r->async([q = q.get()] { q->sync([] {}); });
             keep = {q, r};
         },
         "suspended in a wait further down the stack \\(q > r\\)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                auto d = makeSimulatedDispatch(0.0);
                std::vector<std::shared_ptr<void>> keep;
                c.setUp(*d, keep);
                d->advance(10);
            },
            c.message);
    }
}

TEST_F(SimulatedDispatchTest, TheInnermostRunningLaneIsCurrent) {
    auto q = d->makeSerialQueue("q", QualityOfService::utility);
    auto& global = d->globalQueue(QualityOfService::background);
    std::shared_ptr<RunLoop> thread;
    auto observe = [&](const std::string& where) {
        mark(where + ": main=" + std::to_string(d->isMainThread()) +
             std::to_string(d->mainQueue().isCurrent()) +
             std::to_string(d->mainRunLoop().isCurrent()) + " q=" + std::to_string(q->isCurrent()) +
             " thread=" + std::to_string(thread && thread->isCurrent()) +
             " global=" + std::to_string(global.isCurrent()));
    };
    thread = d->startThread("t", QualityOfService::userInteractive, [&] { observe("onStart"); });
    q->async([&] {
        observe("q");
        d->clock().sleepFor(1);
        observe("q after sleep");
    });
    global.async([&] { observe("global"); });
    thread->perform([&] { observe("thread"); });
    auto mainLater = d->mainQueue().asyncAfter(0.5, [&] { observe("main"); });
    observe("test");

    d->advance(2);

    EXPECT_THAT(trace, ElementsAre("0.000 test: main=111 q=0 thread=0 global=0",
                                   "0.000 onStart: main=000 q=0 thread=1 global=0",
                                   "0.000 q: main=000 q=1 thread=0 global=0",
                                   "0.000 global: main=000 q=0 thread=0 global=1",
                                   "0.000 thread: main=000 q=0 thread=1 global=0",
                                   "0.500 main: main=111 q=0 thread=0 global=0",
                                   "1.000 q after sleep: main=000 q=1 thread=0 global=0"));
}

TEST_F(SimulatedDispatchTest, SyncRunsTheQueuedBlocksFirstThenTheBlockInline) {
    auto q = d->makeSerialQueue("q", QualityOfService::utility);
    d->mainQueue().async([&] {
        mark("main before sync");
        q->sync(
            [&] { mark(std::string("sync block, q current=") + (q->isCurrent() ? "1" : "0")); });
        mark("main after sync");
    });
    q->async([&] {
        mark("q1");
        q->async(marker("q3, queued after the sync"));
    });
    auto later = q->asyncAfter(1, marker("q later"));
    d->runUntilIdle();
    // From the test itself (the main lane, idle): main's queued blocks go first.
    d->mainQueue().async(marker("m1"));
    d->mainQueue().sync(marker("test sync"));

    EXPECT_THAT(trace,
                ElementsAre("0.000 main before sync", "0.000 q1", "0.000 sync block, q current=1",
                            "0.000 main after sync", "0.000 q3, queued after the sync", "0.000 m1",
                            "0.000 test sync"));
    EXPECT_EQ(d->pendingCount(), 1u);
}

TEST_F(SimulatedDispatchTest, StoppedThreadLoopHoldsItsBlocksUntilRunAgain) {
    auto thread = d->startThread("t", QualityOfService::userInteractive, marker("onStart"));
    d->runUntilIdle();
    thread->stop();
    thread->perform(marker("late perform"));
    auto timer = thread->addTimer(0.1, 0, marker("late timer"));
    auto fd = thread->addFdSource(0, marker("never"));
    d->advance(1);
    EXPECT_EQ(d->pendingCount(), 2u);
    d->joinThread(*thread);

    thread->run();
    d->runUntilIdle();

    EXPECT_THAT(trace, ElementsAre("0.000 onStart", "1.000 late perform", "1.000 late timer"));
    EXPECT_FALSE(fd->isCancelled());
    fd.reset();
}

TEST_F(SimulatedDispatchTest, DestroyedQueueRunsQueuedBlocksAndDropsDelayedOnes) {
    auto q = d->makeSerialQueue("q", QualityOfService::utility);
    q->async(marker("queued"));
    auto delayed = q->asyncAfter(0.5, marker("delayed"));
    q.reset();
    d->advance(1);
    EXPECT_THAT(trace, ElementsAre("0.000 queued"));
    EXPECT_EQ(d->pendingCount(), 0u);

    // A pending block that holds its own queue is freed with the dispatch.
    std::weak_ptr<DispatchQueue> weakQueue;
    {
        auto other = makeSimulatedDispatch(0.0);
        auto selfHeld = other->makeSerialQueue("self-held", QualityOfService::utility);
        selfHeld->async([selfHeld] {});
        weakQueue = selfHeld;
    }
    EXPECT_TRUE(weakQueue.expired());
}

TEST_F(SimulatedDispatchTest, UnixTimeIsAFixedDatePlusVirtualTime) {
    auto dispatch = makeSimulatedDispatch(100.0);
    EXPECT_DOUBLE_EQ(dispatch->clock().now(), 100.0);
    EXPECT_DOUBLE_EQ(dispatch->clock().unixTime(), 1767225600.0);  // 2026-01-01T00:00:00Z
    dispatch->advance(5.5);
    EXPECT_DOUBLE_EQ(dispatch->clock().now(), 105.5);
    EXPECT_DOUBLE_EQ(dispatch->clock().unixTime(), 1767225605.5);
}

// Key presses reach a tap thread; every fifth starts a replacement on a global queue that
// sleeps, hops to the main thread and waits for it; queues and timers tick meanwhile.
std::vector<std::string> runKeyboardScenario() {
    auto d = makeSimulatedDispatch(10.0);
    std::vector<std::string> trace;
    auto mark = [&](const std::string& label) {
        char time[32];
        std::snprintf(time, sizeof time, "%.4f ", d->clock().now());
        trace.push_back(time + label);
    };
    auto loader = d->makeSerialQueue("com.tavix.profile-loader", QualityOfService::utility);
    auto incidents = d->makeSerialQueue("com.tavix.incidents", QualityOfService::background);
    auto tap = d->startThread("com.tavix.event-tap", QualityOfService::userInteractive,
                              [&] { mark("tap ready"); });
    auto& worker = d->globalQueue(QualityOfService::userInteractive);
    auto switched = d->makeSemaphore(0);
    auto health = d->mainRunLoop().addTimer(0, 0.25, [&] { mark("health"); });
    std::vector<SourceToken> keys;
    for (int i = 0; i < 20; ++i) {
        keys.push_back(d->mainQueue().asyncAfter(i * 0.05, [&, i] {
            tap->perform([&, i] {
                mark("key " + std::to_string(i));
                if (i % 5 != 4) return;
                worker.async([&, i] {
                    mark("replace " + std::to_string(i));
                    d->clock().sleepFor(0.012);
                    d->mainQueue().async([&] {
                        mark("switch layout");
                        switched->signal();
                    });
                    mark(switched->wait(0.3) ? "switched" : "stall");
                    d->clock().sleepFor(0.03);
                    tap->perform([&, i] { mark("replaced " + std::to_string(i)); });
                    incidents->async([&] { mark("incident"); });
                });
            });
        }));
    }
    loader->async([&] {
        mark("load profiles");
        d->clock().sleepFor(0.3);
        incidents->async([&] { mark("profiles loaded"); });
    });
    d->advance(2.0);
    return trace;
}

TEST(SimulatedDispatchScenarioTest, SameInputGivesTheSameTrace) {
    const auto first = runKeyboardScenario();
    const auto second = runKeyboardScenario();
    EXPECT_EQ(first, second);
    // The scenario really ran: every key, every replacement, no stall.
    for (int i = 0; i < 20; ++i) {
        EXPECT_THAT(first, ::testing::Contains(::testing::EndsWith(" key " + std::to_string(i))));
    }
    EXPECT_THAT(first, ::testing::Contains(::testing::EndsWith(" replaced 19")));
    EXPECT_THAT(first, ::testing::Not(::testing::Contains(::testing::EndsWith(" stall"))));
}

}  // namespace
}  // namespace tavix
