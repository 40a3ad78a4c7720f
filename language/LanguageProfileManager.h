// Language profiles: the data that tells whether a rendered word belongs to a language. Loaded
// from JSON files (one per language) for the enabled layouts only, turned into lookup
// structures (normalised word sets per length, n-gram tables keyed by packed integers), plus
// the words that are valid in two enabled languages at once (conflict words).
//
// A manager is built once on one thread (loadProfiles, then detectConflicts with snapshots
// built on the main thread) and is only read after that, from any thread, without locks. When
// the enabled layouts change a new manager is built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "language/LetterModel.h"
#include "language/NgramTable.h"
#include "language/ScriptFamily.h"
#include "language/WordSet.h"

namespace tavix {

class KeyboardLayoutManager;

// What a profile is, without its word lists and weights (those live in the manager's tables).
struct LanguageProfile {
    std::string code;  // two letters; "ko" and "ar" get special handling
    std::string displayName;
    std::vector<std::string> inputSourceIDs;
    bool operator==(const LanguageProfile&) const = default;
};

// A complete profile as decoded from its file or built in memory.
struct LanguageProfileData {
    LanguageProfile profile;
    std::vector<std::string> words1;       // one-character words
    std::vector<std::string> words2;       // two-character words
    std::vector<std::string> commonWords;  // three characters or more
    // Abbreviations the dictionary writes in capitals ("USB", "США"), two to five letters.
    // Optional in a file: profiles made before it load without.
    std::vector<std::string> abbreviations;
    std::vector<std::pair<std::string, double>> bigrams;
    std::vector<std::pair<std::string, double>> trigrams;
};

// Which key (and whether shifted) types a character.
struct KeyPosition {
    uint16_t keyCode = 0;
    bool shift = false;
    bool operator==(const KeyPosition&) const = default;
};

// The character map of one keyboard layout, keys 0 to 50 unshifted and shifted.
struct LayoutSnapshot {
    std::string id;
    // character (UTF-8, one user-perceived character) → the lowest key typing it, unshifted
    // before shifted
    std::unordered_map<std::string, KeyPosition> forwardMap;
    // keyCode × 2 + (1 if shifted) → the character that key types
    std::map<uint32_t, std::string> reverseMap;
    static uint32_t reverseKey(KeyPosition position) {
        return uint32_t{position.keyCode} * 2 + (position.shift ? 1 : 0);
    }
};

class LanguageProfileManager {
public:
    // Profiles are read from `profileDirectory` (the installed ones are in Paths::profilesDir());
    // a manager without one stays empty until profiles are registered.
    explicit LanguageProfileManager(std::string profileDirectory = {});

    // Loads and registers every profile in the directory that serves one of `requested` (input
    // source IDs), visiting the *.json files in name order. Other files are decoded only as far
    // as their header. A file that cannot be loaded (unreadable, not a regular file, malformed,
    // or serving a language or layout an earlier file serves) is left out, logged as an error
    // and listed in loadProblems(); an empty `requested` loads nothing.
    void loadProfiles(const std::set<std::string>& requested);
    struct LoadProblem {
        std::string file;
        std::string reason;  // reads after "it": "is not JSON: …"
    };
    const std::vector<LoadProblem>& loadProblems() const { return loadProblems_; }
    // Adds one profile to every table. A later profile with the same code replaces the word
    // sets and n-gram tables of that code, and takes over the input source IDs it lists.
    // N-gram keys of the wrong length and negative or non-finite weights are left out, and so
    // are abbreviations that are not two to five capital letters.
    void registerProfile(const LanguageProfileData& data);

    // One snapshot per enabled layout, in list order. Main thread only (reads layout data).
    static std::vector<LayoutSnapshot> buildLayoutSnapshots(
        const std::shared_ptr<KeyboardLayoutManager>& layouts);
    // Fills the conflict words from the snapshots; call after loadProfiles. Logs what it found
    // at info level.
    void detectConflicts(const std::vector<LayoutSnapshot>& snapshots);

    // --- Lookups (any thread once built) ---

    const std::vector<LanguageProfile>& profiles() const { return profiles_; }
    // nullptr when no loaded profile lists the ID.
    const LanguageProfile* profileByInputSourceID(std::string_view inputSourceID) const;
    // The distinct codes of the loaded profiles, in load order.
    std::vector<std::string> languageCodes() const;

