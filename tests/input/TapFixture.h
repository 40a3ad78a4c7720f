// The event tap manager alone on a simulated desktop, in virtual time or on real threads:
// layouts us and ru, an editor in front with an empty focused field, the manager's records in a
// temporary directory, and probes for what the manager does: the events that reached the
// pipeline's handler, the ones that passed the tap (seen by a listen-only tap behind it), the
// replayed ones, and the main-thread callbacks. The probes are filled on the threads that see
// the events and read from the test's thread, so each is read as a copy.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "input/EventTapManager.h"
#include "input/SecureInputMonitor.h"
#include "platform/sim/SimDesktop.h"
#include "records/IncidentLog.h"
#include "records/Records.h"
#include "tests/support/TestSupport.h"

namespace tavix::inputtest {

struct Recorded {
    EventType type;
    Event event;
    double at;
};

enum class Time { simulated, real };

inline std::string timeName(const ::testing::TestParamInfo<Time>& info) {
    return info.param == Time::simulated ? "VirtualTime" : "RealTime";
}
inline void PrintTo(Time time, std::ostream* out) {
    *out << (time == Time::simulated ? "virtual time" : "real time");
}

// A list appended to on any thread and read as a copy.
template <typename T>
class Probe {
public:
    void add(T value) {
        std::lock_guard guard(mutex_);
        values_.push_back(std::move(value));
    }
    std::vector<T> operator()() const {
        std::lock_guard guard(mutex_);
        return values_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> values_;
};

class TapFixture {
public:
    explicit TapFixture(Time time = Time::simulated)
        : owned_(time == Time::real ? SimDesktop::realTime() : std::make_unique<SimDesktop>()),
          desktop(*owned_) {
        desktop.enableLayouts({"us", "ru"});
        field = &desktop.launchWithField("org.example.editor", "Editor");
        Dispatch& dispatch = desktop.dispatch();
        records = Records::create(dispatch, directory.path(), {.mirrorIncidentsToLog = false});
        SimSecureInput* probe = &desktop.secureInput();
        secure = SecureInputMonitor::create(
            dispatch, [probe] { return probe->isSecureEventInputEnabled(); }, records.telemetry);
        source = desktop.events().createPrivateEventSource();
        EventTapManager::Dependencies dependencies;
        dependencies.platform = desktop.platform();
        dependencies.syntheticSource = source;
        dependencies.records = records;
        dependencies.secureInput = secure;
        dependencies.watchdogEnabled = [this] { return watchdogEnabled; };
        manager = EventTapManager::create(std::move(dependencies));
        manager->onKeyEvent = [this](const Event& event, EventType type) -> std::optional<Event> {
            handled.add({type, event, desktop.now()});
            if (const double seconds = handlerSeconds.load(); seconds > 0) {
                desktop.dispatch().clock().sleepFor(seconds);
            }
            return event;
        };
        manager->onHotkeyPressed = [this] { ++hotkeys; };
        manager->onTapPausedChanged = [this](bool paused, bool latched) {
            pausedChanges.add({paused, latched});
        };
        manager->onContextChanged = [this] { ++contextChanges; };
        manager->onUnguardedClickDuringBlock = [this] { ++unguardedClicks; };
        manager->onPendingEventsOverflow = [this] { ++overflows; };
    }

    ~TapFixture() {
        manager->stop();
        if (passedTap) passedTap->invalidate();
        passedTap.reset();
        desktop.settle();
        if (recorderLoop) {
            recorderLoop->stop();
            desktop.dispatch().joinThread(*recorderLoop);
        }
    }

    // Starts the manager and a listen-only observer behind it that records what passed.
    bool start() {
        if (!manager->start()) return false;
        recorderLoop = desktop.dispatch().startThread("recorder", QualityOfService::utility);
        passedTap = desktop.events().createTap(
            TapPlacement::tailAppend, TapOptions::listenOnly,
            EventTapManager::kKeyboardMask | EventTapManager::kMouseMask,
            [this](EventType type, const Event& event) -> std::optional<Event> {
                passed.add({type, event, desktop.now()});
                return event;
            },
            *recorderLoop);
        desktop.settle();
        return true;
    }

    // Replayed events go to `replayed` and on into the stream after the taps.
    void recordReplays() {
        manager->replayEventSink = [this](const Event& event) {
            replayed.add({event.type, event, desktop.now()});
            desktop.events().post(event, TapLocation::annotatedSession);
        };
    }

    // Runs the block on the tap thread and lets the desktop settle.
    void onTapThread(std::function<void()> block) {
        manager->performOnTapThread(std::move(block));
        desktop.settle();
    }

    std::vector<nlohmann::json> incidents(const std::string& kind = {}) {
        records.incidents->flush();
        std::vector<nlohmann::json> lines;
        for (const std::string& line : records.incidents->recent(1000)) {
            nlohmann::json parsed = nlohmann::json::parse(line);
            if (kind.empty() || parsed.value("kind", "") == kind) lines.push_back(parsed);
        }
        return lines;
    }

    static std::vector<EventType> typesOf(const std::vector<Recorded>& events) {
        std::vector<EventType> types;
        for (const Recorded& recorded : events) types.push_back(recorded.type);
        return types;
    }
    static std::vector<uint16_t> keyCodesOf(const std::vector<Recorded>& events) {
        std::vector<uint16_t> codes;
        for (const Recorded& recorded : events) codes.push_back(recorded.event.keyCode);
        return codes;
    }

    test::TempDir directory;

private:
    std::unique_ptr<SimDesktop> owned_;

public:
    SimDesktop& desktop;
    SimTextField* field = nullptr;
    Records records;
    std::shared_ptr<SecureInputMonitor> secure;
    std::shared_ptr<EventSource> source;
    std::shared_ptr<EventTapManager> manager;
    bool watchdogEnabled = false;
    std::atomic<double> handlerSeconds{0};  // how long the pipeline's handler takes per key

    Probe<Recorded> handled;   // reached onKeyEvent
    Probe<Recorded> passed;    // passed the tap (hardware and our own synthetic events)
    Probe<Recorded> replayed;  // with recordReplays()
    std::atomic<int> hotkeys{0};
    Probe<std::pair<bool, bool>> pausedChanges;
    std::atomic<int> contextChanges{0};
    std::atomic<int> unguardedClicks{0};
    std::atomic<int> overflows{0};

private:
    std::shared_ptr<RunLoop> recorderLoop;
    std::shared_ptr<EventTap> passedTap;
};

}  // namespace tavix::inputtest
