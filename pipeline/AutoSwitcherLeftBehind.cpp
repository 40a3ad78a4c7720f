// A switch often comes a few words late: words both layouts type alike ("Die", "sollte") say
// nothing, and a word the dictionary lacks or one that reads as code does not switch alone
// ("Statusyeile", "EFI/Firmware" typed on us for German "Statuszeile", "EFI-Firmware"). When a
// word then switches, the words typed just before it in the same breath were typed with the
// same layout in mind; those that are plainly better in the target layout go along with it.
#include <algorithm>

#include "language/KeycodeTranslator.h"
#include "language/ScriptFamily.h"
#include "pipeline/AutoSwitcher.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

bool hasLetter(std::string_view text) {
    const std::u32string decoded = decodeUtf8(text);
    return std::any_of(decoded.begin(), decoded.end(), isLetter);
}

}  // namespace

bool AutoSwitcher::leftBehindInLayout(const std::string& onScreen, const std::string& rendered,
                                      const std::string& currentLayoutID,
                                      const std::string& targetID) const {
    const LanguageProfile* current = profileManager_->profileByInputSourceID(currentLayoutID);
    const LanguageProfile* target = profileManager_->profileByInputSourceID(targetID);
    if (!current || !target || !hasLetter(onScreen) || !hasLetter(rendered)) return false;
    // Only within one script: across scripts a word the switch left alone was judged on its
    // letters already, and a name or slang word of one language is easily a word of the other.
    if (scriptFamilyOf(onScreen) != scriptFamilyOf(rendered)) return false;
    if (ignoredWords_.contains(toLower(onScreen))) return false;
    const std::string_view typed = LanguageScorer::withoutEdgePunctuation(onScreen);
    const std::string_view there = LanguageScorer::withoutEdgePunctuation(rendered);
    if (profileManager_->isKnownWord(typed, current->code)) return false;
    const bool readsHere = scorer_->readsAsWordOf(typed, current->code);
    // Keys typing code marks here and a typist's punctuation there ("EFI/Firmware",
    // "@dumpable@", "*optional(" for "EFI-Firmware", "\"dumpable\"", "(optional)").
    if (LanguageScorer::codeIndicatorCount(typed) > LanguageScorer::codeIndicatorCount(there) &&
        (!readsHere || sameLetters(onScreen, rendered)))
        return true;
    if (profileManager_->isKnownWord(there, target->code)) return !readsHere;
    // Letters that read better there, by both languages' letters taken together: neither
    // model alone is fair to the other's words ("Statusyeile" reads as English about as well as
    // "Statuszeile" does, and as German far worse).
    if (!scorer_->readsAsWordOf(there, target->code)) return false;
    double lead = 0;
    for (const std::string& code : {current->code, target->code}) {
        const std::optional<double> better = scorer_->letterEvidence(there, code);
        const std::optional<double> worse = scorer_->letterEvidence(typed, code);
        if (!better || !worse) return false;
        lead += *better - *worse;
    }
    return lead >= LanguageScorer::kMinLetterEvidence;
}

std::optional<std::vector<WordSegment>> AutoSwitcher::wordsLeftBehind(const FinishedWord& word,
                                                                      const RunKeys& run,
                                                                      const std::string& targetID) {
    if (word.trailingCount != 0 || recentRunLayoutID_ != word.currentLayoutID ||
        word.triggerKeyCode != KeyCode::space || word.triggerFlags != 0)
        return std::nullopt;
    const InputSourceRef shown = enabledLayoutSource(word.currentLayoutID);
    const InputSourceRef target = enabledLayoutSource(targetID);
    if (!shown || !target) return std::nullopt;
    // The words typed since the last correction.
    std::optional<std::vector<std::vector<KeyEntry>>> words =
        runWordsBefore(run, runCorrectionKeys_);
    if (!words) return std::nullopt;

    // Back from the switching word: words typed alike and words better in the target, up to
    // the first word that is neither.
    std::vector<WordSegment> taken;
    std::size_t keep = 0;  // of `taken`, up to the earliest word that changes
    for (auto keys = words->rbegin(); keys != words->rend(); ++keys) {
        std::optional<std::string> onScreen = translator_->string(*keys, shown);
        const std::optional<std::string> rendered = translator_->string(*keys, target);
        if (keys->empty() || !onScreen || !rendered) break;
        const bool alike = *onScreen == *rendered;
        if (!alike && !leftBehindInLayout(*onScreen, *rendered, word.currentLayoutID, targetID))
            break;
        WordSegment segment;
        segment.entries = *keys;
        segment.triggerKeyCode = KeyCode::space;
        segment.sourceWord = std::move(onScreen);
        segment.triggerSourceChar.emplace(1, ' ');
        taken.push_back(std::move(segment));
        if (!alike) keep = taken.size();
    }
    if (keep == 0) return std::nullopt;
    taken.resize(keep);
    std::reverse(taken.begin(), taken.end());
    log::info(LogCategory::pipeline, "Taking {} words typed before '{}' along to {}", taken.size(),
              word.sourceWord(), targetID);
    return taken;
}

}  // namespace tavix
