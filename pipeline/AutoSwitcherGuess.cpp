// Layouts of one script (ru and ua) leave a switch from a third layout a guess: "ntrcn" typed on
// us is "текст" on both, and "Afqks" is Russian "Файлы" and Ukrainian "Файлі". The words typed
// after such a switch show which language is being written, and the layout follows them.
#include <algorithm>

#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/ScriptFamily.h"
#include "pipeline/AutoSwitcher.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

// Shorter words are too often words of both languages, or of neither dictionary.
constexpr std::size_t kMinTellingLength = 4;
// Dictionaries have gaps (the Russian one lacks "установлено", the Ukrainian one has it): one
// telling word is not yet the language being written.
constexpr int kMinWrittenWords = 2;

}  // namespace

std::vector<std::string> AutoSwitcher::sameScriptLayouts(const RunKeys& words,
                                                         const std::string& currentLayoutID,
                                                         const std::string& targetID) const {
    std::vector<std::string> found;
    const InputSourceRef targetSource = enabledLayoutSource(targetID);
    const LanguageProfile* targetProfile = profileManager_->profileByInputSourceID(targetID);
    if (!targetSource || !targetProfile) return found;
    std::vector<std::optional<std::string>> targetWords;
    for (const auto* keys : words) targetWords.push_back(translator_->string(*keys, targetSource));
    for (const KeyboardLayout& layout : layouts_->enabledLayouts()) {
        if (layout.id == targetID || layout.id == currentLayoutID) continue;
        const LanguageProfile* profile = profileManager_->profileByInputSourceID(layout.id);
        if (!profile || profile->code == targetProfile->code) continue;
        // A layout of the same script types the words alike or a letter apart.
        bool sameScript = true;
        for (std::size_t i = 0; i < words.size() && sameScript; ++i) {
            const std::optional<std::string> rendered =
                translator_->string(*words[i], layout.source);
            sameScript = rendered && targetWords[i] &&
                         scriptFamilyOf(*rendered) == scriptFamilyOf(*targetWords[i]);
        }
        if (sameScript) found.push_back(layout.id);
    }
    return found;
}

void AutoSwitcher::noteSwitchGuess(const RunKeys& words, const std::string& currentLayoutID,
                                   const std::string& targetID) {
    guessSiblingIDs_ = sameScriptLayouts(words, currentLayoutID, targetID);
    guessedLayoutID_ = guessSiblingIDs_.empty() ? std::string() : targetID;
}

void AutoSwitcher::forgetSwitchGuess() {
    guessedLayoutID_.clear();
    guessSiblingIDs_.clear();
}

std::optional<SwitchAnalysis::Target> AutoSwitcher::writtenLanguageTarget(
    const FinishedWord& word) {
    const SwitchAnalysis& analysis = word.analysis;
    if (guessedLayoutID_.empty() || word.currentLayoutID != guessedLayoutID_) return std::nullopt;
    if (analysis.decision == SwitchDecision::codeDetected ||
        graphemeCount(analysis.currentWord) < kMinTellingLength)
        return std::nullopt;
    const LanguageProfile* current = profileManager_->profileByInputSourceID(word.currentLayoutID);
    if (!current) return std::nullopt;
    const bool knownHere = profileManager_->isKnownWord(analysis.currentWord, current->code);

    std::optional<std::string> follow;
    bool knownInSibling = false;
    for (const std::string& id : guessSiblingIDs_) {
        const auto rendering = std::find_if(analysis.renderings.begin(), analysis.renderings.end(),
                                            [&](const auto& r) { return r.first == id; });
        const LanguageProfile* profile = profileManager_->profileByInputSourceID(id);
        if (rendering == analysis.renderings.end() || !profile) continue;
        if (!profileManager_->isKnownWord(rendering->second, profile->code)) continue;
        knownInSibling = true;
        if (!follow) follow = id;
    }
    // A word only the guessed language knows settles the guess; one both know says nothing.
    if (knownHere) {
        if (!knownInSibling) forgetSwitchGuess();
        return std::nullopt;
    }
    if (!follow || ignoredWords_.contains(toLower(analysis.currentWord))) return std::nullopt;
    InputSourceRef source = enabledLayoutSource(*follow);
    if (!source) return std::nullopt;
    log::info(LogCategory::pipeline, "Following the language written: '{}' is a word of {} only",
              analysis.currentWord, *follow);
    return SwitchAnalysis::Target{*follow, source};
}

