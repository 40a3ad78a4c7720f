#include "language/LanguageScorer.h"

#include <algorithm>
#include <utility>

#include "language/KeyboardLayoutManager.h"
#include "language/ScorerText.h"
#include "language/ScriptFamily.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

// Characters that end a word, other than the space (which depends on a setting).
constexpr char32_t kPunctuationTriggers[] = {U'.', U',',      U'!',      U'?',     U';',
                                             U':', U'\u060C', U'\u061B', U'\u061F'};

// Text containing any of these looks like programming or markup.
constexpr std::u32string_view kCodeIndicators = U"/@{}()<>=[]\\|#$%^&*~`";

// Tuning of the decision procedure; scores are on scoreWord's scale.

// A rendering on the learned-words list outscores any rendering that is merely plausible.
constexpr double kLearnedWordBonus = 100;
// A one-letter rendering scoring this much is a listed word: ambiguous rather than too short.
constexpr double kOneLetterAmbiguousScore = 80;
// Up to this many capitals read as an abbreviation.
constexpr std::size_t kMaxAbbreviationLength = 4;
// The shortest all-capital word switched as another language's abbreviation. The profiles
// list two-letter abbreviations only from a short curated list ("ID", "IP"): the dictionaries'
// would collide. Of the Russian and Ukrainian dictionaries' abbreviations that the Russian one
// lacks, typed right on ru, 49 of 174 of two letters would switch against the English
// dictionary's ("ФК" is "AR"), 14 of 780 of three ("МСК" is "VCR") and none of 376 of four.
constexpr std::size_t kMinKnownAbbreviationLength = 2;
// A two-letter rendering scoring this much has a plausible letter pair: ambiguous rather than
// too short.
constexpr double kTwoLetterAmbiguousScore = 1.0;
// The best dominates when the runner-up scores below this share of its score.
constexpr double kDominanceRatio = 0.2;
// The absolute threshold as a share of the sensitivity's when no rendering is a word of two
// languages, and when one is.
constexpr double kConflictFreeThresholdFactor = 0.85;
constexpr double kConflictThresholdFactor = 1.3;
// The short-word threshold as a multiple of the sensitivity's threshold.
constexpr double kShortWordThresholdFactor = 2.5;
// The relaxed threshold for Latin gibberish typed for Cyrillic: only when the typed text scores
// below the ceiling and has this many different letters; the sensitivity's threshold divided
// by the divisor, never below the floor.
constexpr double kRelaxedTypedScoreCeiling = 2.0;
constexpr std::size_t kRelaxedMinDistinctCharacters = 3;
constexpr double kRelaxedThresholdDivisor = 3;
constexpr double kRelaxedThresholdFloor = 10.0;
// A word of two languages must score this multiple of the runner-up.
constexpr double kConflictMarginFactor = 3;
// Across scripts, a dictionary word must score this multiple of a typed dictionary word.
constexpr double kRealWordsMarginFactor = 3;
// A three-letter dictionary word's lead over the runner-up, across scripts and otherwise.
constexpr double kThreeLetterCrossScriptMargin = 1.5;
constexpr double kThreeLetterMargin = 1.8;

bool isCodeIndicator(char32_t codePoint) {
    return kCodeIndicators.find(codePoint) != std::u32string_view::npos;
}

std::size_t modifierIndex(uint64_t modifiers) {
    return ((modifiers & EventFlags::alphaShift) ? 1 : 0) |
           ((modifiers & EventFlags::shift) ? 2 : 0) |
           ((modifiers & EventFlags::alternate) ? 4 : 0);
}

}  // namespace

// A scored rendering inside the decision procedure.
struct LanguageScorer::Candidate {
    std::string_view profileCode;
    std::string_view inputSourceID;
    std::string_view word;
    double score = 0;
    bool known = false;
    std::optional<double> evidence;
    bool coreKnown = false;
};

// What the checks after the short-word one know about the word.
struct LanguageScorer::Facts {
    std::string_view currentWord;  // the rendering in the current layout
    const ScorerText& currentText;
    std::size_t length;  // in user-perceived characters
    const LanguageProfile* currentProfile;
    std::optional<double> currentScore;     // none when the current layout has no profile
    std::optional<double> currentEvidence;  // none without a letter model
    // Within one script, when the two differ in letters only: the typed text's letter evidence
    // as the best rendering's language.
    std::optional<double> currentEvidenceThere;
    const Candidate& best;
    double runnerUpScore;  // 0 without a runner-up
    ScriptFamily currentFamily;
    ScriptFamily bestFamily;
    bool noConflict;   // no rendering is a word of two languages
    bool crossScript;  // the typed text and the best rendering are in different scripts
    bool dominant;     // the runner-up scores far below the best
    // Within one script: the best rendering is a dictionary word that reads more clearly as its
    // language than the typed text, a word of no dictionary, reads as its own.
    bool knownOverUnknown;
    // Within one script: the typed text has punctuation where the best rendering, which reads
    // as a word of its language, has a letter ("[ber" typed for "über"): as typed it is no
    // word, however its letters read.
    bool breaksLetters;
};

// The bars this word must clear, from the sensitivity's thresholds.
struct LanguageScorer::WordThresholds {
    double conflictFactor = 0;  // scales the absolute and the short-word threshold
    bool crossScript = false;   // the cross-script values apply
    double shortWord = 0;       // a three-letter word outside the dictionary, before the factor
    double absolute = 0;        // the score the best needs
    double confidence = 0;      // the multiple of the runner-up's score the best needs
};

