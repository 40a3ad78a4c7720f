// Technical prose borrows terms of another script that no dictionary lists: "cgroups", "tmpfs"
// and "sysfs" in Russian text. Typed without switching they come out as letters of no word
// ("спкщгзы"), and their own rendering reads as no dictionary word either, so neither score
// switches them. After a telling word of the current language, letters that read below its
// ordinary words, where the other script's letters read as an ordinary term by a clear margin,
// are such a term.
#include <algorithm>

#include "language/ScriptFamily.h"
#include "pipeline/AutoSwitcher.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

// Shorter terms ("cd", "ldd") are too often abbreviations or slang of the prose's language
// ("хз", "тлф"), or render as one of its words ("hdb" as "рви").
constexpr std::size_t kMinTermLength = 4;

bool allCapitals(std::string_view text) {
    const std::u32string decoded = decodeUtf8(text);
    return std::all_of(decoded.begin(), decoded.end(), [](char32_t c) { return isUppercase(c); });
}

}  // namespace

std::optional<SwitchAnalysis::Target> AutoSwitcher::termInProse(const FinishedWord& word) const {
    const SwitchAnalysis& analysis = word.analysis;
    // The prose: the last telling word was of this layout's language.
    if (analysis.decision == SwitchDecision::noSwitch ||
        analysis.decision == SwitchDecision::codeDetected ||
        analysis.decision == SwitchDecision::noProfiles || writtenLayoutID_ != word.currentLayoutID)
        return std::nullopt;
    const LanguageProfile* current = profileManager_->profileByInputSourceID(word.currentLayoutID);
    if (!current) return std::nullopt;
    const std::string_view typed = LanguageScorer::withoutEdgePunctuation(analysis.currentWord);
    // Capitals are abbreviations, which the prose's language has of any letters ("МЗФ").
    if (!onlyLetters(typed) || allCapitals(typed) || graphemeCount(typed) < kMinTermLength ||
        ignoredWords_.contains(toLower(analysis.currentWord)) ||
        profileManager_->isKnownWord(typed, current->code))
        return std::nullopt;
    const std::optional<double> here = scorer_->letterEvidence(typed, current->code);
    if (!here || *here > -LanguageScorer::kNeutralLetterEvidence) return std::nullopt;
    // Letters reading below the ordinary but not clearly as no word need a term reading at
    // least as ordinary there.
    const bool clearlyNoWord = *here <= -LanguageScorer::kMinLetterEvidence;

    std::optional<SwitchAnalysis::Target> found;
    for (const auto& [id, rendering] : analysis.renderings) {
        if (id == word.currentLayoutID) continue;
        const LanguageProfile* profile = profileManager_->profileByInputSourceID(id);
        const std::string_view there = LanguageScorer::withoutEdgePunctuation(rendering);
        // Keys that are letters here and punctuation there end the term ("спкщгзыб" is
        // "cgroups,"); the other way round they are the prose's punctuation ("ctx." is no
        // "сечю").
        if (!profile || !onlyLetters(there) || scriptFamilyOf(there) == scriptFamilyOf(typed) ||
            graphemeCount(there) > graphemeCount(typed))
            continue;
        // Only Latin terms on the weaker evidence: they are common in other scripts' prose,
        // the reverse is rare, and a lenient letter model of a large alphabet reads many
        // Latin tokens' renderings as ordinary ("ifreq" as "шакуй").
        if (!clearlyNoWord && scriptFamilyOf(there) != ScriptFamily::latin) continue;
        const bool known = profileManager_->isKnownWord(there, profile->code);
        const std::optional<double> evidence = scorer_->letterEvidence(there, profile->code);
        const double floor = clearlyNoWord ? -LanguageScorer::kMinLetterEvidence : 0.0;
        if (!known && (!evidence || *evidence < floor ||
                       *evidence - *here < LanguageScorer::kMinLetterEvidence))
            continue;
        // Two scripts of other languages both reading it: no telling which.
        if (found) return std::nullopt;
        const InputSourceRef source = enabledLayoutSource(id);
        if (!source) return std::nullopt;
        found = SwitchAnalysis::Target{id, source};
    }
    if (found) {
        log::info(LogCategory::pipeline, "'{}' is no word of the prose: a term typed in {}",
                  analysis.currentWord, found->id);
    }
    return found;
}

void AutoSwitcher::noteSwitchFromProse(const std::string& fromLayoutID, bool leavesProse) {
    interruptedProseLayoutID_ = leavesProse ? fromLayoutID : std::string();
}

std::optional<std::string> AutoSwitcher::proseLetterBetweenTerms(const FinishedWord& word) const {
    const SwitchAnalysis& analysis = word.analysis;
    const std::string& proseID = interruptedProseLayoutID_;
    if (proseID.empty() || proseID == word.currentLayoutID || word.trailingCount != 0 ||
        word.triggerKeyCode != KeyCode::space || word.triggerFlags != 0 ||
        graphemeCount(analysis.currentWord) != 1 || !onlyLetters(analysis.currentWord) ||
        ignoredWords_.contains(toLower(analysis.currentWord)))
        return std::nullopt;
    const LanguageProfile* current = profileManager_->profileByInputSourceID(word.currentLayoutID);
    const LanguageProfile* prose = profileManager_->profileByInputSourceID(proseID);
    if (!current || !prose || profileManager_->isKnownWord(analysis.currentWord, current->code))
        return std::nullopt;
    const auto rendering = std::find_if(analysis.renderings.begin(), analysis.renderings.end(),
                                        [&](const auto& r) { return r.first == proseID; });
    if (rendering == analysis.renderings.end() || !onlyLetters(rendering->second) ||
        scriptFamilyOf(rendering->second) == scriptFamilyOf(analysis.currentWord) ||
        !profileManager_->isKnownWord(rendering->second, prose->code))
        return std::nullopt;
    log::info(LogCategory::pipeline, "'{}' between terms is the prose's '{}'", analysis.currentWord,
              rendering->second);
    return rendering->second;
}

}  // namespace tavix
