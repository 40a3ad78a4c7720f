// What the application shell and a user interface may ask of the running correction pipeline,
// all on the main thread: pausing it, the popover's actions, the user's own layout switches and
// what the last correction was. It keeps the callers away from the pipeline's tap-thread
// internals; every operation hops to the tap thread itself where it must.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/AutoSwitcher.h"

namespace tavix {

class CorrectionControls {
public:
    explicit CorrectionControls(std::shared_ptr<AutoSwitcher> switcher);

    // Automatic correction on and not paused. Any thread.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    // The popover's "don't switch this word": the last corrected word, within 15 s, becomes a
    // never-switch word. True when it did (the popover closes).
    bool dontSwitchRecentWord();
    // Adds the frontmost application to the excluded applications or takes it out. False when
    // there is none or it is Tavix itself.
    bool toggleFrontAppExcluded();
    // The word (lower-cased) becomes a never-switch word; it leaves the learned words and the
    // undo counts.
    void addNoSwitchWord(const std::string& word);
    // Counts a reverted correction; the second one learns the word.
    void recordImplicitUndo(const std::string& word);
    // The user switched the layout (the hotkey); a switch back to the layout the last correction
    // came from reverts it.
    void noteManualLayoutSwitch();
    // The selected layout changed; unless the pipeline made the change it is a manual switch.
    void noteLayoutChange(const std::optional<std::string>& currentLayoutID);

    // Any thread.
    AutoSwitcher::LastReplacement lastReplacement() const;
    bool isReplacementInFlight() const { return switcher_->isReplacementInFlight(); }
    // The layout now selected is the one a replacement under way or one finished less than
    // 2 s ago switched to.
    bool isOwnLayoutChange(const std::optional<std::string>& currentLayoutID) const;
    std::vector<std::string> publishedLanguageCodes() const;

private:
    std::shared_ptr<AutoSwitcher> switcher_;
};

}  // namespace tavix
