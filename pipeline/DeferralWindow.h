// Words too short or too doubtful to be switched alone wait here for the words that follow;
// when the run as a whole clearly belongs to another layout the pipeline converts all of it in
// one replacement, and a word that contradicts the run ends the window without a change.
//
// A plain value: the rules that admit a word, end the window or name the run's target layout,
// with no threads, desktop or records. The pipeline owns one on its tap thread and records
// what closing it returns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/SwitchDecision.h"
#include "pipeline/FinishedWord.h"
#include "records/StatisticsRecords.h"
#include "replace/WordSegment.h"

namespace tavix {

class DeferralWindow {
public:
    // A waiting word. Its segment holds the keys, the trigger and the word on screen; the
    // target rendering is filled in only when the run is converted.
    struct Word {
        WordSegment segment;
        LayoutScores perLayoutScores;
        std::string bestLayoutID;  // the layout the word leans to
        // The layouts that type the same text as that one, it included (ru and ua type most
        // Russian words alike): the word leans to each of them as much.
        std::vector<std::string> leanLayoutIDs;
    };

    // What a finished word does to a window holding words.
    struct RunVerdict {
        // The layout the whole run should be switched to (still subject to the renderings'
        // checks), or none.
        std::optional<std::string> targetLayoutID;
        // The outcome the window ends with, when the word ends it.
        std::optional<std::string> endOutcome;
    };

    // A below-threshold word starts a window only when another layout scores at least this.
    static constexpr double kMinSeedScore = 1.0;
    // A word leaning to another layout by at least this ends a window it disagrees with; a
    // weaker disagreement leaves the window for the words that follow.
    static constexpr double kMinMisalignScore = 1.0;
    // A layout claims a word only when it also scores this multiple of the current layout: a
    // word typed on ru whose ua rendering differs in a letter scores about alike on both, which
    // says nothing about where it belongs.
    static constexpr double kMinClaimLead = 2.0;

    // At most `capacity` words wait; a new word then pushes the oldest out (it stays as typed).
    // 0 or less: no limit.
    void setCapacity(int capacity) { capacity_ = capacity; }
    int capacity() const { return capacity_; }

    bool empty() const { return words_.empty(); }
    std::size_t size() const { return words_.size(); }
    const std::vector<Word>& words() const { return words_; }
    // The window was started by a below-threshold word rather than an ambiguous one.
    bool seededByRescue() const { return seededByRescue_; }

    // The trigger a word waits with: its character, unless the word ended in trailing keys kept
    // as punctuation. Those stand on screen between the word and its trigger, where a segment of
    // a joint replacement has no room for them, so such a word ends the run like a Return does
    // and a later conversion never erases the wrong characters.
    static std::optional<std::string> waitingTrigger(const FinishedWord& word);

    // An ambiguous word waits when it ends in a character, leans to some other layout and
    // agrees with every waiting word. Returns the layout it leans to when it joined.
    std::optional<std::string> admitAmbiguous(const FinishedWord& word);
    // Any other word without a target: a below-threshold word leaning to another layout starts
    // an empty window; a below-threshold or too-short word that no other layout claims more
    // than the run's extends a window. False: the word breaks the window, and the caller ends
    // it. A neutral word (one every layout types alike, a word of the run's language: "tun"
    // amid German typed on us) extends a window and changes nothing in it.
    bool admitDoubtful(const FinishedWord& word, bool neutral = false);

    // How a finished word bears on the waiting run (call only while words wait): whether the run
    // with this word switches as a whole, and to which layout, under the sensitivity's
    // threshold.
    // A neutral word gives no verdict: the run goes on past it.
    RunVerdict judgeRun(const SwitchAnalysis& analysis, std::string_view currentLayoutID,
                        double threshold, bool neutral = false) const;

    // A space typed after the newest word's punctuation trigger (", "): it stands between that
    // word and the next, and the run goes on across it. False when no word waits, the newest
    // ended in a space, or a space follows its trigger already: the caller ends the window.
    bool continueAfterTrigger(std::string_view text);

    // Backspace brings the newest word back for editing.
    Word takeNewest();
    // Ends the window. Returns the record of it when words were waiting.
    std::optional<DeferredWindowEvent> close(std::string outcome);

private:
    // Whether the waiting word and a word leaning to `layoutID` lean the same way: to the same
    // layout, or to layouts typing the same text for one of them, or to a layout the waiting
    // word nearly leaned to as well.
    static bool agrees(const Word& waiting, const SwitchAnalysis& analysis,
                       const std::string& layoutID);
    // Whether `layoutID`, scoring `score`, claims the word: at least kMinMisalignScore and
    // kMinClaimLead times the current layout's score.
    static bool claims(const SwitchAnalysis& analysis, std::string_view currentLayoutID,
                       double score);
    void append(const FinishedWord& word, const std::string& bestLayoutID);

    std::vector<Word> words_;
    bool seededByRescue_ = false;
    int capacity_ = 2;  // until the sensitivity sets it
};

}  // namespace tavix
