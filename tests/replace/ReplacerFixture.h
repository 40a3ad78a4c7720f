// The scene of the replacement tests: a simulated desktop with the real xkb layouts us and ru
// (us selected), the layout manager, a settings store, an incident log and the accessibility
// memo in a temporary directory, and a listen-only tap that records every synthetic key event
// with its virtual timestamp. The replacer reaches the desktop's accessibility through a thin
// pass-through that can be told to misbehave the way some applications do.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/KeyboardLayoutManager.h"
#include "platform/sim/SimDesktop.h"
#include "records/IncidentLog.h"
#include "records/Telemetry.h"
#include "replace/TextReplacer.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"

namespace tavix::replacetest {

using Outcome = TextReplacer::ReplacementOutcome;
using Path = Outcome::Path;

inline constexpr const char* kEditor = "org.example.editor";

// How an application may mishandle the accessibility calls.
struct AXFaults {
    // The write reports failure and changes nothing.
    bool writeFails = false;
    // The write lands but reports failure.
    bool writeReportsFailure = false;
    // The application changes what it is given (autocorrection).
    std::function<std::u16string(const std::u16string&)> rewrite;
    // How many selection changes work; later ones fail. Negative: all work.
    int selectionSetsAllowed = -1;
    // Reading text back fails once something was written.
    bool readBackFails = false;
    // Virtual seconds every element call takes.
    double answerDelay = 0;
    // Called before the element answers, with the call's name ("setSelectedRange" …): lets a
    // test change the desktop at an exact step of the route.
    std::function<void(std::string_view call)> beforeCall;
    int focusedElementCalls = 0;
    int writes = 0;
};

class FaultyElement : public AccessibleElement {
public:
    FaultyElement(std::shared_ptr<AccessibleElement> inner, AXFaults& faults, Clock& clock)
        : inner_(std::move(inner)), faults_(faults), clock_(clock) {}

    AXStatus role(std::string& out) const override { return wait("role"), inner_->role(out); }
    AXStatus subrole(std::string& out) const override {
        return wait("subrole"), inner_->subrole(out);
    }
    AXStatus selectedRange(TextRange& out) const override {
        return wait("selectedRange"), inner_->selectedRange(out);
    }
    AXStatus setSelectedRange(TextRange range) override {
        wait("setSelectedRange");
        if (faults_.selectionSetsAllowed == 0) return AXStatus::failure;
        if (faults_.selectionSetsAllowed > 0) --faults_.selectionSetsAllowed;
        return inner_->setSelectedRange(range);
    }
    AXStatus selectedText(std::u16string& out) const override {
        return wait("selectedText"), inner_->selectedText(out);
    }
    AXStatus setSelectedText(const std::u16string& text) override {
        wait("setSelectedText");
        if (faults_.writeFails) return AXStatus::failure;
        ++faults_.writes;
        AXStatus status = inner_->setSelectedText(faults_.rewrite ? faults_.rewrite(text) : text);
        return faults_.writeReportsFailure ? AXStatus::cannotComplete : status;
    }
    AXStatus stringForRange(TextRange range, std::u16string& out) const override {
        wait("stringForRange");
        if (faults_.readBackFails && faults_.writes > 0) return AXStatus::cannotComplete;
        return inner_->stringForRange(range, out);
    }
    AXStatus numberOfCharacters(int64_t& out) const override {
        return wait("numberOfCharacters"), inner_->numberOfCharacters(out);
    }
    AXStatus isSettable(AXAttribute attribute, bool& out) const override {
        return wait("isSettable"), inner_->isSettable(attribute, out);
    }
    void setMessagingTimeout(double seconds) override { inner_->setMessagingTimeout(seconds); }
    bool isSameElement(const AccessibleElement& other) const override {
        const auto* faulty = dynamic_cast<const FaultyElement*>(&other);
        return inner_->isSameElement(faulty ? *faulty->inner_ : other);
    }

private:
    void wait(std::string_view call) const {
        if (faults_.beforeCall) faults_.beforeCall(call);
        if (faults_.answerDelay > 0) clock_.sleepFor(faults_.answerDelay);
    }

    std::shared_ptr<AccessibleElement> inner_;
    AXFaults& faults_;
    Clock& clock_;
};

class FaultyTextAccess : public TextAccessService {
public:
    FaultyTextAccess(TextAccessService& inner, Clock& clock) : inner_(inner), clock_(clock) {}
    bool isProcessTrusted(bool prompt) override { return inner_.isProcessTrusted(prompt); }
    std::shared_ptr<AccessibleElement> focusedElement(int pid, double messagingTimeout,
                                                      AXStatus& status) override {
        ++faults.focusedElementCalls;
        auto element = inner_.focusedElement(pid, messagingTimeout, status);
        if (!element) return nullptr;
        return std::make_shared<FaultyElement>(std::move(element), faults, clock_);
    }
    std::optional<Rect> caretBounds(int pid) override { return inner_.caretBounds(pid); }

