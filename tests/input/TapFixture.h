// The event tap manager alone on a simulated desktop: layouts us and ru, an editor in front with
// an empty focused field, the manager's records in a temporary directory, and probes for what
// the manager does: the events that reached the pipeline's handler, the ones that passed the
// tap (seen by a listen-only tap behind it), the replayed ones, and the main-thread callbacks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

class TapFixture {
public:
    // `configure` runs before the manager starts (switches on the desktop, callbacks).
    TapFixture() {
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
            handled.push_back({type, event, desktop.now()});
            if (handlerSeconds > 0) desktop.dispatch().clock().sleepFor(handlerSeconds);
            return event;
        };
        manager->onHotkeyPressed = [this] { ++hotkeys; };
        manager->onTapPausedChanged = [this](bool paused, bool latched) {
            pausedChanges.emplace_back(paused, latched);
        };
        manager->onContextChanged = [this] { ++contextChanges; };
        manager->onUnguardedClickDuringBlock = [this] { ++unguardedClicks; };
        manager->onPendingEventsOverflow = [this] { ++overflows; };
    }

    ~TapFixture() {
        manager->stop();
        passedTap.reset();
        desktop.settle();
    }

    // Starts the manager and a listen-only observer behind it that records what passed.
    bool start() {
        if (!manager->start()) return false;
        recorderLoop = desktop.dispatch().startThread("recorder", QualityOfService::utility);
        passedTap = desktop.events().createTap(
            TapPlacement::tailAppend, TapOptions::listenOnly,
            EventTapManager::kKeyboardMask | EventTapManager::kMouseMask,
            [this](EventType type, const Event& event) -> std::optional<Event> {
                passed.push_back({type, event, desktop.now()});
                return event;
            },
            *recorderLoop);
        desktop.settle();
        return true;
    }

    // Replayed events go to `replayed` and on into the stream after the taps.
    void recordReplays() {
        manager->replayEventSink = [this](const Event& event) {
            replayed.push_back({event.type, event, desktop.now()});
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
    SimDesktop desktop;
    SimTextField* field = nullptr;
    Records records;
    std::shared_ptr<SecureInputMonitor> secure;
    std::shared_ptr<EventSource> source;
    std::shared_ptr<EventTapManager> manager;
    bool watchdogEnabled = false;
    double handlerSeconds = 0;  // how long the pipeline's handler takes per key

    std::vector<Recorded> handled;   // reached onKeyEvent
    std::vector<Recorded> passed;    // passed the tap (hardware and our own synthetic events)
    std::vector<Recorded> replayed;  // with recordReplays()
    int hotkeys = 0;
    std::vector<std::pair<bool, bool>> pausedChanges;
    int contextChanges = 0;
    int unguardedClicks = 0;
    int overflows = 0;

private:
    std::shared_ptr<RunLoop> recorderLoop;
    std::shared_ptr<EventTap> passedTap;
};

}  // namespace tavix::inputtest
