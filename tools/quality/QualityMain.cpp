// tavix-quality: how well the scorer corrects real text. For each language pair, every word of
// each language's corpus is typed as keys on its own layout and judged twice, the way the
// application would judge it at the trigger key:
//   - with the other layout selected (typed in the wrong layout): should switch to its layout;
//   - with its own layout selected (typed right): should not switch at all.
// Shares are over word occurrences, by word length. The corpora are given on the command line
// and are only read here; profiles must never be built from them.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ScorerWorkbench.h"
#include "language/LanguageScorer.h"
#include "support/Log.h"
#include "support/Unicode.h"
#include "tools/quality/CorpusWords.h"

namespace tavix {
namespace {

const char* kUsage =
    "Usage: tavix-quality [--pair CODE:LAYOUT,CODE:LAYOUT]… [--sensitivity MODE]\n"
    "                     [--profiles DIR] [--misses N] CORPUS…\n"
    "\n"
    "Measures, per language pair and direction, the share of words typed in the wrong layout\n"
    "that are switched to the right one, and the share of words typed in the right layout that\n"
    "are switched at all, by word length. A CORPUS is a UTF-8 text file named after its\n"
    "language (ru.txt) or given as CODE=PATH. Without --pair: en/ru, en/uk, ru/uk, en/de.\n"
    "  --misses N   print the N most frequent misses of each direction\n";

struct Language {
    std::string code;
    std::string layout;
};

struct Pair {
    Language first;
    Language second;
};

// Word → occurrences.
using Corpus = std::map<std::string, std::size_t>;

struct Options {
    std::vector<Pair> pairs;
    std::map<std::string, std::string> corpusPaths;  // code → path
    SensitivityMode sensitivity = SensitivityMode::balanced;
    std::string profileDirectory;
    std::size_t misses = 0;
};

// Word-length buckets: 1-2, 3, 4-6, 7+.
constexpr int kBuckets = 4;
int bucketOf(std::size_t length) {
    if (length <= 2) return 0;
    if (length == 3) return 1;
    if (length <= 6) return 2;
    return 3;
}

struct Tally {
    std::size_t hits[kBuckets] = {};
    std::size_t total[kBuckets] = {};

    void add(std::size_t length, std::size_t count, bool hit) {
        total[bucketOf(length)] += count;
        if (hit) hits[bucketOf(length)] += count;
    }
    // 4 letters and more.
    std::pair<std::size_t, std::size_t> longWords() const {
        return {hits[2] + hits[3], total[2] + total[3]};
    }
};

struct Miss {
    std::string word;
    std::size_t count = 0;
    SwitchAnalysis analysis;
};

std::optional<Pair> parsePair(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    auto language = [](const std::string& part) -> std::optional<Language> {
        auto colon = part.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == part.size())
            return std::nullopt;
        return Language{part.substr(0, colon), part.substr(colon + 1)};
    };
    auto first = language(text.substr(0, comma));
    auto second = language(text.substr(comma + 1));
    if (!first || !second) return std::nullopt;
    return Pair{*first, *second};
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--pair") {
            auto text = value();
            auto pair = text ? parsePair(*text) : std::nullopt;
            if (!pair) {
                std::cerr << "tavix-quality: --pair needs CODE:LAYOUT,CODE:LAYOUT\n";
                return std::nullopt;
            }
            options.pairs.push_back(*pair);
        } else if (arg == "--sensitivity") {
            auto text = value();
            if (!text || (*text != "cautious" && *text != "balanced" && *text != "aggressive")) {
                std::cerr
                    << "tavix-quality: --sensitivity needs cautious, balanced or aggressive\n";
                return std::nullopt;
            }
            options.sensitivity = parseSensitivityMode(*text);
        } else if (arg == "--profiles") {
            auto text = value();
            if (!text) return std::nullopt;
            options.profileDirectory = *text;
        } else if (arg == "--misses") {
            auto text = value();
            if (!text) return std::nullopt;
            options.misses = static_cast<std::size_t>(std::strtoul(text->c_str(), nullptr, 10));
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (!arg.empty() && arg.front() == '-') {
            std::cerr << "tavix-quality: unknown option " << arg << "\n\n" << kUsage;
            return std::nullopt;
        } else {
            auto equals = arg.find('=');
            if (equals != std::string::npos) {
                options.corpusPaths[arg.substr(0, equals)] = arg.substr(equals + 1);
            } else {
                std::string name = arg.substr(arg.find_last_of('/') + 1);
                options.corpusPaths[name.substr(0, name.find('.'))] = arg;
            }
        }
    }
    if (options.corpusPaths.empty()) {
        std::cerr << kUsage;
        return std::nullopt;
    }
    if (options.pairs.empty()) {
        for (const char* pair : {"en:us,ru:ru", "en:us,uk:ua", "ru:ru,uk:ua", "en:us,de:de"})
            options.pairs.push_back(*parsePair(pair));
    }
    return options;
}