std::optional<std::vector<WordSegment>> AutoSwitcher::guessedWordsOnScreen(
    const FinishedWord& word, const std::string& targetID) {
    // The run of keys since the last correction, kept while only typing follows it, renders in
    // its layout what stands on screen. It must start with the guessing switch's words.
    if (!runHoldsCorrection_ || guessedLayoutID_.empty() || word.trailingCount != 0 ||
        recentRunLayoutID_ != word.currentLayoutID || word.currentLayoutID != guessedLayoutID_ ||
        word.triggerKeyCode != KeyCode::space || word.triggerFlags != 0)
        return std::nullopt;
    const InputSourceRef shown = enabledLayoutSource(word.currentLayoutID);
    const InputSourceRef target = enabledLayoutSource(targetID);
    const LanguageProfile* targetProfile = profileManager_->profileByInputSourceID(targetID);
    const LanguageProfile* guessedProfile =
        profileManager_->profileByInputSourceID(guessedLayoutID_);
    if (!shown || !target || !targetProfile) return std::nullopt;
    std::optional<std::vector<std::vector<KeyEntry>>> words = runWordsBefore({&word.entries}, 0);
    if (!words) return std::nullopt;
    std::vector<WordSegment> written;
    for (std::vector<KeyEntry>& keys : *words) {
        std::optional<std::string> onScreen = translator_->string(keys, shown);
        const std::optional<std::string> rendered = translator_->string(keys, target);
        if (keys.empty() || !onScreen || !rendered) return std::nullopt;
        // Only words the guess could have gone either way on: never a word of the guessed
        // language that is none there ("Удалённый" as "Удал'нній").
        if (*rendered != *onScreen && guessedProfile &&
            profileManager_->isKnownWord(*onScreen, guessedProfile->code) &&
            !profileManager_->isKnownWord(*rendered, targetProfile->code))
            return std::nullopt;
        WordSegment segment;
        segment.entries = std::move(keys);
        segment.triggerKeyCode = KeyCode::space;
        segment.sourceWord = std::move(onScreen);
        segment.triggerSourceChar = " ";
        written.push_back(std::move(segment));
    }
    log::info(LogCategory::pipeline, "Taking the {} words written since the guess along",
              written.size());
    return written;
}

std::optional<std::vector<std::vector<KeyEntry>>> AutoSwitcher::runWordsBefore(
    const RunKeys& run, std::size_t fromKey) const {
    if (run.empty() || fromKey > recentRun_.size()) return std::nullopt;
    std::vector<std::vector<KeyEntry>> words(1);
    for (auto key = recentRun_.begin() + static_cast<std::ptrdiff_t>(fromKey);
         key != recentRun_.end(); ++key) {
        if (key->keyCode == KeyCode::space && key->flags == 0) {
            words.emplace_back();
        } else {
            words.back().push_back(*key);
        }
    }
    // The run ends with the words of `run`, each followed by a space, the last one by the space
    // that ended it.
    if (words.size() < run.size() + 2 || !words.back().empty()) return std::nullopt;
    words.pop_back();
    for (auto keys = run.rbegin(); keys != run.rend(); ++keys) {
        if (words.back() != **keys) return std::nullopt;
        words.pop_back();
    }
    return words;
}

void AutoSwitcher::noteKeptWord(const FinishedWord& word) {
    const SwitchAnalysis& analysis = word.analysis;
    const std::string core(LanguageScorer::withoutEdgePunctuation(analysis.currentWord));
    if (graphemeCount(core) < kMinTellingLength) return;
    const LanguageProfile* current = profileManager_->profileByInputSourceID(word.currentLayoutID);
    if (!current || !profileManager_->isKnownWord(core, current->code)) return;
    // A word both languages know ("die", "Hand") tells nothing.
    for (const auto& [id, rendering] : analysis.renderings) {
        const LanguageProfile* profile = profileManager_->profileByInputSourceID(id);
        if (id == word.currentLayoutID || !profile || profile->code == current->code) continue;
        if (profileManager_->isKnownWord(LanguageScorer::withoutEdgePunctuation(rendering),
                                         profile->code))
            return;
    }
    noteWrittenLayout(word.currentLayoutID);
}

void AutoSwitcher::restartWrittenLayout(const std::string& layoutID) {
    noteWrittenLayout({});
    noteWrittenLayout(layoutID);
}

bool AutoSwitcher::writesLanguageOf(const std::string& layoutID) const {
    return !layoutID.empty() && writtenLayoutID_ == layoutID && writtenWords_ >= kMinWrittenWords;
}