    AXFaults faults;

private:
    TextAccessService& inner_;
    Clock& clock_;
};

inline std::vector<std::string> repeated(const std::string& key, std::size_t count) {
    return std::vector<std::string>(count, key);
}

inline std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A word ended by Space, as the pipeline hands it to the replacer.
inline WordSegment spaceEndedWord(std::vector<KeyEntry> entries,
                                  std::optional<std::string> targetWord,
                                  std::optional<std::string> sourceWord) {
    WordSegment word;
    word.entries = std::move(entries);
    word.triggerKeyCode = KeyCode::space;
    word.targetWord = std::move(targetWord);
    word.sourceWord = std::move(sourceWord);
    return word;
}

class ReplacerFixture : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/tavix-replace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Nothing here may reach the user's own files, whatever falls back to the defaults.
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);

        ASSERT_TRUE(desktop.enableLayouts({"us", "ru"}));
        settings = std::make_unique<SettingsStore>((dir / "settings.json").string());
        layouts = KeyboardLayoutManager::create(desktop.dispatch(), desktop.inputSources());
        source = desktop.events().createPrivateEventSource();
        incidents =
            std::make_shared<IncidentLog>(desktop.dispatch(), (dir / "state").string(), false);
        telemetry = std::make_shared<Telemetry>(desktop.dispatch().clock(), incidents);
        memo = std::make_shared<AXSupportMemo>(desktop.platform().quirks);
        // What our source posted, as it reaches the application.
        desktop.observeDeliveries([this](const Event& event) {
            if (event.sourceStateID == source->stateID()) {
                posted.push_back(event);
                if (onPosted) onPosted(event);
            }
        });
        desktop.settle();
    }

    void TearDown() override {
        replacerInstance.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Launches an application with one field showing `text` and brings it to the front.
    SimTextField& open(const std::string& bundleID, const std::string& text,
                       SimAxSupport accessibility = SimAxSupport::supported,
                       bool password = false) {
        SimFieldOptions options;
        options.text = text;
        options.accessibility = accessibility;
        options.password = password;
        SimTextField& field = desktop.launchWithField(bundleID, bundleID, options);
        desktop.settle();
        return field;
    }

    int frontPid() { return desktop.workspace().frontmostApplication()->pid; }

    TextReplacer& replacer() {
        if (!replacerInstance) {
            Platform platform = desktop.platform();
            platform.textAccess = &textAccess;
            TextReplacer::Options options;
            options.axMemo = memo;
            options.incidents = incidents;
            options.telemetry = telemetry;
            replacerInstance = std::make_unique<TextReplacer>(platform, *settings, layouts, source,
                                                              std::move(options));
        }
        return *replacerInstance;
    }

    void setAccessibilityRoute(bool enabled) {
        ASSERT_TRUE(settings->setBool("axReplacementEnabled", enabled));
    }

    std::vector<KeyEntry> keysOf(const std::string& text) {
        std::vector<KeyEntry> entries;
        const std::vector<SimKeyStroke> strokes = desktop.keyStrokesFor(text, "us").value();
        for (const SimKeyStroke& stroke : strokes) {
            entries.push_back(KeyEntry{stroke.keyCode, stroke.modifiers});
        }
        return entries;
    }

    // Runs the replacement on the replacement worker's queue, as the pipeline does, and lets
    // the desktop settle afterwards.
    Outcome onWorker(const std::function<Outcome()>& replacement) {
        std::optional<Outcome> outcome;
        desktop.dispatch().globalQueue(QualityOfService::userInteractive).async([&] {
            outcome = replacement();
        });
        desktop.settle();
        desktop.wait(0.5);
        EXPECT_TRUE(outcome.has_value()) << "the replacement did not return";
        return outcome.value_or(Outcome{});
    }

    // "ghbdtn" → "привет", typed in the editor, ended with Space.
    Outcome replaceGhbdtn(std::shared_ptr<ReplacementCancellation> token = nullptr,
                          std::optional<std::string> bundleID = std::string(kEditor)) {
        return onWorker([&] {
            return replacer().replaceWord(spaceEndedWord(keysOf("ghbdtn"), "привет", "ghbdtn"),
                                          "ru", 0, {}, token, bundleID);
        });
    }

    // The key-downs our source posted: "#51" for a key (with "+flags" when it has any), the
    // text for a Unicode press.
    std::vector<std::string> typed() const {
        std::vector<std::string> keys;
        for (const Event& event : posted) {
            if (event.type != EventType::keyDown) continue;
            if (!event.unicodeText.empty()) {
                keys.push_back(utf16ToUtf8(event.unicodeText));
            } else {
                std::string key = "#" + std::to_string(event.keyCode);
                if (event.flags) key += "+" + std::to_string(event.flags);
                keys.push_back(key);
            }
        }
        return keys;
    }

    std::vector<nlohmann::json> incidentLines() {
        std::vector<nlohmann::json> lines;
        for (const std::string& line : incidents->recent(100)) {
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }

    std::filesystem::path dir;
    SimDesktop desktop;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<KeyboardLayoutManager> layouts;
    std::shared_ptr<EventSource> source;
    std::shared_ptr<IncidentLog> incidents;
    std::shared_ptr<Telemetry> telemetry;
    std::shared_ptr<AXSupportMemo> memo;
    FaultyTextAccess textAccess{desktop.textAccess(), desktop.dispatch().clock()};
    std::vector<Event> posted;
    std::function<void(const Event&)> onPosted;
    std::unique_ptr<TextReplacer> replacerInstance;
    // The token of a test that hands one to the replacer and lets its setup reach it.
    std::shared_ptr<ReplacementCancellation> token;
    // A scheduled block a test keeps alive until it ends.
    SourceToken timer;
};

}  // namespace tavix::replacetest

namespace tavix {
// Lets gtest print outcomes found by argument-dependent lookup.
inline void PrintTo(const TextReplacer::ReplacementOutcome& outcome, std::ostream* out) {
    *out << "{completed " << outcome.completed << ", verified " << outcome.verified << ", path "
         << TextReplacer::ReplacementOutcome::rawValue(outcome.path) << ", axFallback "
         << outcome.axFallback.value_or("-") << ", triggerPending " << outcome.triggerPending
         << "}";
}
}  // namespace tavix