LanguageScorer::Thresholds LanguageScorer::thresholdsFor(SensitivityMode mode) {
    switch (mode) {
        case SensitivityMode::cautious:
            return {40.0, 2.5};
        case SensitivityMode::aggressive:
            return {20.0, 1.6};
        case SensitivityMode::balanced:
            break;
    }
    return {30.0, 2.0};
}

LanguageScorer::LanguageScorer(std::shared_ptr<const LanguageProfileManager> profiles,
                               std::shared_ptr<KeycodeTranslator> translator,
                               std::shared_ptr<KeyboardLayoutManager> layouts,
                               const SettingsStore* defaults)
    : profiles_(std::move(profiles)),
      translator_(std::move(translator)),
      layouts_(std::move(layouts)),
      defaults_(defaults) {
    triggerChars_.assign(std::begin(kPunctuationTriggers), std::end(kPunctuationTriggers));
    triggerChars_.insert(triggerChars_.begin(), U' ');
    alwaysTriggerKeyCodes_ = {KeyCode::returnKey, KeyCode::keypadEnter, KeyCode::tab};
    dualRoleFlat_.fill(-1);
    reloadWordCaches();
}

void LanguageScorer::setSensitivity(SensitivityMode mode) {
    sensitivityMode_ = mode;
    const Thresholds thresholds = thresholdsFor(mode);
    minThreshold_ = thresholds.minThreshold;
    confidenceMultiplier_ = thresholds.confidenceMultiplier;
}

void LanguageScorer::reloadWordCaches() {
    cachedNoSwitchWords_ = WordSet();
    cachedLearnedWords_ = WordSet();
    if (!defaults_) return;
    for (const std::string& word : defaults_->arrayForKey(SettingsKeys::noSwitchWords))
        cachedNoSwitchWords_.insert(word);
    for (const std::string& word : defaults_->arrayForKey(SettingsKeys::learnedWords))
        cachedLearnedWords_.insert(word);
    // Absent (a store without the registered defaults) means on, as without a store.
    switchKnownAbbreviations_ = !defaults_->objectForKey(SettingsKeys::switchKnownAbbreviations) ||
                                defaults_->boolForKey(SettingsKeys::switchKnownAbbreviations);
}

void LanguageScorer::reloadTriggerSettings() {
    if (defaults_) {
        triggerChars_.assign(std::begin(kPunctuationTriggers), std::end(kPunctuationTriggers));
        if (defaults_->boolForKey(SettingsKeys::triggerSpace)) triggerChars_.push_back(U' ');
        alwaysTriggerKeyCodes_.clear();
        if (defaults_->boolForKey(SettingsKeys::triggerTab))
            alwaysTriggerKeyCodes_.push_back(KeyCode::tab);
        if (defaults_->boolForKey(SettingsKeys::triggerEnter)) {
            alwaysTriggerKeyCodes_.push_back(KeyCode::returnKey);
            alwaysTriggerKeyCodes_.push_back(KeyCode::keypadEnter);
        }
    }
    clearDualRoleCache();
}

void LanguageScorer::clearDualRoleCache() {
    dualRoleFlat_.fill(-1);
    dualRoleOther_.clear();
    dualRoleCacheSource_.reset();
}

// --- Keys ---------------------------------------------------------------------------------

bool LanguageScorer::isAlwaysTriggerKey(uint16_t keyCode) const {
    return std::find(alwaysTriggerKeyCodes_.begin(), alwaysTriggerKeyCodes_.end(), keyCode) !=
           alwaysTriggerKeyCodes_.end();
}

bool LanguageScorer::isTriggerCharacter(std::string_view character) const {
    // Every trigger is a single code point, so a longer character never is one.
    const std::u32string decoded = decodeUtf8(character);
    if (decoded.size() != 1) return false;
    return std::find(triggerChars_.begin(), triggerChars_.end(), decoded.front()) !=
           triggerChars_.end();
}

bool LanguageScorer::isTriggerKey(uint16_t keyCode, uint64_t flags, const InputSourceRef& source) {
    if (isAlwaysTriggerKey(keyCode)) return true;
    if (!translator_) return false;
    std::optional<std::string> character = translator_->character(keyCode, flags, source);
    return character && isTriggerCharacter(*character);
}

std::optional<bool> LanguageScorer::cachedDualRole(uint16_t keyCode, uint64_t modifiers) const {
    if (keyCode < kFlatKeyCodes) {
        const int8_t value =
            dualRoleFlat_[keyCode * kModifierCombinations + modifierIndex(modifiers)];
        if (value < 0) return std::nullopt;
        return value != 0;
    }
    auto found = dualRoleOther_.find((uint32_t{keyCode} << 8) | modifierIndex(modifiers));
    if (found == dualRoleOther_.end()) return std::nullopt;
    return found->second;
}

void LanguageScorer::storeDualRole(uint16_t keyCode, uint64_t modifiers, bool answer) {
    if (keyCode < kFlatKeyCodes)
        dualRoleFlat_[keyCode * kModifierCombinations + modifierIndex(modifiers)] = answer ? 1 : 0;
    else
        dualRoleOther_[(uint32_t{keyCode} << 8) | modifierIndex(modifiers)] = answer;
}

bool LanguageScorer::isDualRoleKey(uint16_t keyCode, uint64_t flags,
                                   const InputSourceRef& currentSource) {
    if (dualRoleCacheSource_ != currentSource) {
        dualRoleFlat_.fill(-1);
        dualRoleOther_.clear();
        dualRoleCacheSource_ = currentSource;
    }
    const uint64_t modifiers = flags & KeyEntry::kRelevantFlags;
    if (std::optional<bool> cached = cachedDualRole(keyCode, modifiers)) return *cached;
    return computeDualRole(keyCode, flags, currentSource);
}

