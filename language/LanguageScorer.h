// Decides, for one finished word, whether it was typed in the wrong keyboard layout and which
// layout was meant. The word's keys are rendered in every enabled layout, each rendering is
// scored against its layout's language profile, and a fixed procedure that prefers doing
// nothing turns the scores into a SwitchDecision.
//
// It also answers the key intake's per-key questions: does this key end a word (a trigger),
// does it always, and is it a trigger here but a letter in another enabled layout (dual-role).
//
// Not thread-safe: the pipeline serialises every call (caches and thresholds are unguarded).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/KeyEntry.h"
#include "language/KeycodeTranslator.h"
#include "language/LanguageProfileManager.h"
#include "language/SwitchDecision.h"
#include "language/WordSet.h"

namespace tavix {

class KeyboardLayoutManager;
class ScorerText;
class SettingsStore;

class LanguageScorer {
public:
    // A word as one layout renders it.
    struct LayoutWord {
        std::string id;
        std::string word;
    };

    // Per sensitivity: the absolute score a switch needs and the lead over the runner-up.
    struct Thresholds {
        double minThreshold;
        double confidenceMultiplier;
    };
    static Thresholds thresholdsFor(SensitivityMode mode);

    static constexpr int kMinLengthForNgramOnly = 4;
    // A current rendering scoring at least this is taken for real text, not gibberish.
    static constexpr double kGibberishScoreCeiling = 3.0;
    static constexpr double kCrossScriptThresholdFactor = 0.7;
    static constexpr double kCrossScriptConfidenceFactor = 0.8;
    static constexpr double kCrossScriptShortWordFactor = 0.8;
    // Letter evidence (letterEvidence, in nats) that counts: e^4, about 55 times likelier one
    // way than the other. A rendering outside the dictionary reads as its language with this
    // much, and a switch to it needs this lead over the typed text; typed letters with this
    // much against them are clearly no word of their language. Random keys rendered in a dense
    // alphabet (Cyrillic) often pass the score thresholds; they rarely pass this.
    static constexpr double kMinLetterEvidence = 4.0;
    // Typed letters reading this far below their language are no word of it: the lowest of
    // some four thousand distinct Russian words of prose and technical text reads -0.6.
    static constexpr double kNoWordLetterEvidence = 8.0;
    // A rendering reading this close to zero is as ordinary as most words of its language.
    static constexpr double kNeutralLetterEvidence = 1.0;

    // `profiles`, `translator` and `layouts` are shared with the pipeline; without a translator
    // or layouts (tools that score renderings they made themselves) nothing is rendered and no
    // key is dual-role. `defaults` must outlive the scorer; with nullptr the word lists stay
    // empty and the trigger settings keep their initial values. Loads the word lists.
    LanguageScorer(std::shared_ptr<const LanguageProfileManager> profiles,
                   std::shared_ptr<KeycodeTranslator> translator,
                   std::shared_ptr<KeyboardLayoutManager> layouts, const SettingsStore* defaults);

    void setSensitivity(SensitivityMode mode);
    SensitivityMode sensitivityMode() const { return sensitivityMode_; }
    double minThreshold() const { return minThreshold_; }
    double confidenceMultiplier() const { return confidenceMultiplier_; }

    // Re-reads "noSwitchWords", "learnedWords" and "switchKnownAbbreviations". Entries are
    // normalised (lower-cased), so a capitalised entry matches the word it names.
    void reloadWordCaches();
    // Re-reads "triggerSpace", "triggerTab" and "triggerEnter", then forgets the dual-role
    // answers.
    void reloadTriggerSettings();
    // Also called when the selected input source changes.
    void clearDualRoleCache();

    bool isAlwaysTriggerKey(uint16_t keyCode) const;
    bool isTriggerKey(uint16_t keyCode, uint64_t flags, const InputSourceRef& source);
    // A trigger in the current layout that types a letter in another enabled layout with a
    // language profile. Memoised per key and modifier combination for the current source.
    bool isDualRoleKey(uint16_t keyCode, uint64_t flags, const InputSourceRef& currentSource);
    // Is this character (UTF-8, one user-perceived character) one that ends a word?
    bool isTriggerCharacter(std::string_view character) const;

    // The pipeline's entry point: renders the keys in every enabled layout and decides.
    SwitchAnalysis analyze(const std::vector<KeyEntry>& entries, std::string_view currentLayoutID);
    // The decision procedure on renderings given in enabled-layout order.
    TranslationAnalysis analyzeTranslations(const std::vector<LayoutWord>& renderings,
                                            std::string_view currentLayoutID) const;

    // The score of one rendering against one profile.
    double score(std::string_view word, const LanguageProfile& profile) const;
    // How much the rendering reads like a word of the language rather than random letters
    // (LetterModel::evidence); none when the language has no letter model.
    std::optional<double> letterEvidence(std::string_view word, std::string_view code) const;
    // Whether the rendering reads as a word of the language: a dictionary word (also without
    // what is no letter around it), or one whose letters give at least kMinLetterEvidence.
    // True when the language has no letter model.
    bool readsAsWordOf(std::string_view word, std::string_view code) const;

    static bool containsCodeIndicator(std::string_view text);
    // How many characters of programming or markup the text holds ("*2(" two, "(2)" none
    // without its brackets).
    static std::size_t codeIndicatorCount(std::string_view text);
    // The word without the brackets, quotes and sentence punctuation around it ("(label)",
    // "bash,"): a typist's punctuation, scored as none. The word itself when nothing is left.
    static std::string_view withoutEdgePunctuation(std::string_view word);
    // Precomposed Hangul syllables rewritten as the compatibility jamo a two-set keyboard types
    // for them (double finals as their two parts); other characters unchanged.
    static std::string hangulToJamo(std::string_view text);

