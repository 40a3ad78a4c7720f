// One typing session on a fresh simulated desktop with the whole application running:
// the layouts enabled in order, one application with an empty focused text field, settings at
// their defaults (plus what the caller sets), nothing learned. `tavix simulate` runs one per
// input line and `tavix demo` one for its show.
//
// It never touches the user's files: settings live in memory (the given values are registered
// as defaults, nothing is written), statistics are not recorded unless asked for, and incidents
// (and statistics) go to the directory the caller names.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/sim/SimDesktop.h"
#include "records/StatisticsRecords.h"
#include "ui/HeadlessInterface.h"

namespace tavix {

class IncidentLog;
class SettingsStore;
class SwitchStatistics;

// Who types: a person who means a layout for each word and presses its keys, whatever the
// current layout is, and never looks at the screen.
class SimulatedTypist {
public:
    // `layouts`: the enabled layouts in order. `typeAs`: the layout meant for every character,
    // or none to mean, for each word, the first layout that types all its letters (characters
    // outside words: the layout of the word before, else the first). A character the meant
    // layout lacks is typed on the first layout that has it.
    SimulatedTypist(
        std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>> layouts,
        std::optional<std::string> typeAs);

    struct Failure {
        char32_t character = 0;
        std::string message;  // says which character no enabled layout types
    };
    // The key presses that type the text, or why it cannot be typed. kConvertEscape in the text
    // presses the conversion hotkey, when one is set.
    std::variant<std::vector<SimKeyStroke>, Failure> keyStrokes(std::string_view text);
    static constexpr std::string_view kConvertEscape = "{convert}";
    void setConvertHotkey(std::optional<SimKeyStroke> stroke) { convertHotkey_ = stroke; }

private:
    std::optional<Failure> appendStrokes(std::u32string_view characters,
                                         std::size_t& previousWordLayout,
                                         std::vector<SimKeyStroke>& strokes);
    std::optional<SimKeyStroke> strokeFor(std::size_t layout, char32_t character);
    std::optional<std::size_t> firstLayoutTyping(char32_t character);

    std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>> layouts_;
    std::optional<std::size_t> typeAs_;
    // (layout index, character) → its key, or none when the layout lacks it.
    std::unordered_map<uint64_t, std::optional<SimKeyStroke>> strokes_;
    std::optional<SimKeyStroke> convertHotkey_;
};

class SimulatedSession {
public:
    struct Config {
        std::vector<std::string> layouts;  // xkb names, in order
        std::optional<std::string> start;  // the current layout at first (default: the first)
        // Settings on top of the registered defaults (autoSwitchEnabled is on unless set here).
        std::vector<std::pair<std::string, nlohmann::json>> settings;
        double keyInterval = 0.12;  // seconds of virtual time between key presses
        // Where the session's settings file, incidents and statistics go (the desktop's config
        // and state directories).
        std::string recordsDirectory;
        AutoSwitcher::ProfileLoader profileLoader;
        std::string bundleID = "org.example.editor";
        std::string appName = "Editor";
        // Record statistics (per the statisticsEnabled setting) into recordsDirectory.
        bool recordStatistics = false;
        // On real threads (SimDesktop::realTime()) instead of in virtual time.
        bool realTime = false;
        // Layouts already loaded, by xkb name; the others are loaded for this session.
        std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>> loadedLayouts;
    };

    // None, with the reason, when a layout is unknown to xkb or `start` is not among them.
    static std::unique_ptr<SimulatedSession> create(const Config& config, std::string& error);
    ~SimulatedSession();
    SimulatedSession(const SimulatedSession&) = delete;
    SimulatedSession& operator=(const SimulatedSession&) = delete;

    // Presses the keys one after another, keyInterval apart.
    void press(const std::vector<SimKeyStroke>& strokes);
    void wait(double seconds) { desktop_->wait(seconds); }

    SimDesktop& desktop() { return *desktop_; }
    SimTextField& field() { return *field_; }
    PipelineHost& host() { return delegate_->host(); }
    AppDelegate& delegate() { return *delegate_; }
    HeadlessInterface& interface() { return *interface_; }
    std::string currentLayout() const { return desktop_->currentLayout(); }
    // The layouts' key data in enabled order, for a typist.
    std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>> keyLayouts();

    // Every record the pipeline made, in order.
    std::vector<StatisticsRecord> records() const;
    std::vector<WordAnalysisEvent> wordAnalyses() const;
    int completedReplacements() const;
    // The codes of the language profiles the pipeline loaded.
    std::vector<std::string> languageCodes() const;
    IncidentLog& incidents() { return *pipelineRecords_.incidents; }
    // The shell commands a relaunch asked for: the simulated desktop runs none.
    std::vector<std::string> relaunchCommands() const {
        std::lock_guard guard(recordsLock_);
        return relaunchCommands_;
    }
    SwitchStatistics& statistics() { return *pipelineRecords_.statistics; }
    SettingsStore& settings() { return *settings_; }

private:
    SimulatedSession() = default;

    std::unique_ptr<SimDesktop> desktop_;
    SimTextField* field_ = nullptr;
    std::unique_ptr<SettingsStore> settings_;
    Records pipelineRecords_;
    std::unique_ptr<HeadlessInterface> interface_;
    std::unique_ptr<AppDelegate> delegate_;
    // Made on the tap thread and the replacement worker, read on the caller's.
    mutable std::mutex recordsLock_;
    std::vector<StatisticsRecord> records_;
    std::vector<std::string> relaunchCommands_;
};

}  // namespace tavix