bool LanguageScorer::computeDualRole(uint16_t keyCode, uint64_t flags,
                                     const InputSourceRef& currentSource) {
    const std::vector<KeyboardLayout> layouts =
        layouts_ && translator_ ? layouts_->enabledLayouts() : std::vector<KeyboardLayout>{};
    // A layout list or layout data that is not available yet (a cold cache off the main
    // thread) gives a provisional "no" that is not remembered, so the next key asks again.
    bool complete = !layouts.empty();
    bool answer = false;
    for (const KeyboardLayout& layout : layouts) {
        if (layout.source == currentSource || (currentSource && layout.id == currentSource->id()))
            continue;
        if (!profiles_->profileByInputSourceID(layout.id)) continue;
        std::optional<std::string> character =
            translator_->character(keyCode, flags, layout.source);
        if (!character) {
            if (!translator_->layoutData(layout.source)) complete = false;
            continue;
        }
        if (isTriggerCharacter(*character)) continue;
        const std::u32string decoded = decodeUtf8(*character);
        if (!decoded.empty() && isWhitespace(decoded.front())) continue;
        answer = true;
        complete = true;
        break;
    }
    if (complete) storeDualRole(keyCode, flags & KeyEntry::kRelevantFlags, answer);
    return answer;
}

// --- Decision ------------------------------------------------------------------------------

bool LanguageScorer::containsCodeIndicator(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x80 && isCodeIndicator(static_cast<char32_t>(c)))
            return true;
    return false;
}

std::size_t LanguageScorer::codeIndicatorCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && isCodeIndicator(static_cast<char32_t>(c));
    }));
}

SwitchAnalysis LanguageScorer::analyze(const std::vector<KeyEntry>& entries,
                                       std::string_view currentLayoutID) {
    SwitchAnalysis result;
    if (entries.empty()) {
        result.decision = SwitchDecision::tooShort;
        result.trace.reason = "nothing was typed";
        return result;
    }
    std::vector<Rendering> renderings =
        translator_ ? translator_->renderAll(entries) : std::vector<Rendering>{};
    if (renderings.size() < 2) {
        result.decision = SwitchDecision::noProfiles;
        result.trace.reason = "fewer than two layouts type these keys";
        if (!renderings.empty()) result.currentWord = renderings.front().word;
        return result;
    }
    std::vector<LayoutWord> words;
    words.reserve(renderings.size());
    result.renderings.reserve(renderings.size());
    for (const Rendering& rendering : renderings) {
        words.push_back({rendering.id, rendering.word});
        result.renderings.emplace_back(rendering.id, rendering.word);
    }
    TranslationAnalysis translation = analyzeTranslations(words, currentLayoutID);
    if (translation.targetLayoutID) {
        for (Rendering& rendering : renderings) {
            if (rendering.id != *translation.targetLayoutID) continue;
            result.target = SwitchAnalysis::Target{rendering.id, std::move(rendering.source)};
            break;
        }
    }
    result.decision = translation.decision;
    result.trace = translation.trace;
    result.scoringDetails = std::move(translation.scoringDetails);
    result.currentWord = std::move(translation.currentWord);
    result.perLayoutScores = std::move(translation.perLayoutScores);
    return result;
}

TranslationAnalysis LanguageScorer::analyzeTranslations(const std::vector<LayoutWord>& renderings,
                                                        std::string_view currentLayoutID) const {
    TranslationAnalysis result;
    auto decide = [&result](const Verdict& verdict) {
        result.decision = verdict.decision;
        result.trace.reason = verdict.reason;
        return std::move(result);
    };

    const LayoutWord* current = currentRendering(renderings, currentLayoutID);
    if (current) result.currentWord = current->word;
    if (StepVerdict verdict = checkNothingToCompare(renderings)) return decide(*verdict);
    // Lengths and case are the word's own, without the punctuation around it: "(b)" is a
    // one-letter word.
    const ScorerText currentText(withoutEdgePunctuation(current->word), false);
    if (StepVerdict verdict = checkNothingTyped(currentText)) return decide(*verdict);
    if (StepVerdict verdict = checkNeverSwitchWord(current->word)) return decide(*verdict);

    std::vector<Candidate> candidates = scoreRenderings(renderings, result);
    if (StepVerdict verdict = checkAnyProfile(candidates)) return decide(*verdict);
    std::optional<double> currentEvidence;
    for (const Candidate& candidate : candidates)
        if (candidate.inputSourceID == current->id) currentEvidence = candidate.evidence;
    sortBestFirst(candidates);
    const LanguageProfile* currentProfile = profiles_->profileByInputSourceID(currentLayoutID);
    // Before the score comparisons: an abbreviation scores like gibberish in both layouts. And
    // before the code check: brackets around it typed alike and a period typed as a letter
    // ("(ИСВ)ю" is "(BCD)." on us) put the brackets inside the word as typed.
    if (const Candidate* abbreviation =
            knownAbbreviation(candidates, current->word, currentProfile)) {
        result.targetLayoutID = std::string(abbreviation->inputSourceID);
        return decide({SwitchDecision::switched,
                       "capitals that another language lists as an abbreviation and the current "
                       "one does not know"});
    }
    if (StepVerdict verdict = dropCodeLikeRenderings(candidates, current->word))
        return decide(*verdict);
    preferDictionaryWordOfSameScript(candidates);
    const Candidate& best = candidates.front();

    if (StepVerdict verdict = checkCurrentLanguageBest(best, currentLayoutID, currentProfile))
        return decide(*verdict);
    if (StepVerdict verdict = checkSameTextOnBothLayouts(best, current->word, currentProfile))
        return decide(*verdict);
    if (StepVerdict verdict = checkShortWord(currentText, best)) return decide(*verdict);

    const Facts facts = computeFacts(candidates, current->word, currentText, currentProfile,
                                     result.perLayoutScores.find(currentLayoutID), currentEvidence);
    if (StepVerdict verdict = checkLetterEvidence(facts)) return decide(*verdict);
    const WordThresholds thresholds = thresholdsForWord(facts);
    // From here on the trace shows the bars the word was held to.
    result.trace.threshold = thresholds.absolute;
    result.trace.confidence = thresholds.confidence;
    if (StepVerdict verdict = checkAbsoluteThreshold(facts, thresholds, result.trace))
        return decide(*verdict);
    if (StepVerdict verdict = checkConflictMargin(facts)) return decide(*verdict);
    if (StepVerdict verdict = checkRealWordsInTwoScripts(facts)) return decide(*verdict);
    if (StepVerdict verdict = checkConfidenceMargin(facts, thresholds)) return decide(*verdict);
    if (StepVerdict verdict = checkThreeLetterWord(facts, thresholds, result.trace))
        return decide(*verdict);
    if (StepVerdict verdict = checkReadableTypedText(facts)) return decide(*verdict);
    if (StepVerdict verdict = checkThreeLettersAlone(facts)) return decide(*verdict);

    result.targetLayoutID = std::string(best.inputSourceID);
    return decide({SwitchDecision::switched, "the best rendering passes every test"});
}

