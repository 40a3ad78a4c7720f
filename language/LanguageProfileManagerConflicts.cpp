// Layout snapshots and conflict words: words of one enabled language that, typed key for key
// on another enabled layout, spell a word of that layout's language.
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/LanguageProfileManager.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

constexpr uint16_t kLastSnapshotKeyCode = 50;
constexpr std::size_t kSampleSize = 30;
// The word sets a word is looked up in: one- and two-letter words, common words, rare forms.
constexpr std::size_t kTargetSets = 4;

// Canonical composition only (no case change): how the layout's characters meet the stored
// words, which are composed too.
std::u32string composed(std::string_view utf8) {
    std::u32string scalars = decodeUtf8(utf8);
    if (scalars.size() < 2) return scalars;
    utf8proc_uint8_t* result = nullptr;
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                     static_cast<utf8proc_ssize_t>(utf8.size()), &result,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length >= 0 && result) {
        scalars = decodeUtf8(
            std::string_view(reinterpret_cast<const char*>(result), static_cast<size_t>(length)));
    }
    std::free(result);
    return scalars;
}

// What each character of layout A types on layout B (same key, same shift).
struct CharacterMap {
    std::map<std::u32string, std::u32string> characters;

    static CharacterMap between(const LayoutSnapshot& a, const LayoutSnapshot& b) {
        CharacterMap map;
        for (const auto& [character, position] : a.forwardMap) {
            auto target = b.reverseMap.find(LayoutSnapshot::reverseKey(position));
            if (target == b.reverseMap.end()) continue;
            map.characters.emplace(composed(character), decodeUtf8(target->second));
        }
        return map;
    }

    const std::u32string* find(std::u32string_view character) const {
        auto found = characters.find(std::u32string(character));
        return found == characters.end() ? nullptr : &found->second;
    }
};

// Types every word of one set on layout B and checks the result against B's language.
class ConflictFinder {
public:
    ConflictFinder(const WordSet& source, const CharacterMap& map,
                   std::array<const WordSet*, kTargetSets> targets, WordSet& conflicts)
        : source_(source), map_(map), targets_(targets), conflicts_(conflicts) {
        prepareSymbols();
    }

    void run() {
        std::u32string word;
        source_.forEachEncoded([&](std::string_view encoded) {
            // Without slow symbols every word is translated directly: an unmapped symbol has
            // no translation and ends the attempt like a symbol the target has never seen.
            if (!hasSlowSymbols_) {
                queueFast(encoded);
                return;
            }
            switch (classify(encoded)) {
                case Route::skip:
                    return;
                case Route::fast:
                    queueFast(encoded);
                    return;
                case Route::slow:
                    word.clear();
                    source_.decode(encoded, word);
                    checkSlow(word);
                    return;
            }
        });
        drain();
    }

private:
    enum class Route { skip, fast, slow };
    // Per symbol of the source alphabet.
    enum class Kind : uint8_t { unmapped, fast, slow };

    // A word translated into one target set's alphabet, waiting for its lookup.
    struct Candidate {
        std::string_view source;
        std::size_t start;
        std::size_t length;
        std::size_t target;
        uint32_t hash;
    };
    // Lookups in a large target set miss the cache; queued in batches, their memory is asked
    // for early and the misses overlap.
    static constexpr std::size_t kBatchSize = 32;

