#include "app/SimulatedSession.h"

#include <cstdio>

#include "input/EventTapManager.h"
#include "records/IncidentLog.h"
#include "records/SwitchStatistics.h"
#include "replace/AXSupportMemo.h"
#include "support/ReleaseChannel.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"

namespace tavix {

// --- Typist --------------------------------------------------------------------------------

SimulatedTypist::SimulatedTypist(
    std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>> layouts,
    std::optional<std::string> typeAs)
    : layouts_(std::move(layouts)) {
    if (!typeAs) return;
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
        if (layouts_[i].first == *typeAs) typeAs_ = i;
    }
}

std::optional<SimKeyStroke> SimulatedTypist::strokeFor(std::size_t layout, char32_t character) {
    const uint64_t key = (uint64_t{layout} << 32) | character;
    if (auto found = strokes_.find(key); found != strokes_.end()) return found->second;
    std::optional<SimKeyStroke> stroke;
    if (character == U' ') {
        stroke = SimKeyStroke{KeyCode::space, 0};
    } else if (character == U'\t') {
        stroke = SimKeyStroke{KeyCode::tab, 0};
    } else if (auto found = layouts_[layout].second->keyStrokeFor(character)) {
        uint64_t modifiers = 0;
        if (found->modifierState & KeyLayout::kShiftState) modifiers |= EventFlags::shift;
        if (found->modifierState & KeyLayout::kOptionState) modifiers |= EventFlags::alternate;
        stroke = SimKeyStroke{found->keyCode, modifiers};
    }
    strokes_.emplace(key, stroke);
    return stroke;
}

std::optional<std::size_t> SimulatedTypist::firstLayoutTyping(char32_t character) {
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
        if (strokeFor(i, character)) return i;
    }
    return std::nullopt;
}

std::variant<std::vector<SimKeyStroke>, SimulatedTypist::Failure> SimulatedTypist::keyStrokes(
    std::string_view text) {
    const std::u32string characters = decodeUtf8(text);
    const std::u32string escape = decodeUtf8(kConvertEscape);
    std::vector<SimKeyStroke> strokes;
    strokes.reserve(characters.size());
    std::size_t previousWordLayout = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found =
            convertHotkey_ ? characters.find(escape, start) : std::u32string::npos;
        const std::u32string_view part =
            std::u32string_view(characters)
                .substr(start,
                        found == std::u32string::npos ? std::u32string::npos : found - start);
        if (std::optional<Failure> failure = appendStrokes(part, previousWordLayout, strokes)) {
            return *failure;
        }
        if (found == std::u32string::npos) break;
        strokes.push_back(*convertHotkey_);
        start = found + escape.size();
    }
    return strokes;
}

std::optional<SimulatedTypist::Failure> SimulatedTypist::appendStrokes(
    std::u32string_view characters, std::size_t& previousWordLayout,
    std::vector<SimKeyStroke>& strokes) {
    std::size_t i = 0;
    while (i < characters.size()) {
        // A word is a run of characters up to the next whitespace; the characters between words
        // are typed on the layout of the word before.
        std::size_t end = i;
        while (end < characters.size() && !isWhitespace(characters[end])) ++end;
        const bool isWord = end > i;
        if (!isWord) end = i + 1;

        std::size_t meant = previousWordLayout;
        if (typeAs_) {
            meant = *typeAs_;
        } else if (isWord) {
            bool hasLetters = false;
            std::optional<std::size_t> typingAllLetters;
            for (std::size_t layout = 0; layout < layouts_.size() && !typingAllLetters; ++layout) {
                bool all = true;
                for (std::size_t c = i; c < end && all; ++c) {
                    if (!isLetter(characters[c])) continue;
                    hasLetters = true;
                    all = strokeFor(layout, characters[c]).has_value();
                }
                if (all) typingAllLetters = layout;
            }
            if (hasLetters && typingAllLetters) meant = *typingAllLetters;
            if (hasLetters) previousWordLayout = meant;
        }

        for (std::size_t c = i; c < end; ++c) {
            std::optional<SimKeyStroke> stroke = strokeFor(meant, characters[c]);
            if (!stroke) {
                if (std::optional<std::size_t> other = firstLayoutTyping(characters[c])) {
                    stroke = strokeFor(*other, characters[c]);
                }
            }
            if (!stroke) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(characters[c]));
                return Failure{characters[c], "no enabled layout types '" +
                                                  encodeUtf8(characters[c]) + "' (" + code + ")"};
            }
            strokes.push_back(*stroke);
        }
        i = end;
    }
    return std::nullopt;
}

// --- Session -------------------------------------------------------------------------------

