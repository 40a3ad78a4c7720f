// Qt's event loop behind the dispatch layer's run loop: the main queue, timers and descriptor
// sources of a real dispatch whose main loop is Qt's.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/dispatch/Dispatch.h"
#include "tests/ui/QtTestSupport.h"
#include "ui/qt/QtRunLoop.h"

namespace tavix {
namespace {

TEST(QtRunLoopTest, BlocksFromAnyThreadRunInOrderOnTheMainThread) {
    uitest::application();
    auto loop = QtRunLoop::create();
    std::unique_ptr<Dispatch> dispatch = makeRealDispatch(loop);
    EXPECT_TRUE(dispatch->isMainThread());
    std::vector<int> order;
    std::atomic<bool> offMainRanOnMain{true};
    dispatch->mainQueue().async([&] { order.push_back(1); });
    std::thread other([&] {
        dispatch->mainQueue().async([&] {
            offMainRanOnMain = dispatch->isMainThread();
            order.push_back(2);
        });
    });
    other.join();
    dispatch->mainQueue().async([&] {
        order.push_back(3);
        loop->stop();
    });
    loop->run();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(offMainRanOnMain);
}

TEST(QtRunLoopTest, TimersFireRepeatAndStopWhenCancelled) {
    uitest::application();
    auto loop = QtRunLoop::create();
    std::unique_ptr<Dispatch> dispatch = makeRealDispatch(loop);
    int once = 0;
    int repeated = 0;
    int cancelled = 0;
    SourceToken oneShot = dispatch->mainQueue().asyncAfter(0.02, [&] { ++once; });
    SourceToken repeating = loop->addTimer(0.01, 0.01, [&] { ++repeated; });
    SourceToken never = dispatch->mainQueue().asyncAfter(0.05, [&] { ++cancelled; });
    never.reset();
    SourceToken end = dispatch->mainQueue().asyncAfter(0.2, [&] { loop->stop(); });
    loop->run();
    repeating.reset();
    EXPECT_EQ(once, 1);
    EXPECT_GE(repeated, 3);
    EXPECT_EQ(cancelled, 0);
}

TEST(QtRunLoopTest, ADescriptorSourceRunsWhenReadable) {
    uitest::application();
    auto loop = QtRunLoop::create();
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    int reads = 0;
    SourceToken source = loop->addFdSource(fd, [&] {
        uint64_t value = 0;
        while (read(fd, &value, sizeof(value)) == sizeof(value)) ++reads;
        loop->stop();
    });
    std::thread writer([fd] {
        const uint64_t one = 1;
        (void)!write(fd, &one, sizeof(one));
    });
    loop->run();
    writer.join();
    source.reset();
    close(fd);
    EXPECT_EQ(reads, 1);
}

TEST(QtRunLoopTest, AStopBeforeRunEndsTheNextRunAtOnce) {
    uitest::application();
    auto loop = QtRunLoop::create();
    loop->stop();
    loop->run();
    SUCCEED();
}

}  // namespace
}  // namespace tavix
