// Small language profiles written to a temporary directory, the way the application ships them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "language/LanguageProfileManager.h"

namespace tavix::langtest {

class ProfileDirectory {
public:
    ProfileDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavix-profiles-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ProfileDirectory() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ProfileDirectory(const ProfileDirectory&) = delete;
    ProfileDirectory& operator=(const ProfileDirectory&) = delete;

    const std::string& path() const { return path_; }

    void write(const std::string& fileName, const std::string& text) const {
        std::ofstream(path_ + "/" + fileName, std::ios::binary) << text;
    }
    // The keys in the order given by `headerFirst` (header first), or sorted by name; no
    // "abbreviations" when there are none, as in profiles made before them.
    void write(const std::string& fileName, const LanguageProfileData& data,
               bool headerFirst = true) const {
        write(fileName, toJson(data, headerFirst));
    }

    static std::string toJson(const LanguageProfileData& data, bool headerFirst = true) {
        auto ngrams = [](const std::vector<std::pair<std::string, double>>& list) {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (const auto& [key, weight] : list) object[key] = weight;
            return object;
        };
        nlohmann::ordered_json json;
        auto header = [&] {
            json["code"] = data.profile.code;
            json["displayName"] = data.profile.displayName;
            json["inputSourceIDs"] = data.profile.inputSourceIDs;
        };
        if (headerFirst) header();
        json["words1"] = data.words1;
        json["words2"] = data.words2;
        json["commonWords"] = data.commonWords;
        if (!data.abbreviations.empty()) json["abbreviations"] = data.abbreviations;
        json["bigrams"] = ngrams(data.bigrams);
        json["trigrams"] = ngrams(data.trigrams);
        if (!headerFirst) header();
        return json.dump();
    }

private:
    std::string path_;
};

inline LanguageProfileData profile(std::string code, std::vector<std::string> inputSourceIDs,
                                   std::vector<std::string> words1 = {},
                                   std::vector<std::string> words2 = {},
                                   std::vector<std::string> commonWords = {}) {
    LanguageProfileData data;
    data.profile = LanguageProfile{code, code + " language", std::move(inputSourceIDs)};
    data.words1 = std::move(words1);
    data.words2 = std::move(words2);
    data.commonWords = std::move(commonWords);
    return data;
}

}  // namespace tavix::langtest
