#include "app/PipelineHost.h"

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

#include "input/EventTapManager.h"
#include "input/SecureInputMonitor.h"
#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "records/IncidentLog.h"
#include "records/SwitchStatistics.h"
#include "records/Telemetry.h"
#include "replace/TextReplacer.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"

namespace tavix {
namespace {

constexpr double kSettingsDebounce = 0.1;
// After an unlock the layout is checked twice: soon, and once more when the desktop has settled.
constexpr double kUnlockDriftCheck = 1.0;
constexpr double kLateUnlockDriftCheck = 4.0;

}  // namespace

PipelineHost::PipelineHost(const Platform& platform, Options options)
    : platform_(platform), options_(std::move(options)), lifetime_(this) {
    if (!platform_.dispatch || !platform_.events || !platform_.inputSources ||
        !platform_.workspace || !options_.settings || !options_.records.isComplete() ||
        !options_.axMemo) {
        throw std::invalid_argument(
            "PipelineHost needs dispatch, events, input sources, "
            "workspace, settings, records and the accessibility memo");
    }
    Dispatch& dispatch = *platform_.dispatch;
    const Records& records = options_.records;

    layouts_ = KeyboardLayoutManager::create(dispatch, *platform_.inputSources);
    translator_ = std::make_shared<KeycodeTranslator>(layouts_);
    syntheticSource_ = platform_.events->createPrivateEventSource();

    TextReplacer::Options replacerOptions;
    replacerOptions.axMemo = options_.axMemo;
    replacerOptions.incidents = records.incidents;
    replacerOptions.telemetry = records.telemetry;
    replacer_ = std::make_shared<TextReplacer>(platform_, *options_.settings, layouts_,
                                               syntheticSource_, std::move(replacerOptions));

    AutoSwitcher::Dependencies dependencies;
    dependencies.platform = platform_;
    dependencies.settings = options_.settings;
    dependencies.layouts = layouts_;
    dependencies.translator = translator_;
    dependencies.replacer = replacer_;
    dependencies.incidents = records.incidents;
    dependencies.statistics = records.statistics;
    dependencies.profileLoader = options_.profileLoader;
    autoSwitcher_ = AutoSwitcher::create(std::move(dependencies));
    controls_ = std::make_shared<CorrectionControls>(autoSwitcher_);

    // Secure input as the tap sees it: the system's answer, cached and refreshed in the
    // background so the tap never waits for it.
    SecureInputProbe* probe = platform_.secureInput;
    secureInput_ = SecureInputMonitor::create(
        dispatch, [probe] { return probe && probe->isSecureEventInputEnabled(); },
        records.telemetry);

    EventTapManager::Dependencies tapDependencies;
    tapDependencies.platform = platform_;
    tapDependencies.syntheticSource = syntheticSource_;
    tapDependencies.records = records;
    tapDependencies.secureInput = secureInput_;
    SettingsStore* settings = options_.settings;
    tapDependencies.watchdogEnabled = [settings] {
        return settings->boolForKey(SettingsKeys::freezeWatchdogEnabled);
    };
    tap_ = EventTapManager::create(std::move(tapDependencies));
    autoSwitcher_->setEventTapManager(tap_);
}

PipelineHost::~PipelineHost() {
    stop();
}

bool PipelineHost::start(bool installTap) {
    std::weak_ptr<AutoSwitcher> weakSwitcher = autoSwitcher_;
    std::weak_ptr<KeycodeTranslator> weakTranslator = translator_;
    // The shell's hooks run only while the host lives.
    auto layoutShown = [alive = lifetime_.weak()] {
        if (auto host = alive.lock(); host && host->options_.onLayoutShown) {
            host->options_.onLayoutShown();
        }
    };

    // Layouts: the translator's cache and the profiles follow the enabled layouts.
    layouts_->setLayoutsChangedHook(
        [weakSwitcher, weakTranslator](const std::vector<InputSourceRef>& sources) {
            if (auto translator = weakTranslator.lock()) translator->rebuildCache(sources);
            if (auto switcher = weakSwitcher.lock()) switcher->requestProfileReload();
        });
    if (platform_.secureInput) {
        SecureInputProbe* probe = platform_.secureInput;
        layouts_->setSecureInputCheck([probe] { return probe->isSecureEventInputEnabled(); });
    }
    std::shared_ptr<IncidentLog> incidents = options_.records.incidents;
    layouts_->setIncidentRecorder(
        [incidents](const std::string& kind, std::map<std::string, std::string> details) {
            std::optional<IncidentLog::Kind> parsed = IncidentLog::kindFromRawValue(kind);
            if (!parsed) return;
            IncidentLog::Details converted(details.begin(), details.end());
            incidents->record(*parsed, converted);
        });
    layouts_->setLayoutCorrectedHook(layoutShown);
    std::shared_ptr<Telemetry> telemetry = options_.records.telemetry;
    layouts_->setSlowCallReporter([telemetry](const std::string& name, double milliseconds) {
        telemetry->slowCall(name, milliseconds);
    });

    applySettings();
    layouts_->refresh();
    autoSwitcher_->requestProfileReload();

    // The tap's callbacks.
    tap_->onKeyEvent = [weakSwitcher](const Event& event, EventType type) -> std::optional<Event> {
        // Without the pipeline every key passes.
        auto switcher = weakSwitcher.lock();
        return switcher ? switcher->handleKeyEvent(event, type) : std::optional<Event>(event);
    };
    tap_->handlerSegmentsProvider =
        weakCallOr(weakSwitcher, std::map<std::string, double>(),
                   [](AutoSwitcher& switcher) { return switcher.passSegmentTimings(); });
    tap_->onForceReset = weakCallOr(weakSwitcher, true, [](AutoSwitcher& switcher) {
        return switcher.forceResetReplacementLock();
    });
    tap_->onPendingEventsOverflow =
        weakCall(weakSwitcher, [](AutoSwitcher& switcher) { switcher.noteHeldInputOverflow(); });
    tap_->onContextChanged =
        weakCall(weakSwitcher, [](AutoSwitcher& switcher) { switcher.noteContextChanged(); });
    tap_->onKeysMissed =
        weakCall(weakSwitcher, [](AutoSwitcher& switcher) { switcher.noteMissedKeys(); });
    tap_->onUnguardedClickDuringBlock =
        weakCall(weakSwitcher, [](AutoSwitcher& switcher) { switcher.cancelOnUnguardedClick(); });
    Workspace* workspace = platform_.workspace;
    std::weak_ptr<TextReplacer> weakReplacer = replacer_;
    // Unknown (no replacer, no frontmost application): the slow pacing, which is always safe.
    tap_->replayPacingProvider = [workspace, weakReplacer] {
        auto replacer = weakReplacer.lock();
        std::optional<RunningApplication> front = workspace->frontmostApplication();
        return !replacer || !front || replacer->slowApps().contains(front->bundleID);
    };
    // The hotkey: the word in progress ends, the next layout is selected and the pipeline takes
    // it for the user's own switch.
    std::weak_ptr<KeyboardLayoutManager> weakLayouts = layouts_;
    tap_->onHotkeyPressed = [weakSwitcher, weakLayouts, controls = controls_, layoutShown] {
        if (auto switcher = weakSwitcher.lock()) switcher->noteContextChanged();
        if (auto layouts = weakLayouts.lock()) layouts->selectNext();
        controls->noteManualLayoutSwitch();
        layoutShown();
    };
    tap_->onTapPausedChanged = [alive = lifetime_.weak()](bool paused, bool latched) {
        if (auto host = alive.lock(); host && host->options_.onTapPausedChanged) {
            host->options_.onTapPausedChanged(paused, latched);
        }
    };
    tap_->onScreenLockChanged = [weakSwitcher, weakLayouts](bool locked) {
        if (auto switcher = weakSwitcher.lock()) switcher->noteContextChanged();
        if (locked) return;
        // Another session may have changed the layout meanwhile.
        if (auto layouts = weakLayouts.lock()) {
            layouts->scheduleDriftCheck("unlock", kUnlockDriftCheck);
            layouts->scheduleDriftCheck("unlock_late", kLateUnlockDriftCheck);
        }
    };
    secureInput_->refresh();
    const bool tapStarted = !installTap || tap_->start();

    // The frontmost application, now and whenever another one becomes active.
    autoSwitcher_->noteFrontmostApplication(workspace->frontmostApplication(), false);
    std::weak_ptr<SecureInputMonitor> weakSecure = secureInput_;
    // A password field focused inside the application in front: ask again at once too.
    if (platform_.secureInput) {
        platform_.secureInput->setChangeHandler([weakSecure] {
            if (auto secure = weakSecure.lock()) secure->refresh();
        });
    }
    subscriptions_.push_back(workspace->onDidActivateApplication(
        [weakSwitcher, weakSecure, weakLayouts](const RunningApplication& app) {
            log::debug(LogCategory::app, "Application in front: {} ({})", app.bundleID, app.pid);
            auto switcher = weakSwitcher.lock();
            if (switcher) switcher->noteFrontmostApplication(app, true);
            // Nothing keeps a password field's keys from the tap here but our own check: ask
            // again at once instead of at the next 2-second tick.
            if (auto secure = weakSecure.lock()) secure->refresh();
            // Some desktops keep a layout per window: the switch may have changed it unseen.
            auto layouts = weakLayouts.lock();
            if (layouts && switcher && !switcher->isReplacementInFlight()) {
                layouts->checkDrift("app_activation");
            }
        }));

    subscriptions_.push_back(platform_.inputSources->onEnabledSourcesChanged(
        weakCall(weakLayouts, [](KeyboardLayoutManager& layouts) {
            layouts.invalidate();
            layouts.refresh();
        })));
    subscriptions_.push_back(platform_.inputSources->onSelectedSourceChanged(
        [weakLayouts, weakSwitcher, controls = controls_, layoutShown] {
            auto layouts = weakLayouts.lock();
            if (!layouts) return;
            layouts->refresh();
            std::optional<std::string> current;
            if (auto layout = layouts->current()) current = layout->id;
            // The notice may have raced the cache: unless the pipeline made the change, read
            // the selection once more from scratch.
            if (!controls->isOwnLayoutChange(current)) {
                layouts->invalidate();
                layouts->refresh();
                current.reset();
                if (auto layout = layouts->current()) current = layout->id;
            }
            if (auto switcher = weakSwitcher.lock()) switcher->noteSelectedLayoutChanged(current);
            layoutShown();
            layouts->scheduleDriftCheck("notification", kNotificationDriftCheck);
        }));
    // The cached selection is checked against the system's now and then; a repaired drift ends
    // the word, which was typed on a layout other than the one the pipeline assumed.
    reconcileTimer_ = platform_.dispatch->mainRunLoop().addTimer(
        kReconcileInterval, kReconcileInterval, [weakLayouts, weakSwitcher] {
            auto layouts = weakLayouts.lock();
            auto switcher = weakSwitcher.lock();
            if (!layouts || !switcher || switcher->isReplacementInFlight()) return;
            if (layouts->checkDrift("periodic")) switcher->noteContextChanged();
        });

    Dispatch* dispatch = platform_.dispatch;
    subscriptions_.push_back(
        options_.settings->observeChanges([alive = lifetime_.weak(), dispatch](const std::string&) {
            // Observers run on the writing thread; the settings are applied on the main thread.
            dispatch->mainQueue().async(
                weakCall(alive, [](PipelineHost& host) { host.scheduleSettingsApplication(); }));
        }));
    return tapStarted;
}

void PipelineHost::stop() {
    subscriptions_.clear();
    if (platform_.secureInput) platform_.secureInput->setChangeHandler(nullptr);
    settingsTimer_.reset();
    reconcileTimer_.reset();
    if (tap_) tap_->stop();
}

bool PipelineHost::startTap() {
    return tap_->start();
}

void PipelineHost::stopTap() {
    tap_->stop();
}

bool PipelineHost::isTapRunning() const {
    return tap_->isRunning();
}

void PipelineHost::scheduleSettingsApplication() {
    settingsTimer_ = platform_.dispatch->mainQueue().asyncAfter(
        kSettingsDebounce,
        weakCall(lifetime_.weak(), [](PipelineHost& host) { host.applySettings(); }));
}

void PipelineHost::applySettings() {
    ++settingsApplications_;
    SettingsStore& settings = *options_.settings;
    tap_->setHotkeyMode(hotkeyModeFromSetting(settings.stringForKey(SettingsKeys::hotkeyModifier)));
    // A pause outlasts settings changes; only its end or turning correction off ends it.
    autoSwitcher_->applySettings(options_.isPaused && options_.isPaused());
    const bool recordStatistics =
        options_.statisticsFollowSettings && settings.boolForKey(SettingsKeys::statisticsEnabled);
    SwitchStatistics& statistics = *options_.records.statistics;
    if (recordStatistics && !statistics.statisticsEnabled() && statistics.recordingPossible()) {
        statistics.fileLogger().prepareDirectory();
    }
    statistics.setStatisticsEnabled(recordStatistics);
    if (options_.onSettingsApplied) options_.onSettingsApplied();
}

AutoSwitcher::ProfileLoader sharedProfileLoader(std::string directory) {
    if (directory.empty()) directory = Paths::fromEnvironment().profilesDir();
    struct Cache {
        std::mutex mutex;
        std::map<std::set<std::string>, std::shared_ptr<const LanguageProfileManager>> managers;
    };
    auto cache = std::make_shared<Cache>();
    return [cache, directory](const std::set<std::string>& layoutIDs,
                              const std::vector<LayoutSnapshot>& snapshots) {
        std::lock_guard lock(cache->mutex);
        auto& manager = cache->managers[layoutIDs];
        if (!manager) {
            auto loaded = std::make_shared<LanguageProfileManager>(directory);
            loaded->loadProfiles(layoutIDs);
            loaded->detectConflicts(snapshots);
            manager = std::move(loaded);
        }
        return manager;
    };
}

}  // namespace tavix
