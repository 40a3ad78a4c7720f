#include "language/LanguageScorer.h"

#include <algorithm>
#include <utility>

#include "language/KeyboardLayoutManager.h"
#include "language/ScorerText.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"
#include "support/SettingsKeys.h"

namespace tavix {

namespace {

// Characters that end a word, other than the space (which depends on a setting).
constexpr char32_t kPunctuationTriggers[] = {U'.', U',',      U'!',      U'?',     U';',
                                             U':', U'\u060C', U'\u061B', U'\u061F'};

// Text containing any of these looks like programming or markup.
constexpr std::u32string_view kCodeIndicators = U"/@{}()<>=[]\\|#$%^&*~`";


bool isCodeIndicator(char32_t codePoint) {
    return kCodeIndicators.find(codePoint) != std::u32string_view::npos;
}

std::size_t modifierIndex(uint64_t modifiers) {
    return ((modifiers & EventFlags::alphaShift) ? 1 : 0) | ((modifiers & EventFlags::shift) ? 2 : 0) |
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
}

void LanguageScorer::reloadTriggerSettings() {
    if (defaults_) {
        triggerChars_.assign(std::begin(kPunctuationTriggers), std::end(kPunctuationTriggers));
        if (defaults_->boolForKey(SettingsKeys::triggerSpace)) triggerChars_.push_back(U' ');
        alwaysTriggerKeyCodes_.clear();
        if (defaults_->boolForKey(SettingsKeys::triggerTab)) alwaysTriggerKeyCodes_.push_back(KeyCode::tab);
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
    for (const Rendering& rendering : renderings) words.push_back({rendering.id, rendering.word});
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
    auto decide = [&result](SwitchDecision decision, std::string_view reason) {
        result.decision = decision;
        result.trace.reason = reason;
        return std::move(result);
    };

    // 1-3: nothing to compare, nothing typed, or a word the user never wants switched.
    if (renderings.size() < 2) {
        if (!renderings.empty()) result.currentWord = renderings.front().word;
        return decide(SwitchDecision::noProfiles, "fewer than two layouts type these keys");
    }
    auto current = std::find_if(renderings.begin(), renderings.end(),
                                [&](const LayoutWord& r) { return r.id == currentLayoutID; });
    if (current == renderings.end()) current = renderings.begin();
    result.currentWord = current->word;
    const ScorerText currentText(current->word, false);
    const std::size_t n = currentText.characterCount();
    if (n == 0) return decide(SwitchDecision::tooShort, "nothing was typed");
    if (cachedNoSwitchWords_.contains(current->word))
        return decide(SwitchDecision::noSwitch, "the word is on the never-switch list");

    // 4: score every rendering that has a profile.
    std::vector<Candidate> candidates;
    candidates.reserve(renderings.size());
    for (const LayoutWord& rendering : renderings) {
        const LanguageProfile* profile = profiles_->profileByInputSourceID(rendering.id);
        if (!profile) continue;
        WordScore scored = scoreWord(rendering.word, *profile);
        if (cachedLearnedWords_.contains(rendering.word)) scored.score += 100;
        candidates.push_back(
            {profile->code, rendering.id, rendering.word, scored.score, scored.known});
        result.scoringDetails.push_back(
            {profile->code, rendering.word, scored.score, scored.known});
        result.perLayoutScores.set(rendering.id, scored.score);
    }
    if (candidates.empty())
        return decide(SwitchDecision::noProfiles, "no layout's language has a profile");

    // 5: best first; equal scores keep the enabled-layout order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

    // 6: code-like text.
    if (containsCodeIndicator(candidates.front().word)) {
        if (containsCodeIndicator(current->word))
            return decide(SwitchDecision::codeDetected,
                          "the typed text and the best rendering both look like code");
        std::erase_if(candidates, [](const Candidate& c) { return containsCodeIndicator(c.word); });
        if (candidates.empty())
            return decide(SwitchDecision::noSwitch, "every scored rendering looks like code");
    }
    const Candidate& best = candidates.front();
    const Candidate* runnerUp = candidates.size() > 1 ? &candidates[1] : nullptr;
    const double runnerUpScore = runnerUp ? runnerUp->score : 0;

    // 7: the word is already in the current layout's language.
    const LanguageProfile* currentProfile = profiles_->profileByInputSourceID(currentLayoutID);
    if (best.inputSourceID == currentLayoutID ||
        (currentProfile && currentProfile->code == best.profileCode))
        return decide(SwitchDecision::noSwitch,
                      "the best rendering is in the current layout's language");

    // Layouts that share most keys (us/de, ru/ua) type many words identically. A switch for
    // such a word changes nothing on screen, only the layout, and mangles the next words when
    // it is wrong: allow it only for a dictionary word of the target language that is no word
    // of the current one (the layout then follows the language the user is writing).
    if (best.word == current->word &&
        (!best.known ||
         (currentProfile && profiles_->isKnownWord(current->word, currentProfile->code))))
        return decide(SwitchDecision::noSwitch,
                      "the best layout types the same text and it is no clearer word there");

    // 8-10: too little text to switch alone.
    if (n == 1)
        return decide(best.score >= 80 ? SwitchDecision::ambiguous : SwitchDecision::tooShort,
                      "a one-letter word is never switched on its own");
    if (n <= 4 && currentText.allUppercaseLetters())
        return decide(SwitchDecision::ambiguous,
                      "two to four capitals (an abbreviation) are never switched on their own");
    if (n == 2)
        return decide(best.score >= 1.0 ? SwitchDecision::ambiguous : SwitchDecision::tooShort,
                      "a two-letter word is never switched on its own");

    // 11: facts.
    const bool noConflict =
        std::none_of(candidates.begin(), candidates.end(),
                     [&](const Candidate& c) { return profiles_->isConflictWord(c.word); });
    const ScriptFamily currentFamily = scriptFamilyOf(current->word);
    const ScriptFamily bestFamily = scriptFamilyOf(best.word);
    const bool crossScript = currentFamily != bestFamily && currentFamily != ScriptFamily::other &&
                             bestFamily != ScriptFamily::other;
    const bool bestKnown = best.known;
    const bool dominant = runnerUp && runnerUp->score < 0.2 * best.score;
    const std::optional<double> currentScore = result.perLayoutScores.find(currentLayoutID);

    // 12: thresholds.
    const double d = noConflict ? 0.85 : 1.3;
    const bool crossScriptValues = crossScript && (bestKnown || dominant);
    double shortThreshold = 2.5 * minThreshold_;
    double threshold = d * minThreshold_;
    double confidence = confidenceMultiplier_;
    if (crossScriptValues) {
        shortThreshold =
            2.5 * minThreshold_ * kCrossScriptThresholdFactor * kCrossScriptShortWordFactor;
        threshold = d * minThreshold_ * kCrossScriptThresholdFactor;
        confidence = confidenceMultiplier_ * kCrossScriptConfidenceFactor;
    }

    // 13: absolute threshold, relaxed for gibberish Latin against clear Cyrillic.
    const bool relaxed =
        currentFamily == ScriptFamily::latin && bestFamily == ScriptFamily::cyrillic && dominant &&
        currentScore && n >= static_cast<std::size_t>(kMinLengthForNgramOnly) &&
        ScorerText(current->word, true).distinctCharacterCount() >= 3 &&
        !ScorerText(best.word, false).anyNumeric() && !currentText.anyUppercaseAfterFirst();
    result.trace.threshold = threshold;
    result.trace.confidence = confidence;
    if (relaxed && *currentScore < 2.0) {
        const double relaxedThreshold = std::max(minThreshold_ / 3, 10.0);
        result.trace.threshold = std::min(threshold, relaxedThreshold);
        if (best.score < threshold && best.score < relaxedThreshold)
            return decide(SwitchDecision::belowThreshold,
                          "the best rendering scores below the threshold");
    } else if (best.score < threshold) {
        return decide(SwitchDecision::belowThreshold,
                      "the best rendering scores below the threshold");
    }

    // 14: a conflict word needs a wide margin.
    if (!noConflict && !crossScript && runnerUpScore > 0 && best.score < 3 * runnerUpScore)
        return decide(SwitchDecision::ambiguous,
                      "a word valid in two languages needs three times the runner-up's score");

    // 15: real words in two scripts.
    if (crossScript && bestKnown) {
        const bool currentKnown =
            currentProfile && profiles_->isKnownWord(current->word, currentProfile->code);
        if (currentKnown && best.score < 3 * currentScore.value_or(0))
            return decide(
                SwitchDecision::ambiguous,
                "both are real words and the best does not score three times the typed one");
    }

    // 16: confidence margin.
    if (runnerUpScore > 0 && best.score < confidence * runnerUpScore)
        return decide(SwitchDecision::ambiguous,
                      "the best rendering does not lead the runner-up by enough");

    // 17: three-letter words.
    if (n == 3) {
        if (bestKnown) {
            const double margin = crossScriptValues ? 1.5 : 1.8;
            if (noConflict && runnerUpScore > 0 && best.score < runnerUpScore * margin)
                return decide(SwitchDecision::ambiguous,
                              "a three-letter word needs a wider lead over the runner-up");
        } else if (best.score < shortThreshold * d) {
            result.trace.threshold = shortThreshold * d;
            return decide(SwitchDecision::belowThreshold,
                          "a three-letter word outside the dictionary scores below the "
                          "short-word threshold");
        }
    }

    // 18: the current rendering reads like real text and the best is no dictionary word.
    if (currentScore && crossScript && !bestKnown && *currentScore >= kGibberishScoreCeiling)
        return decide(SwitchDecision::ambiguous,
                      "the typed text reads like real text and the best is no dictionary word");

    // 19.
    result.targetLayoutID = std::string(best.inputSourceID);
    return decide(SwitchDecision::switched, "the best rendering passes every test");
}

}  // namespace tavix
