// The real dispatch: blocks run on the right threads, loops wake, timers and descriptor
// sources fire, and everything shuts down. Waits use generous limits, never timing asserts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/dispatch/Dispatch.h"

namespace tavix {
namespace {

constexpr double kPatience = 10.0;  // seconds; only ever reached when something is broken

std::string currentThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Waits until every block queued on the loop so far has run.
void drain(Dispatch& d, RunLoop& loop) {
    auto done = d.makeSemaphore(0);
    loop.perform([&] { done->signal(); });
    ASSERT_TRUE(done->wait(kPatience));
}

struct Observation {
    std::string thread;
    bool mainThread = false;
    bool ownQueueCurrent = false;
    bool otherQueueCurrent = false;
};

TEST(RealDispatchTest, BlocksRunOnTheirOwnThreads) {
    auto d = makeRealDispatch();
    EXPECT_TRUE(d->isMainThread());
    EXPECT_TRUE(d->mainQueue().isCurrent());
    auto profiles = d->makeSerialQueue("com.tavix.profile-loader", QualityOfService::utility);
    auto& interactive = d->globalQueue(QualityOfService::userInteractive);
    auto& background = d->globalQueue(QualityOfService::background);

    Observation onQueue, onGlobal, onStart, onTapThread, onMain;
    profiles->sync([&] {
        onQueue = {currentThreadName(), d->isMainThread(), profiles->isCurrent(),
                   d->mainQueue().isCurrent()};
    });
    auto globalDone = d->makeSemaphore(0);
    interactive.async([&] {
        onGlobal = {currentThreadName(), d->isMainThread(), interactive.isCurrent(),
                    background.isCurrent()};
        globalDone->signal();
    });
    ASSERT_TRUE(globalDone->wait(kPatience));

    std::shared_ptr<RunLoop> tap;
    auto started = d->makeSemaphore(0);
    tap = d->startThread("com.tavix.event-tap", QualityOfService::userInteractive, [&] {
        onStart = {currentThreadName(), d->isMainThread(), false, profiles->isCurrent()};
        started->signal();
    });
    ASSERT_TRUE(started->wait(kPatience));
    tap->perform([&] {
        onTapThread = {currentThreadName(), d->isMainThread(), tap->isCurrent(),
                       d->mainRunLoop().isCurrent()};
    });
    drain(*d, *tap);
    EXPECT_FALSE(tap->isCurrent());

    d->mainQueue().async([&] {
        onMain = {currentThreadName(), d->isMainThread(), d->mainQueue().isCurrent(),
                  tap->isCurrent()};
        d->mainRunLoop().stop();
    });
    d->mainRunLoop().run();
    tap->stop();
    d->joinThread(*tap);

    EXPECT_EQ(onQueue.thread, "com.tavix.profi");  // Linux keeps 15 characters
    EXPECT_FALSE(onQueue.mainThread);
    EXPECT_TRUE(onQueue.ownQueueCurrent);
    EXPECT_FALSE(onQueue.otherQueueCurrent);

    EXPECT_EQ(onGlobal.thread, "gq-interactive");
    EXPECT_FALSE(onGlobal.mainThread);
    EXPECT_TRUE(onGlobal.ownQueueCurrent);
    EXPECT_FALSE(onGlobal.otherQueueCurrent);

    EXPECT_EQ(onStart.thread, "com.tavix.event");
    EXPECT_FALSE(onStart.mainThread);
    EXPECT_FALSE(onStart.otherQueueCurrent);

    EXPECT_EQ(onTapThread.thread, "com.tavix.event");
    EXPECT_FALSE(onTapThread.mainThread);
    EXPECT_TRUE(onTapThread.ownQueueCurrent);
    EXPECT_FALSE(onTapThread.otherQueueCurrent);

    EXPECT_EQ(onMain.thread, currentThreadName());
    EXPECT_TRUE(onMain.mainThread);
    EXPECT_TRUE(onMain.ownQueueCurrent);
    EXPECT_FALSE(onMain.otherQueueCurrent);
}

TEST(RealDispatchTest, TheThreadThatRunsTheMainLoopBecomesTheMainThread) {
    auto d = makeRealDispatch();
    std::thread runner([&] { d->mainRunLoop().run(); });
    auto ran = d->makeSemaphore(0);
    std::atomic<bool> mainInBlock{false};
    d->mainQueue().async([&] {
        mainInBlock = d->isMainThread() && d->mainQueue().isCurrent();
        ran->signal();
    });
    ASSERT_TRUE(ran->wait(kPatience));
    EXPECT_TRUE(mainInBlock);
    EXPECT_FALSE(d->isMainThread());
    d->mainRunLoop().stop();
    runner.join();
}

TEST(RealDispatchTest, SerialQueueRunsBlocksOneAtATimeInOrder) {
    auto d = makeRealDispatch();
    auto q = d->makeSerialQueue("com.tavix.incidents", QualityOfService::background);
    constexpr int kPerProducer = 500;
    std::vector<std::pair<int, int>> order;  // touched only by q's blocks
    std::atomic<int> inFlight{0};
    std::atomic<int> overlaps{0};
    auto produce = [&](int producer) {
        for (int i = 0; i < kPerProducer; ++i) {
            q->async([&, producer, i] {
                if (inFlight.fetch_add(1) != 0) ++overlaps;
                order.emplace_back(producer, i);
                inFlight.fetch_sub(1);
            });
        }
    };
    std::thread first(produce, 0);
    std::thread second(produce, 1);
    first.join();
    second.join();
    q->sync([] {});

    EXPECT_EQ(overlaps, 0);
    ASSERT_EQ(order.size(), 2u * kPerProducer);
    std::vector<int> next(2, 0);
    for (const auto& [producer, i] : order) {
        EXPECT_EQ(i, next[producer]) << "producer " << producer;
        next[producer] = i + 1;
    }
}

TEST(RealDispatchTest, PerformWakesALoopBlockedWithNothingToDo) {
    auto d = makeRealDispatch();
    auto loop = d->startThread("idle", QualityOfService::utility);
    drain(*d, *loop);
    d->clock().sleepFor(0.05);  // let it go back to waiting; the test holds either way
    auto woke = d->makeSemaphore(0);
    loop->perform([&] { woke->signal(); });
    EXPECT_TRUE(woke->wait(kPatience));
    loop->stop();
    d->joinThread(*loop);
}

TEST(RealDispatchTest, TimersFireUntilTheirTokenIsDestroyed) {
    auto d = makeRealDispatch();
    auto loop = d->startThread("timers", QualityOfService::utility);
    std::atomic<int> repeats{0};
    std::atomic<int> oneShots{0};
    auto thirdFire = d->makeSemaphore(0);
    auto oneShotFired = d->makeSemaphore(0);
    auto repeating = loop->addTimer(0.001, 0.001, [&] {
        if (++repeats == 3) thirdFire->signal();
    });
    auto oneShot = loop->addTimer(0.001, 0, [&] {
        ++oneShots;
        oneShotFired->signal();
    });
    // Added and dropped on the loop's own thread, so it cannot fire in between, however late
    // this thread runs on a loaded machine.
    auto cancelledSet = d->makeSemaphore(0);
    loop->perform([&] {
        auto cancelled = loop->addTimer(0.001, 0, [&] { ++oneShots; });
        cancelled.reset();
        cancelledSet->signal();
    });
    ASSERT_TRUE(cancelledSet->wait(kPatience));

    ASSERT_TRUE(thirdFire->wait(kPatience));
    ASSERT_TRUE(oneShotFired->wait(kPatience));
    EXPECT_FALSE(repeating->isCancelled());
    repeating.reset();
    drain(*d, *loop);
    const int repeatsAtCancel = repeats;
    d->clock().sleepFor(0.05);
    drain(*d, *loop);

    EXPECT_EQ(repeats, repeatsAtCancel);
    EXPECT_EQ(oneShots, 1);
    EXPECT_TRUE(oneShot->isCancelled());  // a one-shot that fired cannot fire again
    loop->stop();
    d->joinThread(*loop);
}

TEST(RealDispatchTest, QueuesRunDelayedBlocksUnlessCancelled) {
    auto d = makeRealDispatch();
    auto q = d->makeSerialQueue("delays", QualityOfService::utility);
    std::vector<DispatchQueue*> queues = {q.get(),
                                          &d->globalQueue(QualityOfService::userInitiated)};
    for (auto* queue : queues) {
        SCOPED_TRACE(queue->label());
        std::atomic<int> cancelledRuns{0};
        auto fired = d->makeSemaphore(0);
        auto kept = queue->asyncAfter(0.01, [&] { fired->signal(); });
        auto dropped = queue->asyncAfter(0.01, [&] { ++cancelledRuns; });
        dropped->cancel();
        EXPECT_TRUE(dropped->isCancelled());
        ASSERT_TRUE(fired->wait(kPatience));
        auto after = d->makeSemaphore(0);
        auto barrier = queue->asyncAfter(0.02, [&] { after->signal(); });
        ASSERT_TRUE(after->wait(kPatience));
        EXPECT_EQ(cancelledRuns, 0);
    }
}

TEST(RealDispatchTest, FdSourceFiresOnWritesAndRetiresOnHangUp) {
    auto d = makeRealDispatch();
    auto loop = d->startThread("reader", QualityOfService::utility);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::mutex mutex;
    std::string received;
    int calls = 0;
    bool sawEnd = false;
    auto readable = d->makeSemaphore(0);
    auto source = loop->addFdSource(fds[0], [&] {
        char buffer[64];
        const auto n = read(fds[0], buffer, sizeof buffer);
        std::lock_guard lock(mutex);
        ++calls;
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        if (n == 0) sawEnd = true;
        readable->signal();
    });

    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    ASSERT_TRUE(readable->wait(kPatience));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(received, "abc");
    }
    EXPECT_FALSE(source->isCancelled());