// The rendering in the current layout; the first one when no rendering is in it.
const LanguageScorer::LayoutWord* LanguageScorer::currentRendering(
    const std::vector<LayoutWord>& renderings, std::string_view currentLayoutID) {
    if (renderings.empty()) return nullptr;
    auto current = std::find_if(renderings.begin(), renderings.end(),
                                [&](const LayoutWord& r) { return r.id == currentLayoutID; });
    return current == renderings.end() ? &renderings.front() : &*current;
}

LanguageScorer::StepVerdict LanguageScorer::checkNothingToCompare(
    const std::vector<LayoutWord>& renderings) {
    if (renderings.size() < 2)
        return Verdict{SwitchDecision::noProfiles, "fewer than two layouts type these keys"};
    return std::nullopt;
}

LanguageScorer::StepVerdict LanguageScorer::checkNothingTyped(const ScorerText& currentText) {
    if (currentText.characterCount() == 0)
        return Verdict{SwitchDecision::tooShort, "nothing was typed"};
    return std::nullopt;
}

LanguageScorer::StepVerdict LanguageScorer::checkNeverSwitchWord(
    std::string_view currentWord) const {
    if (cachedNoSwitchWords_.contains(currentWord))
        return Verdict{SwitchDecision::noSwitch, "the word is on the never-switch list"};
    return std::nullopt;
}

// Scores every rendering whose layout has a language profile, in enabled-layout order, and
// records the scores in `result` for the trace.
std::vector<LanguageScorer::Candidate> LanguageScorer::scoreRenderings(
    const std::vector<LayoutWord>& renderings, TranslationAnalysis& result) const {
    std::vector<Candidate> candidates;
    candidates.reserve(renderings.size());
    for (const LayoutWord& rendering : renderings) {
        const LanguageProfile* profile = profiles_->profileByInputSourceID(rendering.id);
        if (!profile) continue;
        WordScore scored = scoreWord(rendering.word, *profile);
        if (cachedLearnedWords_.contains(rendering.word)) scored.score += kLearnedWordBonus;
        candidates.push_back({profile->code, rendering.id, rendering.word, scored.score,
                              scored.known, scored.evidence, scored.coreKnown});
        result.scoringDetails.push_back(
            {profile->code, rendering.word, scored.score, scored.known});
        result.perLayoutScores.set(rendering.id, scored.score);
    }
    return candidates;
}

LanguageScorer::StepVerdict LanguageScorer::checkAnyProfile(
    const std::vector<Candidate>& candidates) {
    if (candidates.empty())
        return Verdict{SwitchDecision::noProfiles, "no layout's language has a profile"};
    return std::nullopt;
}

// Equal scores keep the enabled-layout order, so ties always go the same way.
void LanguageScorer::sortBestFirst(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
}

// Letter models of two languages of one script score each other's words alike: when the best
// rendering is no dictionary word and reads as no word of its language, a dictionary word of
// the same script a letter or two away goes first ("Єти" typed on ua is Russian "Эти").
void LanguageScorer::preferDictionaryWordOfSameScript(std::vector<Candidate>& candidates) {
    const Candidate& front = candidates.front();
    if (front.known || front.coreKnown || readsAsWord(front)) return;
    const ScriptFamily family = scriptFamilyOf(front.word);
    const auto known = std::find_if(candidates.begin() + 1, candidates.end(), [&](const auto& c) {
        return c.known && c.word != front.word && scriptFamilyOf(c.word) == family;
    });
    if (known != candidates.end()) std::rotate(candidates.begin(), known, known + 1);
}

// Code typed on purpose must not be "corrected"; a code-like rendering of ordinary typing is
// no candidate.
LanguageScorer::StepVerdict LanguageScorer::dropCodeLikeRenderings(
    std::vector<Candidate>& candidates, std::string_view currentWord) {
    // Brackets around a word are prose: "(label)" typed on ru is "(дфиуд)".
    auto looksLikeCode = [](std::string_view word) {
        return containsCodeIndicator(withoutEdgePunctuation(word));
    };
    if (!looksLikeCode(candidates.front().word)) return std::nullopt;
    if (looksLikeCode(currentWord))
        return Verdict{SwitchDecision::codeDetected,
                       "the typed text and the best rendering both look like code"};
    std::erase_if(candidates, [&](const Candidate& c) { return looksLikeCode(c.word); });
    if (candidates.empty())
        return Verdict{SwitchDecision::noSwitch, "every scored rendering looks like code"};
    return std::nullopt;
}