    // Most words take the fast route: every code point stands alone, maps to one code point
    // that lower-cases to one standing alone, so the word is translated symbol by symbol
    // straight into each target set's alphabet.
    void prepareSymbols() {
        kinds_.fill(Kind::slow);
        for (auto& table : translations_) table.fill(WordSet::kNoSymbol);
        for (std::size_t symbol = 1; symbol <= source_.alphabetSize(); ++symbol) {
            char32_t codePoint = source_.codePointOf(static_cast<uint8_t>(symbol));
            if (!WordSet::isSimple(codePoint)) continue;
            const std::u32string* target = map_.find(std::u32string_view(&codePoint, 1));
            if (!target) {
                kinds_[symbol] = Kind::unmapped;
                continue;
            }
            if (target->size() != 1 || !WordSet::isSimple((*target)[0])) continue;
            char32_t lowered = WordSet::lowercase((*target)[0]);
            bool escaped = false;
            for (std::size_t t = 0; t < targets_.size(); ++t) {
                uint8_t translated = targets_[t]->symbolOf(lowered);
                if (translated == WordSet::kNoSymbol && targets_[t]->alphabetFull()) escaped = true;
                translations_[t][symbol] = translated;
            }
            if (!escaped) kinds_[symbol] = Kind::fast;
        }
        hasSlowSymbols_ = source_.alphabetFull();
        for (std::size_t symbol = 1; symbol <= source_.alphabetSize(); ++symbol) {
            if (kinds_[symbol] == Kind::slow) hasSlowSymbols_ = true;
        }
    }

    Route classify(std::string_view encoded) const {
        bool unmapped = false;
        for (char byte : encoded) {
            auto symbol = static_cast<uint8_t>(byte);
            Kind kind = symbol == WordSet::kEscape ? Kind::slow : kinds_[symbol];
            if (kind == Kind::slow) return Route::slow;
            if (kind == Kind::unmapped) unmapped = true;
        }
        return unmapped ? Route::skip : Route::fast;
    }

    void queueFast(std::string_view encoded) {
        for (std::size_t t = 0; t < targets_.size(); ++t) {
            if (encoded.size() > targets_[t]->maxEncodedLength()) continue;
            const std::size_t start = translated_.size();
            bool possible = true;
            for (char byte : encoded) {
                uint8_t symbol = translations_[t][static_cast<uint8_t>(byte)];
                if (symbol == WordSet::kNoSymbol) {
                    possible = false;  // a letter that set has never seen
                    break;
                }
                translated_.push_back(static_cast<char>(symbol));
            }
            if (!possible) {
                translated_.resize(start);
                continue;
            }
            uint32_t hash =
                WordSet::hashEncoded(std::string_view(translated_).substr(start, encoded.size()));
            targets_[t]->prefetch(hash);
            batch_.push_back(Candidate{encoded, start, encoded.size(), t, hash});
        }
        if (batch_.size() >= kBatchSize) drain();
    }

    void drain() {
        for (const Candidate& candidate : batch_) {
            std::string_view typed =
                std::string_view(translated_).substr(candidate.start, candidate.length);
            if (targets_[candidate.target]->containsEncoded(typed, candidate.hash)) {
                recordFast(candidate.source);
            }
        }
        batch_.clear();
        translated_.clear();
    }

    void recordFast(std::string_view encoded) {
        std::u32string word;
        source_.decode(encoded, word);
        std::u32string typed;
        for (char32_t codePoint : word) {
            typed.push_back(
                WordSet::lowercase((*map_.find(std::u32string_view(&codePoint, 1)))[0]));
        }
        record(word, typed);
    }

    void checkSlow(const std::u32string& word) {
        std::u32string typed;
        utf8proc_int32_t state = 0;
        std::size_t start = 0;
        for (std::size_t i = 1; i <= word.size(); ++i) {
            bool boundary = i == word.size() ||
                            utf8proc_grapheme_break_stateful(static_cast<int32_t>(word[i - 1]),
                                                             static_cast<int32_t>(word[i]), &state);
            if (!boundary) continue;
            const std::u32string* target =
                map_.find(std::u32string_view(word).substr(start, i - start));
            if (!target) return;
            typed += *target;
            start = i;
        }
        WordSet::normalize(typed);
        if (typed.empty()) return;
        for (const WordSet* target : targets_) {
            if (target->containsNormalized(typed)) {
                record(word, typed);
                return;
            }
        }
    }

    void record(std::u32string_view word, std::u32string_view typed) {
        conflicts_.insert(encodeUtf8(word));
        conflicts_.insert(encodeUtf8(typed));
    }