    close(fds[1]);  // hang-up: one last call sees the end, then the source stops polling
    while (true) {
        ASSERT_TRUE(readable->wait(kPatience));
        std::lock_guard lock(mutex);
        if (sawEnd) break;
    }
    drain(*d, *loop);
    int callsAtEnd = 0;
    {
        std::lock_guard lock(mutex);
        callsAtEnd = calls;
    }
    d->clock().sleepFor(0.05);
    drain(*d, *loop);
    EXPECT_TRUE(source->isCancelled());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(calls, callsAtEnd);  // no spinning on a hung-up descriptor
    }
    loop->stop();
    d->joinThread(*loop);
    close(fds[0]);
}

TEST(RealDispatchTest, CancelledFdSourceStaysQuiet) {
    auto d = makeRealDispatch();
    auto loop = d->startThread("reader", QualityOfService::utility);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::atomic<int> calls{0};
    auto source = loop->addFdSource(fds[0], [&] { ++calls; });
    source.reset();
    drain(*d, *loop);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    d->clock().sleepFor(0.05);
    drain(*d, *loop);
    EXPECT_EQ(calls, 0);
    loop->stop();
    d->joinThread(*loop);
    close(fds[0]);
    close(fds[1]);
}

TEST(RealDispatchTest, GlobalQueueRunsBlocksConcurrently) {
    auto d = makeRealDispatch();
    auto& queue = d->globalQueue(QualityOfService::userInteractive);
    auto partnerRan = d->makeSemaphore(0);
    auto finished = d->makeSemaphore(0);
    std::atomic<bool> waited{false};
    // The first block waits for the second: a serial queue would time out.
    queue.async([&] {
        waited = partnerRan->wait(kPatience);
        finished->signal();
    });
    queue.async([&] { partnerRan->signal(); });
    ASSERT_TRUE(finished->wait(2 * kPatience));
    EXPECT_TRUE(waited);

    bool inlineCurrent = false;
    queue.sync([&] { inlineCurrent = queue.isCurrent(); });
    EXPECT_TRUE(inlineCurrent);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(RealDispatchTest, SemaphoreWaitsUntilSignalledOrTimedOut) {
    auto d = makeRealDispatch();
    auto semaphore = d->makeSemaphore(0);
    EXPECT_FALSE(semaphore->wait(0.02));
    semaphore->signal();
    semaphore->signal();
    EXPECT_TRUE(semaphore->wait(0));
    EXPECT_TRUE(semaphore->wait(0));
    EXPECT_FALSE(semaphore->wait(0));

    std::thread signaller([&] {
        d->clock().sleepFor(0.02);
        semaphore->signal();
    });
    EXPECT_TRUE(semaphore->wait(-1));
    signaller.join();
}

TEST(RealDispatchTest, ClockCountsUnixSecondsAndSleeps) {
    auto d = makeRealDispatch();
    auto& clock = d->clock();
    EXPECT_NEAR(clock.now(), clock.unixTime(), 5.0);
    const double before = clock.now();
    clock.sleepFor(0.02);
    EXPECT_GE(clock.now() - before, 0.02);
    clock.sleepFor(-1);  // returns at once
}

TEST(RealDispatchTest, ShutsDownWithWorkStillPending) {
    std::atomic<int> queuedRuns{0};
    std::atomic<int> delayedRuns{0};
    {
        auto d = makeRealDispatch();
        auto q = d->makeSerialQueue("pending", QualityOfService::utility);
        for (int i = 0; i < 100; ++i) {
            q->async([&] {
                d->clock().sleepFor(0.0001);
                ++queuedRuns;
            });
        }
        auto delayed = q->asyncAfter(3600, [&] { ++delayedRuns; });
        q.reset();  // runs the 100 queued blocks, drops the delayed one
        EXPECT_EQ(queuedRuns, 100);

        // Left running for the destructor: a thread with a timer, a never-run thread, busy
        // and waiting global blocks, timers an hour away.
        auto ticking = d->startThread("ticking", QualityOfService::utility);
        auto tick = std::shared_ptr<SourceHandle>(ticking->addTimer(0, 0.001, [] {}));
        auto stoppedEarly = d->startThread("stopped-early", QualityOfService::utility);
        stoppedEarly->stop();
        d->joinThread(*stoppedEarly);
        auto& global = d->globalQueue(QualityOfService::utility);
        for (int i = 0; i < 3; ++i) global.async([&] { d->clock().sleepFor(0.01); });
        auto hourAway = global.asyncAfter(3600, [&] { ++delayedRuns; });
        auto mainHourAway = d->mainQueue().asyncAfter(3600, [&] { ++delayedRuns; });
    }
    EXPECT_EQ(delayedRuns, 0);
}

TEST(RealDispatchDeathTest, SyncOntoItsOwnQueueAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto d = makeRealDispatch();
            auto q = d->makeSerialQueue("q", QualityOfService::utility);
            q->sync([&] { q->sync([] {}); });
        },
        "sync onto queue q from a block of that queue would deadlock");
}

}  // namespace
}  // namespace tavix