std::unique_ptr<SimulatedSession> SimulatedSession::create(const Config& config,
                                                           std::string& error) {
    std::unique_ptr<SimulatedSession> session(new SimulatedSession());
    session->desktop_ = config.realTime ? SimDesktop::realTime() : std::make_unique<SimDesktop>();
    SimDesktop& desktop = *session->desktop_;
    if (config.layouts.empty()) {
        error = "no layouts given";
        return nullptr;
    }
    for (const std::string& layout : config.layouts) {
        std::shared_ptr<const XkbKeyLayout> loaded;
        for (const auto& [name, data] : config.loadedLayouts) {
            if (name == layout) loaded = data;
        }
        if (!(loaded ? desktop.inputSources().enableLayout(layout, loaded)
                     : desktop.inputSources().enableLayout(layout))) {
            error = "unknown keyboard layout '" + layout + "'";
            return nullptr;
        }
    }
    if (config.start && !desktop.inputSources().selectByHand(*config.start)) {
        error = "the start layout '" + *config.start + "' is not among the layouts";
        return nullptr;
    }
    desktop.setKeyInterval(config.keyInterval);
    // Everything the session writes stays in its own directory.
    Paths paths = desktop.platform().paths;
    paths.configDir = config.recordsDirectory;
    paths.stateDir = config.recordsDirectory;
    paths.tempDir = config.recordsDirectory;
    desktop.setPaths(paths);
    session->field_ = &desktop.launchWithField(config.bundleID, config.appName);

    // Settings in memory only: registered defaults are never written.
    session->settings_ = std::make_unique<SettingsStore>(paths.settingsFile());
    nlohmann::json overrides = nlohmann::json::object();
    overrides[SettingsKeys::autoSwitchEnabled] = true;
    for (const auto& [key, value] : config.settings) overrides[key] = value;

    Records::Options recordsOptions;
    recordsOptions.mirrorIncidentsToLog = false;
    recordsOptions.recordStatisticsUnderTestRunner = config.recordStatistics;
    session->pipelineRecords_ =
        Records::create(desktop.dispatch(), desktop.platform().paths.stateDir, recordsOptions);

    session->interface_ = std::make_unique<HeadlessInterface>(false);
    AppDelegate::Options options = AppDelegate::defaultOptions();
    // The simulated desktop is the session's own: its tap is always installed.
    options.underTest = false;
    options.platform = desktop.platform();
    options.settings = session->settings_.get();
    options.records = session->pipelineRecords_;
    options.statisticsFollowSettings = config.recordStatistics;
    options.axMemo = std::make_shared<AXSupportMemo>(desktop.platform().quirks);
    options.profileLoader = config.profileLoader;
    options.ui = session->interface_->userInterface();
    options.extraDefaults = std::move(overrides);
    options.say = [](const std::string&) {};
    SimulatedSession* raw = session.get();
    options.startShell = [raw](const std::string& command, std::string&) {
        std::lock_guard guard(raw->recordsLock_);
        raw->relaunchCommands_.push_back(command);
        return true;
    };
    session->delegate_ = std::make_unique<AppDelegate>(std::move(options));
    session->delegate_->host().autoSwitcher().setRecordObserver(
        [raw](const StatisticsRecord& record) {
            std::lock_guard guard(raw->recordsLock_);
            raw->records_.push_back(record);
        });
    if (!session->delegate_->applicationDidFinishLaunching() ||
        !session->delegate_->host().isTapRunning()) {
        error = "the simulated desktop refused the event tap";
        return nullptr;
    }
    desktop.settle();
    return session;
}

SimulatedSession::~SimulatedSession() {
    delegate_.reset();
    if (desktop_) desktop_->settle();
}

void SimulatedSession::press(const std::vector<SimKeyStroke>& strokes) {
    for (const SimKeyStroke& stroke : strokes) desktop_->pressKey(stroke.keyCode, stroke.modifiers);
}

std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>>
SimulatedSession::keyLayouts() {
    std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>> layouts;
    for (const InputSourceRef& source : desktop_->inputSources().enabledInputSources()) {
        auto found = desktop_->inputSources().find(source->id());
        if (found && found->xkbLayout()) layouts.emplace_back(found->id(), found->xkbLayout());
    }
    return layouts;
}

std::vector<StatisticsRecord> SimulatedSession::records() const {
    std::lock_guard guard(recordsLock_);
    return records_;
}

std::vector<WordAnalysisEvent> SimulatedSession::wordAnalyses() const {
    std::vector<WordAnalysisEvent> analyses;
    for (const StatisticsRecord& record : records()) {
        if (const auto* analysis = std::get_if<WordAnalysisEvent>(&record)) {
            analyses.push_back(*analysis);
        }
    }
    return analyses;
}

int SimulatedSession::completedReplacements() const {
    int count = 0;
    for (const StatisticsRecord& record : records()) {
        if (const auto* replacement = std::get_if<ReplacementEvent>(&record)) {
            count += replacement->success ? 1 : 0;
        }
    }
    return count;
}

std::vector<std::string> SimulatedSession::languageCodes() const {
    return delegate_->host().controls().publishedLanguageCodes();
}

}  // namespace tavix