    const WordSet& source_;
    const CharacterMap& map_;
    std::array<const WordSet*, kTargetSets> targets_;
    WordSet& conflicts_;
    std::array<Kind, 256> kinds_{};
    bool hasSlowSymbols_ = true;
    std::array<std::array<uint8_t, 256>, kTargetSets> translations_{};
    std::string translated_;
    std::vector<Candidate> batch_;
};

}  // namespace

std::vector<LayoutSnapshot> LanguageProfileManager::buildLayoutSnapshots(
    const std::shared_ptr<KeyboardLayoutManager>& layouts) {
    std::vector<LayoutSnapshot> snapshots;
    if (!layouts) return snapshots;
    // A translator of its own, so the layout data is read fresh rather than from a cache.
    KeycodeTranslator translator(layouts);
    for (const KeyboardLayout& layout : layouts->enabledLayouts()) {
        LayoutSnapshot snapshot;
        snapshot.id = layout.id;
        std::shared_ptr<const KeyLayout> data = translator.layoutData(layout.source);
        for (uint16_t keyCode = 0; data && keyCode <= kLastSnapshotKeyCode; ++keyCode) {
            for (bool shift : {false, true}) {
                uint32_t deadKeyState = 0;
                std::u16string produced;
                int status = data->translate(keyCode, KeyLayout::KeyAction::down,
                                             shift ? KeyLayout::kShiftState : 0,
                                             translator.keyboardType(), deadKeyState, 4, produced);
                if (status != KeyLayout::kStatusOK || produced.empty()) continue;
                std::string character = KeycodeTranslator::firstCharacter(utf16ToUtf8(produced));
                if (character.empty()) continue;
                KeyPosition position{keyCode, shift};
                snapshot.reverseMap[LayoutSnapshot::reverseKey(position)] = character;
                // The lowest key wins, and the unshifted key before the shifted one.
                snapshot.forwardMap.emplace(character, position);
            }
        }
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

void LanguageProfileManager::detectConflicts(const std::vector<LayoutSnapshot>& snapshots) {
    if (snapshots.size() < 2) {
        log::info(LogCategory::pipeline,
                  "LanguageProfileManager: Only {} layout(s), skipping conflict detection",
                  snapshots.size());
        return;
    }
    WordSet conflicts;
    for (const LayoutSnapshot& a : snapshots) {
        for (const LayoutSnapshot& b : snapshots) {
            if (&a == &b) continue;
            const LanguageProfile* profileA = profileByInputSourceID(a.id);
            const LanguageProfile* profileB = profileByInputSourceID(b.id);
            if (!profileA || !profileB || profileA->code == profileB->code) continue;
            const LanguageTables* tablesA = tables(profileA->code);
            const LanguageTables* tablesB = tables(profileB->code);
            if (!tablesA || !tablesB) continue;
            CharacterMap map = CharacterMap::between(a, b);
            std::array<const WordSet*, kTargetSets> targets = {
                tablesB->words1.get(), tablesB->words2.get(), tablesB->common.get(),
                tablesB->rareForms.get()};
            for (const auto& source :
                 {tablesA->words1, tablesA->words2, tablesA->common, tablesA->rareForms}) {
                ConflictFinder(*source, map, targets, conflicts).run();
            }
        }
    }
    conflictWords_ = std::move(conflicts);

    log::info(LogCategory::pipeline,
              "LanguageProfileManager: Built conflict set with {} words from {} profiles",
              conflictWords_.size(), profiles_.size());
    std::vector<std::string> sorted = conflictWords_.words();
    std::sort(sorted.begin(), sorted.end());
    std::string line;
    if (sorted.size() > kSampleSize) {
        line = "  Sample: ";
        for (std::size_t i = 0; i < kSampleSize; ++i) line += (i ? ", " : "") + sorted[i];
        line += " ...";
    } else {
        line = "  Conflicts: ";
        for (std::size_t i = 0; i < sorted.size(); ++i) line += (i ? ", " : "") + sorted[i];
    }
    log::info(LogCategory::pipeline, "{}", line);
}

}  // namespace tavix
