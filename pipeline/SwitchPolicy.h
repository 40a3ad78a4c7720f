// Pure decision rules the pipeline applies on top of the scorer's per-word analysis: which
// trailing split of a word to believe, whether a run of short or doubtful words is switched
// together and to which layout, and when such a run must be refused. No state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/SwitchDecision.h"

namespace tavix {

class LanguageProfileManager;

namespace SwitchPolicy {

// One word of a candidate run.
struct RunWord {
    std::string onScreen;  // rendered in the current layout, lower-cased
    std::string target;    // the same keys rendered in the run's target layout, lower-cased
    double currentScore = 0;
    double targetScore = 0;
    bool readsAsTarget = false;  // the target rendering reads as a word of the target language
    bool switchesAlone = false;  // the scorer switches the word on its own
    bool noWordAsTyped = false;  // the letters on screen are clearly no word of their language
    bool operator==(const RunWord&) const = default;
};

// One way of reading a word that ends in dual-role keys.
struct TrailingSplit {
    int trailingCount = 0;  // trailing keys left out of the word (they stay punctuation)
    bool switches = false;  // the shortened word's analysis has a target layout
    bool currentWordIsDictionary = false;  // the shortened word is a real word as typed
    bool operator==(const TrailingSplit&) const = default;
};

// The trailing count to believe: the shortest split that leaves a real word as typed, else the
// shortest switching split, else the last `punctuationOnly` keys, which type a letter in no
// layout, as the punctuation they type here ("программ." typed on ua, whose period is "/" on
// us, ends in a full stop; "W." typed on us may be "Цю" and waits whole); 0 for none.
int chooseTrailingSplit(const std::vector<TrailingSplit>& splits, int punctuationOnly);

// The highest-scoring layout other than the current one; of equal scores the earlier wins.
std::optional<std::pair<std::string, double>> bestAlternative(const LayoutScores& scores,
                                                              std::string_view currentLayoutID);

// The layout with the highest score summed over every word of a run; ties to the earlier.
std::optional<std::string> combinedBest(const std::vector<LayoutScores>& wordScores);

// The layout a run of words should be switched to: the top summed layout, if it is not the
// current one, beats the current layout by a clear geometric-mean ratio over at least two
// words, and reaches the threshold in sum.
std::optional<std::string> runTarget(const std::vector<LayoutScores>& wordScores,
                                     std::string_view currentLayoutID, double threshold);

// True when the run would turn into Latin-script words none of which is a real word of the
// target language.
bool rejectsRun(const std::vector<std::string>& targetWords, std::string_view targetCode,
                const LanguageProfileManager& profiles);

// True when the run has a word strong enough to carry it: one the scorer switches on its own, or
// one of four letters or more whose target rendering reads as a word of the target language.
// Two such words of three letters carry it together when one of them is clearly no word as
// typed ("еру шыщ" is "the iso"; "tls cfg", Russian "еды сап", may well be meant). Shorter
// words never do.
bool carriesRun(const std::vector<RunWord>& words);

// True when at least one word gives a reason to switch: same script on both sides (or an
// unclassified one), not a real word as typed, or a real target word scoring at least three
// times its current score.
bool acceptsRun(const std::vector<RunWord>& words, std::string_view currentCode,
                std::string_view targetCode, const LanguageProfileManager& profiles);

// True when the run would change a real word of four letters or more as typed ("Keys" in "Keys
// (pkeys)") while none of its other words is a dictionary word of the target language: letters
// that merely read like that language do not outweigh a real word.
bool overridesKnownWord(const std::vector<RunWord>& words, std::string_view currentCode,
                        std::string_view targetCode, const LanguageProfileManager& profiles);

}  // namespace SwitchPolicy

}  // namespace tavix
