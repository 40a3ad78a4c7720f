// The scorer as the application builds it for a set of enabled layouts — real xkb layouts, the
// installed profiles with their conflict words — but outside any running pipeline, on a
// simulated desktop: what `tavix analyze`, the quality tool and the benchmarks judge words with.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/KeyEntry.h"
#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/LanguageProfileManager.h"
#include "language/LanguageScorer.h"
#include "platform/sim/SimDesktop.h"

namespace tavix {

class SettingsStore;

class ScorerWorkbench {
public:
    // Enables `layouts` in order (those xkb does not know are listed in unknownLayouts()) and
    // loads the profiles serving them from `profileDirectory` (empty: the installed ones).
    // `settings` (may be null) gives the scorer its word lists and trigger settings.
    ScorerWorkbench(const std::vector<std::string>& layouts, const std::string& profileDirectory,
                    const SettingsStore* settings = nullptr);

    const std::vector<std::string>& unknownLayouts() const { return unknownLayouts_; }

    // The keys that type `text` on `layout`, as the key intake records them; none when the
    // layout cannot type it.
    std::optional<std::vector<KeyEntry>> keysFor(const std::string& text,
                                                 const std::string& layout);

    SimDesktop& desktop() { return desktop_; }
    KeyboardLayoutManager& layouts() { return *layouts_; }
    KeycodeTranslator& translator() { return *translator_; }
    const LanguageProfileManager& profiles() const { return *profiles_; }
    LanguageScorer& scorer() { return *scorer_; }

private:
    SimDesktop desktop_;
    std::vector<std::string> unknownLayouts_;
    std::shared_ptr<KeyboardLayoutManager> layouts_;
    std::shared_ptr<KeycodeTranslator> translator_;
    std::shared_ptr<LanguageProfileManager> profiles_;
    std::unique_ptr<LanguageScorer> scorer_;
};

}  // namespace tavix
