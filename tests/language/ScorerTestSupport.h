// Fixture profiles for the scorer tests: renderings whose scores are set exactly, so a table
// row reads "this layout's rendering scores 25.6" and the decision procedure is tested on its
// own, apart from the profile data.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/LanguageProfileManager.h"
#include "language/LanguageScorer.h"
#include "support/Unicode.h"

namespace tavix::test {

// The fixture's layouts and the languages they type: two English layouts share a code.
inline std::optional<std::string> fixtureCode(const std::string& layoutID) {
    static const std::map<std::string, std::string> codes{
        {"us", "en"}, {"gb", "en"}, {"de", "de"}, {"ru", "ru"}, {"ua", "uk"}};
    auto found = codes.find(layoutID);
    if (found == codes.end()) return std::nullopt;
    return found->second;
}

// One rendering of a word with the score its layout's profile must give it. A known word is in
// the dictionary (for three letters or more that is worth 50 of its points).
struct Shown {
    std::string id;
    std::string word;
    double score = 0;
    bool known = false;
};

// Sets every bigram of each rendering to the weight that gives exactly its score (no trigrams).
// Renderings of one language must not ask one bigram for two weights.
class ScoredProfiles {
public:
    void add(const Shown& shown) {
        auto code = fixtureCode(shown.id);
        if (!code) return;  // a layout without a profile
        LanguageProfileData& data = profile(*code);
        const std::u32string lower = decodeUtf8(toLower(shown.word));
        const std::size_t n = graphemeCount(shown.word);
        if (shown.known) {
            auto& list = n == 1 ? data.words1 : n == 2 ? data.words2 : data.commonWords;
            list.push_back(shown.word);
        }
        double weight = 0;
        if (n == 1) {
            EXPECT_EQ(shown.score, shown.known ? 100 : 0) << shown.word;
            return;
        } else if (n == 2) {
            weight = (shown.score - (shown.known ? 80 : 0)) / 100;
        } else {
            const double lengthFactor = n >= 7 ? std::log(n / 6.0) * 0.3 + 1 : 1.0;
            weight = (shown.score - (shown.known ? 50 : 0)) / (500 * lengthFactor);
        }
        ASSERT_GE(weight, 0) << shown.word << ": a known word scores at least its bonus";
        for (std::size_t i = 0; i + 1 < lower.size(); ++i) {
            const std::string key = encodeUtf8(lower.substr(i, 2));
            auto [it, inserted] = weights_[*code].emplace(key, weight);
            EXPECT_TRUE(inserted || it->second == weight) << "bigram " << key << " reused";
        }
    }

    // A dictionary word that is not one of the renderings (conflict partners).
    void addWord(const std::string& code, const std::string& word) {
        profile(code).commonWords.push_back(word);
    }

    void addAbbreviation(const std::string& code, const std::string& word) {
        profile(code).abbreviations.push_back(word);
    }

    std::shared_ptr<LanguageProfileManager> build() {
        auto manager = std::make_shared<LanguageProfileManager>("/nonexistent");
        for (auto& [code, data] : profiles_) {
            for (const auto& [key, weight] : weights_[code]) data.bigrams.emplace_back(key, weight);
            manager->registerProfile(data);
        }
        return manager;
    }

private:
    LanguageProfileData& profile(const std::string& code) {
        auto found = profiles_.find(code);
        if (found != profiles_.end()) return found->second;
        LanguageProfileData& data = profiles_[code];
        data.profile.code = code;
        data.profile.displayName = code;
        for (const char* id : {"us", "gb", "de", "ru", "ua"})
            if (fixtureCode(id) == code) data.profile.inputSourceIDs.push_back(id);
        return data;
    }

    std::map<std::string, LanguageProfileData> profiles_;
    std::map<std::string, std::map<std::string, double>> weights_;
};

// Two layouts whose keys type the given words letter for letter: the first word typed on the
// first layout reads as the second word on the second layout.
inline std::vector<LayoutSnapshot> conflictSnapshots(const Shown& a, const Shown& b) {
    LayoutSnapshot first{a.id, {}, {}};
    LayoutSnapshot second{b.id, {}, {}};
    const std::vector<std::string> left = graphemeClusters(toLower(a.word));
    const std::vector<std::string> right = graphemeClusters(toLower(b.word));
    EXPECT_EQ(left.size(), right.size());
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const KeyPosition key{static_cast<uint16_t>(i), false};
        first.forwardMap.emplace(left[i], key);
        second.forwardMap.emplace(right[i], key);
        first.reverseMap[LayoutSnapshot::reverseKey(key)] = left[i];
        second.reverseMap[LayoutSnapshot::reverseKey(key)] = right[i];
    }
    return {first, second};
}

// A scorer over profiles only: enough for scoring and the decision procedure.
inline std::unique_ptr<LanguageScorer> scorerFor(
    std::shared_ptr<const LanguageProfileManager> profiles,
    const SettingsStore* defaults = nullptr) {
    return std::make_unique<LanguageScorer>(std::move(profiles), nullptr, nullptr, defaults);
}

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavix-scorer-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace tavix::test