std::optional<Corpus> readCorpus(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    Corpus corpus;
    std::string line;
    while (std::getline(file, line))
        for (std::string& word : corpusWords(line)) ++corpus[std::move(word)];
    return corpus;
}

std::string percent(std::size_t hits, std::size_t total, int decimals) {
    if (total == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f%%", decimals,
                  100.0 * static_cast<double>(hits) / static_cast<double>(total));
    return text;
}

std::string column(const std::string& text, std::size_t width) {
    const std::size_t shown = graphemeCount(text);
    return shown >= width ? text : std::string(width - shown, ' ') + text;
}

std::string row(const std::string& label, std::size_t labelWidth) {
    const std::size_t shown = graphemeCount(label);
    return shown >= labelWidth ? label : label + std::string(labelWidth - shown, ' ');
}

// The scorer as the application has it for one pair of enabled layouts.
class PairScorer {
public:
    PairScorer(const Pair& pair, const Options& options)
        : bench_({pair.first.layout, pair.second.layout}, options.profileDirectory) {
        for (const Language& language : {pair.first, pair.second}) {
            const LanguageProfile* profile =
                bench_.profiles().profileByInputSourceID(language.layout);
            if (!bench_.desktop().inputSources().find(language.layout))
                problems_.push_back("xkb has no layout " + language.layout);
            else if (!profile)
                problems_.push_back("no profile serves " + language.layout);
            else if (profile->code != language.code)
                problems_.push_back(language.layout + " is served by the " + profile->code +
                                    " profile, not " + language.code);
        }
        bench_.scorer().setSensitivity(options.sensitivity);
    }

    const std::vector<std::string>& problems() const { return problems_; }

    std::optional<std::vector<KeyEntry>> keysFor(const std::string& word,
                                                 const std::string& layout) {
        return bench_.keysFor(word, layout);
    }

    SwitchAnalysis analyze(const std::vector<KeyEntry>& entries, const std::string& current) {
        return bench_.scorer().analyze(entries, current);
    }

private:
    ScorerWorkbench bench_;
    std::vector<std::string> problems_;
};

struct Direction {
    std::string label;
    Tally tally;
    std::vector<Miss> misses;
    bool isFalseSwitch = false;  // measures unwanted switches (lower is better)
    std::size_t untypable = 0;
    std::size_t unchanged = 0;  // typed on the other layout, the word comes out as it is
    // Switched although the target layout types the same text: only the layout changes.
    std::size_t switchedSameText = 0;
};

void printMisses(const Direction& direction, std::size_t limit) {
    if (limit == 0 || direction.misses.empty()) return;
    std::vector<Miss> misses = direction.misses;
    std::stable_sort(misses.begin(), misses.end(),
                     [](const Miss& a, const Miss& b) { return a.count > b.count; });
    std::cout << "  " << direction.label << ", "
              << (direction.isFalseSwitch ? "switched" : "missed") << ":\n";
    for (std::size_t i = 0; i < misses.size() && i < limit; ++i) {
        const Miss& miss = misses[i];
        std::cout << "    " << miss.word << " ×" << miss.count << "  [" << miss.analysis.currentWord
                  << "] " << switchDecisionName(miss.analysis.decision);
        if (miss.analysis.target) std::cout << " → " << miss.analysis.target->id;
        std::cout << ":";
        for (const ScoringDetail& detail : miss.analysis.scoringDetails) {
            char score[32];
            std::snprintf(score, sizeof score, "%.1f", detail.score);
            std::cout << " " << detail.profileCode << " " << detail.word << " " << score
                      << (detail.isDictionaryMatch ? "*" : "");
        }
        std::cout << "  (" << miss.analysis.trace.reason << ")\n";
    }
}