    // Tables of a code; nullptr when the code has none.
    const NgramTable* bigrams(std::string_view code) const;
    const NgramTable* trigrams(std::string_view code) const;
    const WordSet* words1Set(std::string_view code) const;
    const WordSet* words2Set(std::string_view code) const;
    const WordSet* commonWordSet(std::string_view code) const;
    const WordSet* foldedWordSet(std::string_view code) const;  // only "ar"
    const WordSet* abbreviationSet(std::string_view code) const;
    // The letter model learned from the code's word set when it was registered; nullptr when
    // the set is too small to learn from (LetterModel::kMinWords) or the code has none.
    const LetterModel* letterModel(std::string_view code) const;

    // N-gram weights by code points; 0 when absent (or the code has no table).
    double bigramWeight(std::string_view code, char32_t first, char32_t second) const;
    double trigramWeight(std::string_view code, char32_t first, char32_t second,
                         char32_t third) const;

    // Words valid in one enabled language that, typed key for key on another enabled layout,
    // give a valid word of that layout's language (both words of each pair).
    const WordSet& conflictWords() const { return conflictWords_; }
    bool isConflictWord(std::string_view word) const { return conflictWords_.contains(word); }

    // Union of the word sets of a code, rare forms included (empty for an unknown code),
    // normalised.
    std::vector<std::string> allWords(std::string_view code) const;
    // The direct dictionary test: the set for the word's length in characters (1, 2, 3+: the
    // common words and the rare forms).
    bool isInWordSet(std::string_view word, std::string_view code) const;
    // The dictionary test with variants (hyphenated parts, cut letter runs, Arabic folding):
    // the one the scorer and the pipeline use.
    bool isKnownWord(std::string_view word, std::string_view code) const;
    // Is the word one of the code's abbreviations? Letter case is not compared (the set is
    // normalised like the word sets); the caller decides whether the word is in capitals.
    bool isAbbreviation(std::string_view word, std::string_view code) const;
    // Two to five letters, all capitals: what an abbreviations list may hold.
    static bool isAbbreviationShape(std::string_view word);
    // The longest abbreviation a profile lists ("POSIX").
    static constexpr std::size_t kMaxAbbreviationLength = 5;

    // --- Text classifiers usable on any text ---

    static ScriptFamily scriptFamily(std::string_view text) { return scriptFamilyOf(text); }
    // The pieces of a word split at every "-" when there are at least two and every piece has
    // at least two characters, all letters; otherwise none.
    static std::optional<std::vector<std::string>> hyphenParts(std::string_view word);
    // For a word with a run of three or more equal characters: every such run cut to one
    // character, then cut to two (once when both are equal). Otherwise empty.
    static std::vector<std::string> elongationVariants(std::string_view word);
    // The Arabic spelling folds (alef forms → U+0627; final U+0629 → U+0647, final U+0649 →
    // U+064A); none unless the code is "ar".
    static std::optional<std::string> foldArabic(std::string_view word, std::string_view code);

    const std::string& profileDirectory() const { return directory_; }

private:
    struct LanguageTables {
        std::string code;
        std::shared_ptr<const WordSet> words1;
        std::shared_ptr<const WordSet> words2;
        std::shared_ptr<const WordSet> common;
        std::shared_ptr<const WordSet> rareForms;
        std::shared_ptr<const WordSet> folded;
        std::shared_ptr<const WordSet> abbreviations;
        std::shared_ptr<const NgramTable> bigrams;
        std::shared_ptr<const NgramTable> trigrams;
        std::shared_ptr<const LetterModel> letters;
    };
    struct ParsedProfile;
    friend struct ProfileFileLoader;
    // Files registered by loadProfiles, with the index of their profile.
    std::vector<std::pair<std::string, std::size_t>> loadedFiles_;
    std::vector<LoadProblem> loadProblems_;

    const LanguageTables* tables(std::string_view code) const;
    void registerParsed(ParsedProfile&& parsed);
    bool isNormalizedInWordSet(std::u32string_view normalized, const LanguageTables& tables) const;

    std::string directory_;
    std::vector<LanguageProfile> profiles_;
    std::unordered_map<std::string, std::size_t> profileIndexByInputSourceID_;
    std::vector<LanguageTables> tables_;
    WordSet conflictWords_;
};

}  // namespace tavix