    const LanguageProfileManager& profiles() const { return *profiles_; }
    KeycodeTranslator& translator() const { return *translator_; }

private:
    struct WordScore {
        double score = 0;
        bool known = false;  // isKnownWord of the rendering
        // For three characters or more: letterEvidence, and isKnownWord of the rendering
        // without what is no letter around it ("mask," typed where "б" is a letter).
        std::optional<double> evidence;
        bool coreKnown = false;
    };
    struct Candidate;
    // A decision and the fixed sentence that explains it.
    struct Verdict {
        SwitchDecision decision;
        std::string_view reason;
    };
    // A step's outcome: a verdict ends the procedure, none passes the word to the next step.
    using StepVerdict = std::optional<Verdict>;
    struct Facts;
    struct WordThresholds;

    static const LayoutWord* currentRendering(const std::vector<LayoutWord>& renderings,
                                              std::string_view currentLayoutID);
    // The steps of analyzeTranslations, in the order it takes them.
    static StepVerdict checkNothingToCompare(const std::vector<LayoutWord>& renderings);
    static StepVerdict checkNothingTyped(const ScorerText& currentText);
    StepVerdict checkNeverSwitchWord(std::string_view currentWord) const;
    std::vector<Candidate> scoreRenderings(const std::vector<LayoutWord>& renderings,
                                           TranslationAnalysis& result) const;
    static StepVerdict checkAnyProfile(const std::vector<Candidate>& candidates);
    static void sortBestFirst(std::vector<Candidate>& candidates);
    static void preferDictionaryWordOfSameScript(std::vector<Candidate>& candidates);
    static StepVerdict dropCodeLikeRenderings(std::vector<Candidate>& candidates,
                                              std::string_view currentWord);
    const Candidate* knownAbbreviation(const std::vector<Candidate>& candidates,
                                       std::string_view currentWord,
                                       const LanguageProfile* currentProfile) const;
    static StepVerdict checkCurrentLanguageBest(const Candidate& best,
                                                std::string_view currentLayoutID,
                                                const LanguageProfile* currentProfile);
    static bool readsAsWord(const Candidate& candidate);
    StepVerdict checkSameTextOnBothLayouts(const Candidate& best, std::string_view currentWord,
                                           const LanguageProfile* currentProfile) const;
    static StepVerdict checkShortWord(const ScorerText& currentText, const Candidate& best);
    Facts computeFacts(const std::vector<Candidate>& candidates, std::string_view currentWord,
                       const ScorerText& currentText, const LanguageProfile* currentProfile,
                       std::optional<double> currentScore,
                       std::optional<double> currentEvidence) const;
    static StepVerdict checkLetterEvidence(const Facts& facts);
    WordThresholds thresholdsForWord(const Facts& facts) const;
    static bool allowsRelaxedThreshold(const Facts& facts);
    StepVerdict checkAbsoluteThreshold(const Facts& facts, const WordThresholds& thresholds,
                                       DecisionTrace& trace) const;
    static StepVerdict checkConflictMargin(const Facts& facts);
    StepVerdict checkRealWordsInTwoScripts(const Facts& facts) const;
    static StepVerdict checkConfidenceMargin(const Facts& facts, const WordThresholds& thresholds);
    static StepVerdict checkThreeLetterWord(const Facts& facts, const WordThresholds& thresholds,
                                            DecisionTrace& trace);
    static StepVerdict checkReadableTypedText(const Facts& facts);
    static StepVerdict checkThreeLettersAlone(const Facts& facts);

    WordScore scoreWord(std::string_view word, const LanguageProfile& profile) const;
    WordScore scoreKorean(std::string_view word) const;
    std::optional<bool> cachedDualRole(uint16_t keyCode, uint64_t modifiers) const;
    void storeDualRole(uint16_t keyCode, uint64_t modifiers, bool answer);
    bool computeDualRole(uint16_t keyCode, uint64_t flags, const InputSourceRef& currentSource);

    std::shared_ptr<const LanguageProfileManager> profiles_;
    std::shared_ptr<KeycodeTranslator> translator_;
    std::shared_ptr<KeyboardLayoutManager> layouts_;
    const SettingsStore* defaults_;

    double minThreshold_ = 30.0;
    double confidenceMultiplier_ = 2.0;
    SensitivityMode sensitivityMode_ = SensitivityMode::balanced;

    std::vector<char32_t> triggerChars_;
    std::vector<uint16_t> alwaysTriggerKeyCodes_;
    WordSet cachedNoSwitchWords_;
    WordSet cachedLearnedWords_;
    // "switchKnownAbbreviations"; on without settings, as its default is.
    bool switchKnownAbbreviations_ = true;

    // Dual-role answers for the source below: a flat table for the common key codes (-1 =
    // unknown), a map for the rest.
    static constexpr std::size_t kFlatKeyCodes = 128;
    static constexpr std::size_t kModifierCombinations = 8;
    std::array<int8_t, kFlatKeyCodes * kModifierCombinations> dualRoleFlat_;
    std::unordered_map<uint32_t, bool> dualRoleOther_;
    InputSourceRef dualRoleCacheSource_;
};

}  // namespace tavix