void AutoSwitcher::noteWrittenLayout(const std::string& layoutID) {
    // A telling word, a correction or a break: a layout switched on a guess is no longer one.
    forgetTentativeSwitch();
    if (layoutID.empty()) interruptedProseLayoutID_.clear();
    if (!layoutID.empty() && layoutID == writtenLayoutID_) {
        ++writtenWords_;
    } else {
        writtenLayoutID_ = layoutID;
        writtenWords_ = layoutID.empty() ? 0 : 1;
    }
}

bool AutoSwitcher::isBorrowedWord(const FinishedWord& word,
                                  const SwitchAnalysis::Target& target) const {
    if (!writesLanguageOf(word.currentLayoutID)) return false;
    const auto& renderings = word.analysis.renderings;
    const auto rendering = std::find_if(renderings.begin(), renderings.end(),
                                        [&](const auto& r) { return r.first == target.id; });
    if (rendering == renderings.end()) return false;
    if (sameLetters(rendering->second, word.analysis.currentWord)) return true;
    // Within one script, a rendering the other language does not know either is no slip of the
    // layout: a name or a command of the prose ("bzcat" in German text, not "bycat"); nor is
    // a word whose letters read as the prose's language ("токены" in Russian text, although
    // "токені" is Ukrainian).
    const LanguageProfile* profile = profileManager_->profileByInputSourceID(target.id);
    const LanguageProfile* current = profileManager_->profileByInputSourceID(word.currentLayoutID);
    if (!profile || !current ||
        scriptFamilyOf(rendering->second) != scriptFamilyOf(word.analysis.currentWord))
        return false;
    return !profileManager_->isKnownWord(LanguageScorer::withoutEdgePunctuation(rendering->second),
                                         profile->code) ||
           scorer_->readsAsWordOf(LanguageScorer::withoutEdgePunctuation(word.analysis.currentWord),
                                  current->code);
}

std::optional<SwitchAnalysis::Target> AutoSwitcher::tentativeSwitchBack(const FinishedWord& word) {
    const SwitchAnalysis& analysis = word.analysis;
    if (tentativeFromLayoutID_.empty() || word.currentLayoutID != tentativeToLayoutID_ ||
        analysis.target || ignoredWords_.contains(toLower(analysis.currentWord)))
        return std::nullopt;
    const auto& renderings = analysis.renderings;
    const auto left = std::find_if(renderings.begin(), renderings.end(), [&](const auto& r) {
        return r.first == tentativeFromLayoutID_;
    });
    const LanguageProfile* leftProfile =
        profileManager_->profileByInputSourceID(tentativeFromLayoutID_);
    const LanguageProfile* current = profileManager_->profileByInputSourceID(word.currentLayoutID);
    if (left == renderings.end() || !leftProfile || !current) return std::nullopt;
    const std::string_view there = LanguageScorer::withoutEdgePunctuation(left->second);
    const std::string_view here = LanguageScorer::withoutEdgePunctuation(analysis.currentWord);
    const bool wordThere = profileManager_->isKnownWord(there, leftProfile->code) &&
                           !profileManager_->isKnownWord(here, current->code);
    const InputSourceRef source = enabledLayoutSource(tentativeFromLayoutID_);
    if (!source) return std::nullopt;
    const SwitchAnalysis::Target back{tentativeFromLayoutID_, source};
    // Three letters will do when the letters stay as they are and only the layout goes back
    // ("mit"), if they read as no word here: dictionaries have gaps (the Russian one lacks
    // "сокетам", the Ukrainian one has it). Capitals are abbreviations, no language's ("XML").
    const bool sameText = sameLetters(left->second, analysis.currentWord);
    const std::u32string letters = decodeUtf8(there);
    const bool capitals = std::none_of(letters.begin(), letters.end(),
                                       [](char32_t c) { return isLetter(c) && !isUppercase(c); });
    if (sameText && wordThere && !capitals && graphemeCount(there) >= 3 &&
        !scorer_->readsAsWordOf(here, current->code))
        return back;
    // A word typed differently there and known here shows the layout is right ("für" on de).
    if (!sameText && profileManager_->isKnownWord(here, current->code)) {
        forgetTentativeSwitch();
        return std::nullopt;
    }
    // Keys that type punctuation differently: "(2)" and "host-bound" typed as "*2(" and
    // "host/bound" read as code here, "\"%s\"" as "@%s@" more so than there.
    if (LanguageScorer::codeIndicatorCount(here) > LanguageScorer::codeIndicatorCount(there))
        return back;
    if (!sameText && wordThere && graphemeCount(there) >= 4) return back;
    return std::nullopt;
}

void AutoSwitcher::forgetTentativeSwitch() {
    tentativeFromLayoutID_.clear();
    tentativeToLayoutID_.clear();
}

}  // namespace tavix