// Latin abbreviations typed in Cyrillic prose ("ГЫИ" for "USB") are otherwise never switched:
// capitals are left alone as abbreviations, and the next word is in the current language again.
// An all-capital word is switched when another script's rendering is an abbreviation its
// language's dictionary lists and the typed text is no word, abbreviation or learned word of
// the current language. Only across scripts (us and de type most capitals alike), only when
// the abbreviations agree on one text, and only to Latin ones: Latin abbreviations are common
// in other scripts' prose, the reverse is rare, and the large Ukrainian list would take English
// abbreviations its dictionary lacks ("DCE" is "ВСУ", "EUC" is "УГС") from text typed right.
namespace {

// The code points of `word` from the `from`th, `count` of them (fewer at its end).
std::string_view codePointSlice(std::string_view word, std::size_t from, std::size_t count) {
    std::size_t position = 0;
    for (std::size_t i = 0; i < from && position < word.size(); ++i) nextCodePoint(word, position);
    const std::size_t begin = position;
    for (std::size_t i = 0; i < count && position < word.size(); ++i) nextCodePoint(word, position);
    return word.substr(begin, position - begin);
}

std::size_t codePointCount(std::string_view word) {
    std::size_t count = 0;
    for (std::size_t position = 0; position < word.size(); ++count) nextCodePoint(word, position);
    return count;
}

}  // namespace

const LanguageScorer::Candidate* LanguageScorer::knownAbbreviation(
    const std::vector<Candidate>& candidates, std::string_view currentWord,
    const LanguageProfile* currentProfile) const {
    if (!switchKnownAbbreviations_ || !currentProfile) return nullptr;
    const ScriptFamily currentFamily = scriptFamilyOf(currentWord);
    const Candidate* found = nullptr;
    std::string_view foundCore;
    std::string_view typedCore;
    for (const Candidate& candidate : candidates) {
        if (candidate.profileCode == currentProfile->code ||
            scriptFamilyOf(candidate.word) == currentFamily ||
            scriptFamilyOf(candidate.word) != ScriptFamily::latin)
            continue;
        // Punctuation around the abbreviation ("(BSS)", "PID:") is typed by keys that may give
        // letters on the current layout ("ЗШВЖ"): the abbreviation is the keys between.
        const std::string_view core = withoutEdgePunctuation(candidate.word);
        const ScorerText coreText(core, false);
        const std::size_t n = coreText.characterCount();
        if (n < kMinKnownAbbreviationLength || n > LanguageProfileManager::kMaxAbbreviationLength ||
            !coreText.allUppercaseLetters() ||
            !profiles_->isAbbreviation(core, candidate.profileCode))
            continue;
        const std::string_view typed = codePointSlice(
            currentWord,
            codePointCount(candidate.word.substr(0, core.data() - candidate.word.data())),
            codePointCount(core));
        const ScorerText typedText(typed, false);
        if (typedText.characterCount() != n || !typedText.allUppercaseLetters()) continue;
        if (found && foundCore != core) return nullptr;
        if (!found) {
            found = &candidate;
            foundCore = core;
            typedCore = typed;
        }
    }
    if (!found) return nullptr;
    for (const std::string_view typed :
         {currentWord, withoutEdgePunctuation(currentWord), typedCore})
        if (profiles_->isKnownWord(typed, currentProfile->code) ||
            profiles_->isAbbreviation(typed, currentProfile->code) ||
            cachedLearnedWords_.contains(typed))
            return nullptr;
    return found;
}

LanguageScorer::StepVerdict LanguageScorer::checkCurrentLanguageBest(
    const Candidate& best, std::string_view currentLayoutID,
    const LanguageProfile* currentProfile) {
    if (best.inputSourceID != currentLayoutID &&
        (!currentProfile || currentProfile->code != best.profileCode))
        return std::nullopt;
    // A lead among renderings that are all gibberish says nothing: such a word (a token amid
    // words typed in the wrong layout) may be converted with a run that other words carry.
    if (!readsAsWord(best))
        return Verdict{SwitchDecision::belowThreshold,
                       "no rendering reads as a word of its language"};
    return Verdict{SwitchDecision::noSwitch,
                   "the best rendering is in the current layout's language"};
}

// A dictionary word, or letters that read as the language; any rendering of a language
// without a letter model.
bool LanguageScorer::readsAsWord(const Candidate& candidate) {
    return candidate.known || candidate.coreKnown || !candidate.evidence ||
           *candidate.evidence >= kMinLetterEvidence;
}

// Layouts that share most keys (us/de, ru/ua) type many words identically. A switch for such a
// word changes nothing on screen, only the layout, and mangles the next words when it is wrong:
// allow it only for a dictionary word of the target language that is no word of the current
// one (the layout then follows the language the user is writing).
LanguageScorer::StepVerdict LanguageScorer::checkSameTextOnBothLayouts(
    const Candidate& best, std::string_view currentWord,
    const LanguageProfile* currentProfile) const {
    const bool knownOnlyThere =
        best.known &&
        !(currentProfile && profiles_->isKnownWord(currentWord, currentProfile->code));
    // Dictionaries have gaps ("файла" is a word of Ukrainian technical text that only the Russian
    // one lists): the letters must also read at least as well as the other language.
    const std::optional<double> typedEvidence =
        currentProfile ? letterEvidence(currentWord, currentProfile->code) : std::nullopt;
    const bool readsNoWorseThere =
        !best.evidence || !typedEvidence || *best.evidence >= *typedEvidence;
    if (best.word != currentWord || (knownOnlyThere && readsNoWorseThere)) return std::nullopt;
    // As when the current layout is best: a lead among gibberish says nothing.
    if (!readsAsWord(best))
        return Verdict{SwitchDecision::belowThreshold,
                       "no rendering reads as a word of its language"};
    return Verdict{SwitchDecision::noSwitch,
                   "the best layout types the same text and it is no clearer word there"};
}

