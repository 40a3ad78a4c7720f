#include "ui/qt/QtRunLoop.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <mutex>

namespace tavix {

// What a token shares with its timer or notifier: the block, and whether it was cancelled.
// The Qt object itself lives on the loop's thread and is deleted there.
struct QtRunLoop::Source {
    std::mutex mutex;
    Block block;
    bool cancelled = false;
    QObject* object = nullptr;  // loop thread only
};

namespace {

class QtSourceToken final : public SourceHandle {
public:
    QtSourceToken(std::shared_ptr<QtRunLoop::Source> source, QObject* context)
        : source_(std::move(source)), context_(context) {}
    ~QtSourceToken() override { cancel(); }

    void cancel() override {
        {
            std::lock_guard lock(source_->mutex);
            if (source_->cancelled) return;
            source_->cancelled = true;
            source_->block = nullptr;
        }
        // The Qt object goes on its own thread.
        QMetaObject::invokeMethod(
            context_,
            [source = source_] {
                delete source->object;
                source->object = nullptr;
            },
            Qt::QueuedConnection);
    }
    bool isCancelled() const override {
        std::lock_guard lock(source_->mutex);
        return source_->cancelled;
    }

private:
    std::shared_ptr<QtRunLoop::Source> source_;
    QObject* context_;
};

// Runs the source's block unless it was cancelled; false when it was.
bool fire(QtRunLoop::Source& source) {
    Block block;
    {
        std::lock_guard lock(source.mutex);
        if (source.cancelled) return false;
        block = source.block;
    }
    if (block) block();
    return true;
}

int milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2e9));
}

}  // namespace

std::shared_ptr<QtRunLoop> QtRunLoop::create(std::string name) {
    return std::shared_ptr<QtRunLoop>(new QtRunLoop(std::move(name)));
}

QtRunLoop::QtRunLoop(std::string name) : name_(std::move(name)), context_(new QObject) {}

QtRunLoop::~QtRunLoop() = default;

void QtRunLoop::perform(Block block) {
    // Queued calls to one object run in the order they were posted.
    QMetaObject::invokeMethod(context_.get(), std::move(block), Qt::QueuedConnection);
}

SourceToken QtRunLoop::addTimer(double delay, double interval, Block block) {
    auto source = std::make_shared<Source>();
    source->block = std::move(block);
    QObject* context = context_.get();
    QMetaObject::invokeMethod(
        context,
        [source, context, delay, interval] {
            {
                std::lock_guard lock(source->mutex);
                if (source->cancelled) return;
            }
            auto* timer = new QTimer(context);
            timer->setTimerType(Qt::PreciseTimer);
            source->object = timer;
            const bool repeats = interval > 0;
            QObject::connect(timer, &QTimer::timeout, context, [source, timer, repeats, interval] {
                if (!repeats) {
                    // Fires once: the token's cancel() then has nothing left to delete.
                    source->object = nullptr;
                    timer->deleteLater();
                } else {
                    timer->setInterval(milliseconds(interval));
                }
                if (!fire(*source) && repeats) timer->stop();
            });
            timer->setSingleShot(!repeats);
            timer->start(milliseconds(delay));
        },
        Qt::QueuedConnection);
    return std::make_unique<QtSourceToken>(source, context);
}

SourceToken QtRunLoop::addFdSource(int fd, Block onReadable) {
    auto source = std::make_shared<Source>();
    source->block = std::move(onReadable);
    QObject* context = context_.get();
    QMetaObject::invokeMethod(
        context,
        [source, context, fd] {
            {
                std::lock_guard lock(source->mutex);
                if (source->cancelled) return;
            }
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context);
            source->object = notifier;
            QObject::connect(notifier, &QSocketNotifier::activated, context,
                             [source] { fire(*source); });
        },
        Qt::QueuedConnection);
    return std::make_unique<QtSourceToken>(source, context);
}

void QtRunLoop::run() {
    if (stopRequested_) {
        stopRequested_ = false;
        return;
    }
    QCoreApplication::exec();
}

void QtRunLoop::stop() {
    if (!isCurrent()) {
        QMetaObject::invokeMethod(
            context_.get(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        return;
    }
    // A stop before run() makes that run() return at once, as our own loop does.
    if (QThread::currentThread()->loopLevel() == 0) {
        stopRequested_ = true;
        return;
    }
    QCoreApplication::quit();
}

bool QtRunLoop::isCurrent() const {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace tavix
