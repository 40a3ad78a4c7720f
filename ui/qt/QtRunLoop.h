// Qt's event loop as the main thread's run loop: blocks, timers and descriptor sources of the
// dispatch layer become queued calls, QTimers and QSocketNotifiers of the application object's
// thread, so the application's main queue and Qt's windows share one thread and one loop.
// Create it after the QApplication, on the thread that runs it; any thread may use it.
#pragma once

#include <memory>
#include <string>

#include "support/dispatch/Dispatch.h"

class QObject;

namespace tavix {

class QtRunLoop final : public RunLoop, public std::enable_shared_from_this<QtRunLoop> {
public:
    static std::shared_ptr<QtRunLoop> create(std::string name = "com.tavix.main");
    ~QtRunLoop() override;

    const std::string& name() const override { return name_; }
    void perform(Block block) override;
    SourceToken addTimer(double delay, double interval, Block block) override;
    SourceToken addFdSource(int fd, Block onReadable) override;
    // QApplication::exec() until stop().
    void run() override;
    void stop() override;
    bool isCurrent() const override;

    struct Source;

private:
    explicit QtRunLoop(std::string name);

    const std::string name_;
    // Every queued call and source is parented to it: they go when the loop goes.
    std::unique_ptr<QObject> context_;
    bool stopRequested_ = false;
};

}  // namespace tavix