// Too few letters to tell languages apart. A rendering that could be a word is reported as
// ambiguous rather than too short.
LanguageScorer::StepVerdict LanguageScorer::checkShortWord(const ScorerText& currentText,
                                                           const Candidate& best) {
    const std::size_t n = currentText.characterCount();
    if (n == 1)
        return Verdict{best.score >= kOneLetterAmbiguousScore ? SwitchDecision::ambiguous
                                                              : SwitchDecision::tooShort,
                       "a one-letter word is never switched on its own"};
    if (n <= kMaxAbbreviationLength && currentText.allUppercaseLetters())
        return Verdict{SwitchDecision::ambiguous,
                       "two to four capitals (an abbreviation) are never switched on their own"};
    if (n == 2)
        return Verdict{best.score >= kTwoLetterAmbiguousScore ? SwitchDecision::ambiguous
                                                              : SwitchDecision::tooShort,
                       "a two-letter word is never switched on its own"};
    // Keys that type letters here may type brackets and quotes there: "хэша" is "['if" on us,
    // a known word only by the two letters inside. Quotes around a short word are prose ("up"
    // in quotes, "So,"); a square or curly bracket before one is markup, never a typing slip.
    if ((best.word.starts_with('[') || best.word.starts_with('{')) &&
        ScorerText(withoutEdgePunctuation(best.word), false).characterCount() <= 2)
        return Verdict{SwitchDecision::noSwitch,
                       "the best rendering is a word of one or two letters in punctuation"};
    return std::nullopt;
}

namespace {

// Letter evidence reads letters only: "name:value" and "nameÖvalue" differ in what it skips.
bool differInLettersOnly(std::string_view a, std::string_view b) {
    const std::u32string x = decodeUtf8(a);
    const std::u32string y = decodeUtf8(b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i] && !(isLetter(x[i]) && isLetter(y[i]))) return false;
    return true;
}

// Punctuation inside the typed text, or at its start, where the other rendering has a letter:
// the keys of "ü" and "ö" type "[" and ";" on us. Hyphens and apostrophes join words ("big-
// endian", "don't", Ukrainian "п'ять") and prove nothing.
bool typedBreaksLetters(std::string_view typed, std::string_view best) {
    const std::u32string x = decodeUtf8(typed);
    const std::u32string y = decodeUtf8(best);
    if (x.size() != y.size() || x.size() < 2) return false;
    auto joiner = [](char32_t c) { return c == U'-' || c == U'\'' || c == U'\u2019'; };
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
        if (!isLetter(x[i]) && !joiner(x[i]) && isLetter(y[i]) && isLetter(x[i + 1])) return true;
    return false;
}

}  // namespace

LanguageScorer::Facts LanguageScorer::computeFacts(const std::vector<Candidate>& candidates,
                                                   std::string_view currentWord,
                                                   const ScorerText& currentText,
                                                   const LanguageProfile* currentProfile,
                                                   std::optional<double> currentScore,
                                                   std::optional<double> currentEvidence) const {
    const Candidate& best = candidates.front();
    // Other layouts that type the same new text (ru and ua for most Russian words typed on us)
    // are no rivals: whichever is chosen, the same text appears. When the best types what is
    // on screen already, only the layout would change, and every rival still counts.
    const bool changesText = best.word != currentWord;
    const auto rival =
        std::find_if(candidates.begin() + 1, candidates.end(),
                     [&](const Candidate& c) { return !changesText || c.word != best.word; });
    const Candidate* runnerUp = rival != candidates.end() ? &*rival : nullptr;
    const bool noConflict =
        std::none_of(candidates.begin(), candidates.end(),
                     [&](const Candidate& c) { return profiles_->isConflictWord(c.word); });
    const ScriptFamily currentFamily = scriptFamilyOf(currentWord);
    const ScriptFamily bestFamily = scriptFamilyOf(best.word);
    const bool crossScript = currentFamily != bestFamily && currentFamily != ScriptFamily::other &&
                             bestFamily != ScriptFamily::other;
    const bool dominant = runnerUp && runnerUp->score < kDominanceRatio * best.score;
    std::optional<double> currentEvidenceThere;
    if (!crossScript && changesText && differInLettersOnly(currentWord, best.word))
        currentEvidenceThere =
            letterEvidence(withoutEdgePunctuation(currentWord), best.profileCode);
    const bool breaksLetters =
        !crossScript && changesText && typedBreaksLetters(currentWord, best.word);
    bool knownOverUnknown = false;
    if (!crossScript && changesText && best.known && best.evidence && currentEvidence &&
        *best.evidence > *currentEvidence &&
        (*currentEvidence < kMinLetterEvidence || breaksLetters) &&
        currentText.characterCount() >= 3) {
        const std::string_view typed = withoutEdgePunctuation(currentWord);
        knownOverUnknown =
            !profiles_->isKnownWord(typed, best.profileCode) &&
            !(currentProfile && profiles_->isKnownWord(typed, currentProfile->code)) &&
            !cachedLearnedWords_.contains(currentWord);
    }
    return Facts{
        .currentWord = currentWord,
        .currentText = currentText,
        .length = currentText.characterCount(),
        .currentProfile = currentProfile,
        .currentScore = currentScore,
        .currentEvidence = currentEvidence,
        .currentEvidenceThere = currentEvidenceThere,
        .best = best,
        .runnerUpScore = runnerUp ? runnerUp->score : 0,
        .currentFamily = currentFamily,
        .bestFamily = bestFamily,
        .noConflict = noConflict,
        .crossScript = crossScript,
        .dominant = dominant,
        .knownOverUnknown = knownOverUnknown,
        .breaksLetters = breaksLetters && best.evidence && *best.evidence >= kMinLetterEvidence,
    };
}