void measurePair(const Pair& pair, const Options& options,
                 const std::map<std::string, Corpus>& corpora) {
    PairScorer scorer(pair, options);
    std::cout << "Pair " << pair.first.code << "/" << pair.second.code << " (layouts "
              << pair.first.layout << ", " << pair.second.layout << "; "
              << sensitivityModeName(options.sensitivity) << ")\n";
    for (const std::string& problem : scorer.problems())
        std::cout << "  warning: " << problem << "\n";

    std::vector<Direction> directions;
    for (const auto& [own, other] :
         {std::pair{pair.first, pair.second}, std::pair{pair.second, pair.first}}) {
        auto corpus = corpora.find(own.code);
        if (corpus == corpora.end()) {
            std::cout << "  (no " << own.code << " corpus)\n";
            continue;
        }
        Direction wrong{own.code + " typed on " + other.layout + " → " + own.layout, {}, {}, false};
        Direction right{own.code + " typed on " + own.layout + " → switched", {}, {}, true};
        for (const auto& [word, count] : corpus->second) {
            auto keys = scorer.keysFor(word, own.layout);
            if (!keys) {
                wrong.untypable += count;
                continue;
            }
            const std::size_t length = graphemeCount(word);
            SwitchAnalysis fromOther = scorer.analyze(*keys, other.layout);
            // Layouts that share most keys (ru/ua, us/de) type many words the same way; such a
            // word is right whichever layout is selected, so it is no wrong-layout word.
            const bool unchanged = toLower(fromOther.currentWord) == toLower(word);
            if (unchanged) wrong.unchanged += count;
            const bool fixed = fromOther.decision == SwitchDecision::switched && fromOther.target &&
                               fromOther.target->id == own.layout;
            if (!unchanged) wrong.tally.add(length, count, fixed);
            if (!unchanged && !fixed && length >= 3 && options.misses > 0)
                wrong.misses.push_back({word, count, std::move(fromOther)});
            SwitchAnalysis typedRight = scorer.analyze(*keys, own.layout);
            const bool switched = typedRight.decision == SwitchDecision::switched;
            right.tally.add(length, count, switched);
            if (switched) {
                for (const ScoringDetail& detail : typedRight.scoringDetails) {
                    if (detail.profileCode == other.code &&
                        toLower(detail.word) == toLower(typedRight.currentWord))
                        right.switchedSameText += count;
                }
            }
            if (switched && options.misses > 0)
                right.misses.push_back({word, count, std::move(typedRight)});
        }
        right.untypable = wrong.untypable;
        directions.push_back(std::move(wrong));
        directions.push_back(std::move(right));
    }

    std::size_t labelWidth = 0;
    for (const Direction& direction : directions)
        labelWidth = std::max(labelWidth, graphemeCount(direction.label));
    std::cout << "  " << row("", labelWidth) << column("1-2", 8) << column("3", 8)
              << column("4-6", 8) << column("7+", 8) << " │" << column("4+", 8)
              << "   goal        words\n";
    for (const Direction& direction : directions) {
        const int decimals = direction.isFalseSwitch ? 2 : 1;
        std::cout << "  " << row(direction.label, labelWidth);
        for (int b = 0; b < kBuckets; ++b)
            std::cout << column(
                percent(direction.tally.hits[b], direction.tally.total[b], decimals), 8);
        const auto [hits, total] = direction.tally.longWords();
        const double share = total ? static_cast<double>(hits) / static_cast<double>(total) : 0;
        const bool met = direction.isFalseSwitch ? share <= 0.001 : share >= 0.97;
        std::size_t words = 0;
        for (std::size_t t : direction.tally.total) words += t;
        std::cout << " │" << column(percent(hits, total, decimals), 8) << "   "
                  << (direction.isFalseSwitch ? "≤0.1% " : "≥97%  ")
                  << (total ? (met ? "ok  " : "MISS") : "-   ") << column(std::to_string(words), 9);
        if (direction.untypable) std::cout << "  (" << direction.untypable << " not typable)";
        if (direction.unchanged)
            std::cout << "  (" << direction.unchanged << " the same on both layouts)";
        if (direction.switchedSameText)
            std::cout << "  (" << direction.switchedSameText
                      << " switched to a layout that types the same text)";
        std::cout << "\n";
    }
    for (const Direction& direction : directions) printMisses(direction, options.misses);
    std::cout << "\n";
}

}  // namespace
}  // namespace tavix

int main(int argc, char** argv) {
    using namespace tavix;
    std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return 2;
    log::setLevel(LogLevel::notice);
    std::map<std::string, Corpus> corpora;
    for (const auto& [code, path] : options->corpusPaths) {
        auto corpus = readCorpus(path);
        if (!corpus) {
            std::cerr << "tavix-quality: cannot read " << path << "\n";
            return 1;
        }
        corpora[code] = std::move(*corpus);
    }
    for (const Pair& pair : options->pairs) measurePair(pair, *options, corpora);
    return 0;
}
