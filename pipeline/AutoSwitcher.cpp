#include "pipeline/AutoSwitcher.h"

#include <stdexcept>

#include "input/KeyCombo.h"
#include "input/TapControl.h"
#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "records/IncidentLog.h"
#include "records/SwitchStatistics.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"

namespace tavix {

const std::set<uint16_t>& AutoSwitcher::bufferClearKeyCodes() {
    static const std::set<uint16_t> codes{
        KeyCode::escape,  KeyCode::leftArrow, KeyCode::rightArrow, KeyCode::downArrow,
        KeyCode::upArrow, KeyCode::home,      KeyCode::pageUp,     KeyCode::forwardDelete,
        KeyCode::end,     KeyCode::pageDown};
    return codes;
}

const std::set<uint16_t>& AutoSwitcher::textBoundaryKeyCodes() {
    static const std::set<uint16_t> codes{KeyCode::returnKey, KeyCode::tab, KeyCode::space,
                                          KeyCode::keypadEnter};
    return codes;
}

std::shared_ptr<AutoSwitcher> AutoSwitcher::create(Dependencies dependencies) {
    if (!dependencies.platform.dispatch || !dependencies.platform.workspace ||
        !dependencies.settings || !dependencies.layouts || !dependencies.translator ||
        !dependencies.replacer || !dependencies.incidents || !dependencies.statistics) {
        throw std::invalid_argument(
            "AutoSwitcher needs dispatch, workspace, settings, layouts, "
            "translator, replacer, incidents and statistics");
    }
    if (!dependencies.profileLoader) {
        // The installed profiles, read afresh at every load.
        dependencies.profileLoader = [directory = dependencies.platform.paths.profilesDir()](
                                         const std::set<std::string>& layoutIDs,
                                         const std::vector<LayoutSnapshot>& snapshots) {
            auto loaded = std::make_shared<LanguageProfileManager>(directory);
            loaded->loadProfiles(layoutIDs);
            loaded->detectConflicts(snapshots);
            return std::shared_ptr<const LanguageProfileManager>(std::move(loaded));
        };
    }
    if (!dependencies.profileManager) {
        dependencies.profileManager = std::make_shared<const LanguageProfileManager>();
    }
    auto switcher = std::make_shared<AutoSwitcher>(Passkey{}, std::move(dependencies));
    switcher->reloadSettings();
    return switcher;
}

AutoSwitcher::AutoSwitcher(Passkey, Dependencies dependencies)
    : platform_(dependencies.platform),
      dispatch_(*platform_.dispatch),
      settings_(*dependencies.settings),
      layouts_(std::move(dependencies.layouts)),
      translator_(std::move(dependencies.translator)),
      replacer_(std::move(dependencies.replacer)),
      incidents_(std::move(dependencies.incidents)),
      statistics_(std::move(dependencies.statistics)),
      profileLoader_(std::move(dependencies.profileLoader)),
      profileLoadQueue_(
          dispatch_.makeSerialQueue("com.tavix.profile-loader", QualityOfService::userInitiated)),
      soundQueue_(dispatch_.makeSerialQueue("com.tavix.sound", QualityOfService::utility)),
      ownPid_(platform_.workspace->currentProcessID()),
      profileManager_(std::move(dependencies.profileManager)) {
    passSegments_.reserve(4);
}

AutoSwitcher::~AutoSwitcher() = default;

void AutoSwitcher::performOnTapThread(Block block) {
    std::shared_ptr<TapControl> host = tap();
    std::shared_ptr<RunLoop> loop = host ? host->runLoop() : nullptr;
    if (!loop || loop->isCurrent()) {
        block();
        return;
    }
    std::weak_ptr<AutoSwitcher> weak = weak_from_this();
    loop->perform([weak, block = std::move(block)] {
        if (weak.lock()) block();
    });
}

// --- Settings ------------------------------------------------------------------------------

void AutoSwitcher::reloadSettings() {
    std::vector<std::string> excluded = settings_.arrayForKey(SettingsKeys::excludedApps);
    bool playSound = settings_.boolForKey(SettingsKeys::playSwitchSound);
    std::string soundName = settings_.stringForKey(SettingsKeys::switchSoundName).value_or("Tink");
    std::optional<KeyCombo> convertHotkey =
        parseKeyCombo(settings_.stringForKey(SettingsKeys::convertWordHotkey).value_or("none"));
    std::optional<KeyCombo> selectionHotkey = parseKeyCombo(
        settings_.stringForKey(SettingsKeys::convertSelectionHotkey).value_or("none"));
    onTapThread([excluded = std::move(excluded), playSound, soundName = std::move(soundName),
                 convertHotkey, selectionHotkey](AutoSwitcher& self) {
        self.excludedApps_ = std::set<std::string>(excluded.begin(), excluded.end());
        self.cachedPlaySound_ = playSound;
        self.cachedSoundName_ = soundName;
        self.convertWordHotkey_ = convertHotkey;
        self.convertSelectionHotkey_ = selectionHotkey;
    });
}

void AutoSwitcher::applySettings(bool paused) {
    reloadSettings();
    const bool enabled = settings_.boolForKey(SettingsKeys::autoSwitchEnabled) && !paused;
    setEnabled(enabled);
    const SensitivityMode mode = parseSensitivityMode(
        settings_.stringForKey(SettingsKeys::sensitivityMode).value_or("balanced"));
    onTapThread([mode, enabled](AutoSwitcher& self) {
        log::debug(LogCategory::pipeline, "Settings applied: correction {}, sensitivity {}",
                   enabled ? "on" : "off", sensitivityModeName(mode));
        self.setSensitivity(mode);
        if (LanguageScorer* scorer = self.scorer_.get()) {
            scorer->reloadWordCaches();
            scorer->reloadTriggerSettings();
        }
    });
}

// --- Notices -------------------------------------------------------------------------------

void AutoSwitcher::noteContextChanged() {
    onTapThread([](AutoSwitcher& self) {
        self.resetBuffer();
        self.clearRecentRun();
    });
}

void AutoSwitcher::noteMissedKeys() {
    onTapThread([](AutoSwitcher& self) {
        self.resetBuffer();
        self.clearRecentRun();
        self.skippingToWordBoundary_ = true;
    });
}

void AutoSwitcher::noteHeldInputOverflow() {
    onTapThread([](AutoSwitcher& self) { self.cancelActiveReplacement(); });
}

void AutoSwitcher::noteFrontmostApplication(std::optional<RunningApplication> app, bool endsWord) {
    onTapThread([app = std::move(app), endsWord](AutoSwitcher& self) {
        if (app) {
            self.updateFrontmostApp(app->bundleID, app->pid);
        } else {
            self.updateFrontmostApp(std::nullopt, std::nullopt);
        }
        if (!endsWord) return;
        self.clearRecentRun();
        // A notice that comes while a word is being typed may be late (a desktop that reports
        // focus changes by polling): letters typed in the new application are in the buffer
        // already. Judged from the rest, the word would be erased by the wrong count, so it is
        // left alone up to its end.
        const double sinceLastKey = self.dispatch_.clock().now() - self.lastKeystrokeTimestamp_;
        const bool wordUnderWay = (!self.buffer_.empty() || self.skippingToWordBoundary_) &&
                                  sinceLastKey < kLateActivationWindow;
        self.resetBuffer();
        if (wordUnderWay) self.skippingToWordBoundary_ = true;
    });
}

void AutoSwitcher::noteSelectedLayoutChanged(const std::optional<std::string>& currentLayoutID) {
    // The scorer's per-layout answers belong to the layout that was selected.
    onTapThread([](AutoSwitcher& self) {
        if (self.scorer_) self.scorer_->clearDualRoleCache();
    });
    noteLayoutChange(currentLayoutID);
}

void AutoSwitcher::updateFrontmostApp(std::optional<std::string> bundleID,
                                      std::optional<int32_t> pid) {
    cachedFrontmostBundleID_ = std::move(bundleID);
    cachedFrontmostPID_ = pid;
}

// --- Pass timing ---------------------------------------------------------------------------

void AutoSwitcher::beginPass() {
    passSegments_.clear();
    passSegmentMark_ = dispatch_.clock().now();
}

void AutoSwitcher::markPass(const char* label) {
    const double now = dispatch_.clock().now();
    passSegments_.emplace_back(label, (now - passSegmentMark_) * 1000.0);
    passSegmentMark_ = now;
}

std::map<std::string, double> AutoSwitcher::passSegmentTimings() const {
    std::map<std::string, double> timings;
    for (const auto& [label, ms] : passSegments_) timings[label] = ms;
    return timings;
}

// --- Shared state --------------------------------------------------------------------------

AutoSwitcher::LastReplacement AutoSwitcher::lastReplacement() const {
    std::lock_guard lock(replacementMetaLock_);
    return lastReplacement_;
}

std::vector<std::string> AutoSwitcher::publishedLanguageCodes() const {
    std::lock_guard lock(languageCodesLock_);
    return publishedLanguageCodes_;
}

// --- Records -------------------------------------------------------------------------------

bool AutoSwitcher::recordingActive() const {
    return statistics_->recordingPossible() && statistics_->statisticsEnabled();
}

void AutoSwitcher::record(StatisticsRecord record) {
    if (recordObserver_) recordObserver_(record);
    if (!recordingActive()) return;
    SwitchStatistics* statistics = statistics_.get();
    std::visit(
        [statistics](auto&& event) {
            using T = std::decay_t<decltype(event)>;
            if constexpr (std::is_same_v<T, WordAnalysisEvent>) {
                statistics->recordWordAnalysis(std::move(event));
            } else if constexpr (std::is_same_v<T, ReplacementEvent>) {
                statistics->recordReplacement(std::move(event));
            } else if constexpr (std::is_same_v<T, UndoEvent>) {
                statistics->recordUndo(std::move(event.word), std::move(event.frontApp));
            } else {
                statistics->recordDeferredWindow(event.windowSize, std::move(event.windowOutcome),
                                                 event.seededByRescue);
            }
        },
        std::move(record));
}

WordAnalysisEvent AutoSwitcher::analysisEvent(const SwitchAnalysis& analysis,
                                              const std::string& currentLayoutID,
                                              SwitchDecision decision,
                                              std::optional<std::string> targetLayoutID) const {
    WordAnalysisEvent event;
    event.word = analysis.currentWord;
    event.wordLength = static_cast<int>(graphemeCount(analysis.currentWord));
    event.currentLayoutID = currentLayoutID;
    event.scoringDetails = analysis.scoringDetails;
    event.decision = decision;
    event.targetLayoutID = std::move(targetLayoutID);
    event.frontApp = cachedFrontmostBundleID_;
    return event;
}

void AutoSwitcher::flushDeferredWords(const std::string& outcome) {
    if (std::optional<DeferredWindowEvent> event = deferral_.close(outcome)) {
        record(std::move(*event));
    }
}

// --- Sound ---------------------------------------------------------------------------------

void AutoSwitcher::playSwitchSound(const std::string& name) {
    SoundPlayer* sound = platform_.sound;
    if (!sound) return;
    // Played off the tap thread; the port restarts a sound that is still playing.
    soundQueue_->async([sound, name] { sound->play(name); });
}

}  // namespace tavix