// Switching needs evidence that the best rendering is its language, not only that the typed
// text is not: a right word outside every dictionary (a name, slang, "csrf") reads as
// gibberish to the other language too, and so do random letters typed on purpose. A false
// correction is far worse than a missed one, so without such evidence the word stays.
LanguageScorer::StepVerdict LanguageScorer::checkLetterEvidence(const Facts& facts) {
    const std::optional<double>& best = facts.best.evidence;
    const std::optional<double>& typed = facts.currentEvidence;
    if (!best) return std::nullopt;
    if (!facts.crossScript) {
        // The typed text is already at least as good a word of the best rendering's language
        // ("scriptreplay" typed on de is "scriptreplaz" on us): an English word in German
        // prose, typed right.
        const std::optional<double>& typedThere = facts.currentEvidenceThere;
        if (!facts.best.known && typedThere && *typedThere >= *best)
            return Verdict{SwitchDecision::noSwitch,
                           "the typed text reads at least as well as the best rendering's "
                           "language"};
        // Within one script the other rendering is the typed text with a few letters changed,
        // and the dictionary rules below decide for a dictionary word. Two renderings that no
        // dictionary knows ("Kindprozess" typed right on de is "Kindproyess" on us) are told
        // apart by letters alone, and the typed one is kept unless the other reads far better.
        if (facts.best.known || facts.best.coreKnown || !typed ||
            *best - *typed >= kMinLetterEvidence || facts.breaksLetters)
            return std::nullopt;
        return Verdict{SwitchDecision::belowThreshold,
                       "neither rendering is a dictionary word and the best reads no clearer "
                       "as its language"};
    }
    if (facts.best.known || facts.best.coreKnown) {
        // Typed text that reads at least as well as a word of its own language is probably
        // meant; the words around it may still show otherwise ("Dyer" is Russian "Внук").
        if (typed && *typed >= *best)
            return Verdict{SwitchDecision::ambiguous,
                           "the typed text reads at least as much like a word of its language"};
        return std::nullopt;
    }
    // Outside the dictionary the letters must read as the language, and far better than the
    // typed text reads as its own ("Rhys" is "Крны", a plausible but unknown Russian string).
    if (*best >= kMinLetterEvidence && (!typed || *best - *typed >= kMinLetterEvidence))
        return std::nullopt;
    // A Latin technical token typed on a non-Latin layout ("cgroup" is "спкщгз"): the typed
    // letters are what no word of the language could be, and the Latin ones read as ordinary
    // as most words. Real Cyrillic words, names included, read far above this bar; the reverse
    // direction stays closed, as random Latin strings (passwords) often read neutral in Cyrillic.
    if (typed && *typed <= -kNoWordLetterEvidence && *best >= -kNeutralLetterEvidence &&
        facts.bestFamily == ScriptFamily::latin && facts.currentFamily != ScriptFamily::latin)
        return std::nullopt;
    // A name or a slang word typed right, which no dictionary lists.
    if (typed && *typed >= kMinLetterEvidence)
        return Verdict{SwitchDecision::noSwitch,
                       "the typed text reads as a word of its language and the best rendering "
                       "gives no better evidence"};
    // Gibberish both ways (a token, a password): it may be converted with a run that other
    // words carry, never on its own.
    return Verdict{SwitchDecision::belowThreshold,
                   "the best rendering does not read clearly as a word of its language"};
}

// A word that cannot be a word of two languages gets a lower bar. Across scripts a clear best
// (a dictionary word, or far ahead) gets lower bars still: there a wrong layout gives
// gibberish, not another language's word.
LanguageScorer::WordThresholds LanguageScorer::thresholdsForWord(const Facts& facts) const {
    WordThresholds thresholds;
    thresholds.conflictFactor =
        facts.noConflict ? kConflictFreeThresholdFactor : kConflictThresholdFactor;
    thresholds.crossScript = facts.crossScript && (facts.best.known || facts.dominant);
    const double d = thresholds.conflictFactor;
    if (thresholds.crossScript) {
        thresholds.shortWord = kShortWordThresholdFactor * minThreshold_ *
                               kCrossScriptThresholdFactor * kCrossScriptShortWordFactor;
        thresholds.absolute = d * minThreshold_ * kCrossScriptThresholdFactor;
        thresholds.confidence = confidenceMultiplier_ * kCrossScriptConfidenceFactor;
    } else {
        thresholds.shortWord = kShortWordThresholdFactor * minThreshold_;
        thresholds.absolute = d * minThreshold_;
        thresholds.confidence = confidenceMultiplier_;
    }
    return thresholds;
}

