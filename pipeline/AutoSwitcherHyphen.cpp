// Technical prose joins a term of another script to a word of its own with a hyphen: "IP-адрес",
// "cgroup-ы", "UTF-8". Typed on one layout, one part is wrong and the rest right, so the word as
// a whole reads as neither language and is left alone. Each part is judged on its own instead;
// the wrong ones are retyped and the layout stays, as the text goes on in its language.
#include <algorithm>

#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "language/LanguageProfileManager.h"
#include "language/LanguageScorer.h"
#include "language/ScriptFamily.h"
#include "pipeline/AutoSwitcher.h"
#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

// A part this short after a converted one is a case ending ("cgroup-ы", "email-ом"), no word.
constexpr std::size_t kMaxEndingLength = 3;

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits, then at least one of the punctuation that ends a phrase.
bool numberThenPunctuation(std::string_view text) {
    const auto digitsEnd =
        std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
    if (digitsEnd == text.begin() || digitsEnd == text.end()) return false;
    return std::all_of(digitsEnd, text.end(), [](char c) {
        return c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')';
    });
}

}  // namespace

bool AutoSwitcher::readsAsCurrentLanguage(const std::string& word,
                                          const std::string& currentLayoutID) const {
    const LanguageProfile* profile = profileManager_->profileByInputSourceID(currentLayoutID);
    return profile && (profileManager_->isKnownWord(word, profile->code) ||
                       scorer_->readsAsWordOf(word, profile->code));
}

std::optional<std::string> AutoSwitcher::hyphenatedPartsConverted(
    const FinishedWord& word, const InputSourceRef& currentSource) {
    std::vector<std::vector<KeyEntry>> parts(1);
    std::vector<KeyEntry> hyphens;
    for (const KeyEntry& key : word.entries) {
        if (translator_->character(key.keyCode, key.flags, currentSource) == "-") {
            hyphens.push_back(key);
            parts.emplace_back();
        } else {
            parts.back().push_back(key);
        }
    }
    if (parts.size() < 2 ||
        std::any_of(parts.begin(), parts.end(), [](const auto& part) { return part.empty(); }))
        return std::nullopt;

    // The parts that switch alone, all to one layout.
    std::optional<SwitchAnalysis::Target> target;
    std::vector<bool> switches;
    for (const std::vector<KeyEntry>& part : parts) {
        const SwitchAnalysis analysis = scorer_->analyze(part, word.currentLayoutID);
        switches.push_back(analysis.target.has_value());
        if (!analysis.target) continue;
        if (target && target->id != analysis.target->id) return std::nullopt;
        target = analysis.target;
    }
    if (!target) return std::nullopt;

    std::vector<std::string> pieces;
    bool previousConverted = false;
    bool anyConverted = false;
    ScriptFamily convertedFamily = ScriptFamily::other;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<std::string> typed = translator_->string(parts[i], currentSource);
        const std::optional<std::string> converted = translator_->string(parts[i], target->source);
        if (!typed || !converted) return std::nullopt;
        // Capitals joined to a converted term are an abbreviation of its script ("ЬЕ-Гтыфауб"
        // is "MT-Unsafe,").
        if (switches[i] || (LanguageProfileManager::isAbbreviationShape(*typed) &&
                            LanguageProfileManager::isAbbreviationShape(*converted) &&
                            scriptFamilyOf(*converted) != scriptFamilyOf(*typed))) {
            convertedFamily = scriptFamilyOf(*converted);
            pieces.push_back(*converted);
            previousConverted = anyConverted = true;
            continue;
        }
        // A number at the end with the sentence's punctuation typed as letters here ("8б" is
        // "8," in "UTF-8,").
        if (i + 1 == parts.size() && numberThenPunctuation(*converted) &&
            !numberThenPunctuation(*typed)) {
            pieces.push_back(*converted);
            continue;
        }
        const bool ending = previousConverted && graphemeCount(*typed) <= kMaxEndingLength &&
                            onlyLetters(*typed) && scriptFamilyOf(*typed) != convertedFamily;
        // The part left as typed is a word of the current language, known or reading as one
        // ("ЕСЗ-сокетов" is "TCP-сокетов").
        if (!allDigits(*typed) && !ending && !readsAsCurrentLanguage(*typed, word.currentLayoutID))
            return std::nullopt;
        pieces.push_back(*typed);
        previousConverted = false;
    }
    if (!anyConverted) return std::nullopt;
    // The hyphen key must type a hyphen in the converted parts' layout too.
    for (const KeyEntry& key : hyphens)
        if (translator_->character(key.keyCode, key.flags, target->source) != "-")
            return std::nullopt;
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) text += '-';
        text += piece;
    }
    log::info(LogCategory::pipeline, "Converting parts of hyphenated word '{}' to '{}'",
              word.sourceWord(), text);
    return text;
}

}  // namespace tavix