// Latin gibberish typed for a clear Cyrillic word scores low in every language, so the usual
// threshold would keep it; a long enough, varied, plainly cased word may pass a lower one.
bool LanguageScorer::allowsRelaxedThreshold(const Facts& facts) {
    return facts.currentFamily == ScriptFamily::latin &&
           facts.bestFamily == ScriptFamily::cyrillic && facts.dominant && facts.currentScore &&
           facts.length >= static_cast<std::size_t>(kMinLengthForNgramOnly) &&
           ScorerText(facts.currentWord, true).distinctCharacterCount() >=
               kRelaxedMinDistinctCharacters &&
           !ScorerText(facts.best.word, false).anyNumeric() &&
           !facts.currentText.anyUppercaseAfterFirst();
}

LanguageScorer::StepVerdict LanguageScorer::checkAbsoluteThreshold(const Facts& facts,
                                                                   const WordThresholds& thresholds,
                                                                   DecisionTrace& trace) const {
    const double bestScore = facts.best.score;
    if (allowsRelaxedThreshold(facts) && *facts.currentScore < kRelaxedTypedScoreCeiling) {
        const double relaxedThreshold =
            std::max(minThreshold_ / kRelaxedThresholdDivisor, kRelaxedThresholdFloor);
        trace.threshold = std::min(thresholds.absolute, relaxedThreshold);
        if (bestScore < thresholds.absolute && bestScore < relaxedThreshold)
            return Verdict{SwitchDecision::belowThreshold,
                           "the best rendering scores below the threshold"};
    } else if (bestScore < thresholds.absolute) {
        return Verdict{SwitchDecision::belowThreshold,
                       "the best rendering scores below the threshold"};
    }
    return std::nullopt;
}

// A word valid in two languages of the same script is the riskiest switch: it needs a wide
// margin.
LanguageScorer::StepVerdict LanguageScorer::checkConflictMargin(const Facts& facts) {
    if (!facts.noConflict && !facts.crossScript && facts.runnerUpScore > 0 &&
        facts.best.score < kConflictMarginFactor * facts.runnerUpScore)
        return Verdict{SwitchDecision::ambiguous,
                       "a word valid in two languages needs three times the runner-up's score"};
    return std::nullopt;
}

// Typed text that is itself a real word is probably meant, unless the best is far ahead.
LanguageScorer::StepVerdict LanguageScorer::checkRealWordsInTwoScripts(const Facts& facts) const {
    if (!facts.crossScript || !facts.best.known) return std::nullopt;
    const bool currentKnown = facts.currentProfile &&
                              profiles_->isKnownWord(facts.currentWord, facts.currentProfile->code);
    if (currentKnown && facts.best.score < kRealWordsMarginFactor * facts.currentScore.value_or(0))
        return Verdict{SwitchDecision::ambiguous,
                       "both are real words and the best does not score three times the typed one"};
    return std::nullopt;
}

LanguageScorer::StepVerdict LanguageScorer::checkConfidenceMargin(
    const Facts& facts, const WordThresholds& thresholds) {
    // Letter models of two languages of one script score a word and its one-letter variant
    // alike ("erywingt" as English, "erzwingt" as German): there the dictionary decides.
    if (facts.knownOverUnknown || facts.breaksLetters) return std::nullopt;
    if (facts.runnerUpScore > 0 && facts.best.score < thresholds.confidence * facts.runnerUpScore)
        return Verdict{SwitchDecision::ambiguous,
                       "the best rendering does not lead the runner-up by enough"};
    return std::nullopt;
}

// Three letters carry few n-grams: a dictionary word needs a wider lead, any other word a
// higher score.
LanguageScorer::StepVerdict LanguageScorer::checkThreeLetterWord(const Facts& facts,
                                                                 const WordThresholds& thresholds,
                                                                 DecisionTrace& trace) {
    if (facts.length != 3) return std::nullopt;
    if (facts.best.known) {
        const double margin =
            thresholds.crossScript ? kThreeLetterCrossScriptMargin : kThreeLetterMargin;
        if (!facts.knownOverUnknown && facts.noConflict && facts.runnerUpScore > 0 &&
            facts.best.score < facts.runnerUpScore * margin)
            return Verdict{SwitchDecision::ambiguous,
                           "a three-letter word needs a wider lead over the runner-up"};
    } else if (facts.best.score < thresholds.shortWord * thresholds.conflictFactor) {
        trace.threshold = thresholds.shortWord * thresholds.conflictFactor;
        return Verdict{SwitchDecision::belowThreshold,
                       "a three-letter word outside the dictionary scores below the "
                       "short-word threshold"};
    }
    return std::nullopt;
}

// Across scripts, typed text that scores like real text was probably meant even when the
// best rendering scores higher, unless that rendering is a dictionary word.
LanguageScorer::StepVerdict LanguageScorer::checkReadableTypedText(const Facts& facts) {
    if (facts.currentScore && facts.crossScript && !facts.best.known &&
        *facts.currentScore >= kGibberishScoreCeiling)
        return Verdict{SwitchDecision::ambiguous,
                       "the typed text reads like real text and the best is no dictionary word"};
    return std::nullopt;
}

// Many strings of three letters are words of some language ("tls" is Russian "еды", "афк" is
// English "far") and tokens typed on purpose are as short, so one switches alone only when its
// letters are clearly no word of the typed language ("vbh" for "мир"); otherwise it waits for
// the words around it. Typed text that cannot be a word at all ("'nj" for "это") still switches.
LanguageScorer::StepVerdict LanguageScorer::checkThreeLettersAlone(const Facts& facts) {
    if (facts.crossScript && facts.length == 3 && facts.currentText.allLetters() &&
        facts.currentEvidence && *facts.currentEvidence > -kMinLetterEvidence)
        return Verdict{SwitchDecision::ambiguous,
                       "three letters that may be a word as typed switch only with the words "
                       "around them"};
    return std::nullopt;
}

}  // namespace tavix
