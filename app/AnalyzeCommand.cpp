// `tavix analyze`: shows how the scorer judges words, the way the running application would
// when they are typed. Each word is typed as keys on the layout whose letters it uses, the keys
// are rendered in every given layout on a simulated desktop, and the renderings, their scores
// and the decision are printed.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/ScorerWorkbench.h"
#include "app/SettingValues.h"
#include "language/LanguageScorer.h"
#include "platform/Paths.h"
#include "support/Log.h"
#include "support/ReleaseChannel.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

const char* kAnalyzeUsage =
    "Usage: tavix analyze --layouts ID,ID[,…] [--current ID] [--sensitivity MODE]\n"
    "                     [--profiles DIR] [--json] [WORD…]\n"
    "\n"
    "Shows how Tavix judges each word: the word is typed as keys on the first given layout\n"
    "that has all its letters, the keys are rendered in every given layout and scored against\n"
    "the language profiles, and the decision is printed. Without WORDs, words are read from\n"
    "standard input (whitespace-separated). Your never-switch and learned words apply.\n"
    "\n"
    "  --layouts ID,…      the enabled layouts in order (xkb names: us, ru, de(nodeadkeys) …)\n"
    "  --current ID        the selected layout (default: the layout the word was typed on)\n"
    "  --sensitivity MODE  cautious, balanced or aggressive (default: your setting)\n"
    "  --profiles DIR      where the language profiles are (default: the installed ones)\n"
    "  --json              one JSON object per word\n";

struct Options {
    std::vector<std::string> layouts;
    std::optional<std::string> current;
    std::optional<SensitivityMode> sensitivity;
    std::string profileDirectory;
    bool json = false;
    std::vector<std::string> words;
};

// None (after a message on stderr) when the arguments are not usable.
std::optional<Options> parseOptions(const Args& args) {
    Options options;
    auto fail = [](const std::string& message) -> std::optional<Options> {
        std::cerr << "tavix analyze: " << escapedForMessage(message) << "\n\n" << kAnalyzeUsage;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--layouts" || arg == "--current" || arg == "--sensitivity" ||
                   arg == "--profiles") {
            const std::string* text = value();
            if (!text) return fail(arg + " needs a value");
            if (arg == "--layouts") options.layouts = splitList(*text);
            if (arg == "--current") options.current = *text;
            if (arg == "--profiles") {
                std::error_code error;
                if (!std::filesystem::is_directory(*text, error)) {
                    return fail("--profiles: there is no folder '" + *text + "'");
                }
                options.profileDirectory = *text;
            }
            if (arg == "--sensitivity") {
                // The setting reads unknown names as balanced; on the command line a typo
                // would only mislead, so it is refused.
                if (*text != "cautious" && *text != "balanced" && *text != "aggressive")
                    return fail("unknown sensitivity '" + *text + "'");
                options.sensitivity = parseSensitivityMode(*text);
            }
        } else if (arg == "--") {
            options.words.insert(options.words.end(), args.begin() + i + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return fail("unknown option '" + arg + "'");
        } else {
            options.words.push_back(arg);
        }
    }
    if (options.layouts.size() < 2) return fail("--layouts needs at least two layouts");
    if (options.current && std::find(options.layouts.begin(), options.layouts.end(),
                                     *options.current) == options.layouts.end())
        return fail("--current " + *options.current + " is not one of the layouts");
    return options;
}

std::vector<std::string> readWords(std::istream& input) {
    std::vector<std::string> words;
    std::string word;
    while (input >> word) words.push_back(word);
    return words;
}

std::string formatScore(double score) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", score);
    return text;
}

std::string padRight(const std::string& text, std::size_t width) {
    const std::size_t shown = graphemeCount(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t shown = graphemeCount(text);
    return shown >= width ? text : std::string(width - shown, ' ') + text;
}

class Analyzer {
public:
    explicit Analyzer(const Options& options) : options_(options) {}

    // False (after a message) when the layouts cannot be set up.
    bool setUp() {
        settings_ = std::make_unique<SettingsStore>(Paths::fromEnvironment().settingsFile());
        registerSettingsDefaults(*settings_, currentReleaseChannel());
        bench_ = std::make_unique<ScorerWorkbench>(options_.layouts, options_.profileDirectory,
                                                   settings_.get());
        if (!bench_->unknownLayouts().empty()) {
            std::cerr << "tavix analyze: xkb does not know the layout '"
                      << bench_->unknownLayouts().front() << "'\n";
            return false;
        }
        std::vector<std::string> missing;
        for (const std::string& id : options_.layouts)
            if (!bench_->profiles().profileByInputSourceID(id)) missing.push_back(id);
        if (!missing.empty()) {
            std::cerr << "tavix analyze: no language profile for";
            for (const std::string& id : missing) std::cerr << ' ' << id;
            std::cerr << " in " << bench_->profiles().profileDirectory() << "\n";
        }

        LanguageScorer& scorer = bench_->scorer();
        scorer.setSensitivity(options_.sensitivity.value_or(parseSensitivityMode(
            settings_->stringForKey(SettingsKeys::sensitivityMode).value_or(""))));
        scorer.reloadTriggerSettings();  // the word lists were read when it was built
        return true;
    }

    // False when no layout can type the word.
    bool analyze(const std::string& word) {
        std::optional<std::string> typedOn;
        std::vector<KeyEntry> entries;
        for (const std::string& id : options_.layouts) {
            if (auto keys = bench_->keysFor(word, id)) {
                typedOn = id;
                entries = std::move(*keys);
                break;
            }
        }
        if (!typedOn) {
            std::cerr << "tavix analyze: no given layout can type '" << word << "'\n";
            return false;
        }
        const std::string current = options_.current.value_or(*typedOn);
        const SwitchAnalysis analysis = bench_->scorer().analyze(entries, current);
        const std::vector<Rendering> renderings = bench_->translator().renderAll(entries);
        if (options_.json)
            printJson(word, *typedOn, current, analysis, renderings);
        else
            printText(word, *typedOn, current, analysis, renderings);
        return true;
    }

private:
    // The details follow the renderings that have a profile, in order: layouts typing the same
    // text ("wird" on us and de) are told apart by position, not by the word.
    const ScoringDetail* detailFor(const SwitchAnalysis& analysis,
                                   const std::vector<Rendering>& renderings,
                                   const Rendering& rendering) const {
        std::size_t index = 0;
        for (const Rendering& other : renderings) {
            if (!analysis.perLayoutScores.find(other.id)) continue;
            if (&other == &rendering)
                return index < analysis.scoringDetails.size() ? &analysis.scoringDetails[index]
                                                              : nullptr;
            ++index;
        }
        return nullptr;
    }

    std::string targetWord(const SwitchAnalysis& analysis,
                           const std::vector<Rendering>& renderings) const {
        if (!analysis.target) return {};
        for (const Rendering& rendering : renderings)
            if (rendering.id == analysis.target->id) return rendering.word;
        return {};
    }

    void printText(const std::string& word, const std::string& typedOn, const std::string& current,
                   const SwitchAnalysis& analysis, const std::vector<Rendering>& renderings) {
        std::cout << word << " (keys typed on " << typedOn << ", current layout " << current
                  << ")\n";
        std::size_t idWidth = 6, wordWidth = 9;
        for (const Rendering& rendering : renderings) {
            idWidth = std::max(idWidth, graphemeCount(rendering.id));
            wordWidth = std::max(wordWidth, graphemeCount(rendering.word));
        }
        std::cout << "  " << padRight("layout", idWidth) << "  lang  "
                  << padRight("rendering", wordWidth) << "     score  dictionary\n";
        for (const Rendering& rendering : renderings) {
            const ScoringDetail* detail = detailFor(analysis, renderings, rendering);
            std::cout << "  " << padRight(rendering.id, idWidth) << "  "
                      << padRight(detail ? detail->profileCode : "-", 4) << "  "
                      << padRight(rendering.word, wordWidth) << "  ";
            if (detail)
                std::cout << padLeft(formatScore(detail->score), 8) << "  "
                          << (detail->isDictionaryMatch ? "yes" : "no");
            else
                std::cout << padLeft("-", 8) << "  (no profile)";
            std::cout << (rendering.id == current ? "   ← current" : "") << "\n";
        }
        std::cout << "  → " << switchDecisionName(analysis.decision);
        if (analysis.target)
            std::cout << " to " << analysis.target->id << ": " << targetWord(analysis, renderings);
        std::cout << "\n    " << analysis.trace.reason;
        if (analysis.trace.threshold > 0)
            std::cout << " (needs " << formatScore(analysis.trace.threshold) << " points and "
                      << formatScore(analysis.trace.confidence) << "× the runner-up)";
        std::cout << "\n\n";
    }

    void printJson(const std::string& word, const std::string& typedOn, const std::string& current,
                   const SwitchAnalysis& analysis, const std::vector<Rendering>& renderings) {
        nlohmann::json out = {
            {"word", word},
            {"typedOn", typedOn},
            {"current", current},
            {"currentWord", analysis.currentWord},
            {"decision", switchDecisionName(analysis.decision)},
            {"target", nullptr},
            {"targetWord", nullptr},
            {"reason", analysis.trace.reason},
            {"sensitivity", sensitivityModeName(bench_->scorer().sensitivityMode())}};
        if (analysis.target) {
            out["target"] = analysis.target->id;
            out["targetWord"] = targetWord(analysis, renderings);
        }
        if (analysis.trace.threshold > 0) {
            out["threshold"] = analysis.trace.threshold;
            out["confidence"] = analysis.trace.confidence;
        }
        nlohmann::json list = nlohmann::json::array();
        for (const Rendering& rendering : renderings) {
            nlohmann::json entry = {{"layout", rendering.id}, {"word", rendering.word}};
            if (const ScoringDetail* detail = detailFor(analysis, renderings, rendering)) {
                entry["profileCode"] = detail->profileCode;
                entry["score"] = detail->score;
                entry["isDictionaryMatch"] = detail->isDictionaryMatch;
            }
            list.push_back(std::move(entry));
        }
        out["renderings"] = std::move(list);
        std::cout << out.dump() << "\n";
    }

    const Options& options_;
    std::unique_ptr<SettingsStore> settings_;  // outlives the scorer that reads it
    std::unique_ptr<ScorerWorkbench> bench_;
};

}  // namespace

int runAnalyzeCommand(const Args& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << kAnalyzeUsage;
            return 0;
        }
    }
    std::optional<Options> options = parseOptions(args);
    if (!options) return 2;
    if (options->words.empty()) options->words = readWords(std::cin);
    // Loading messages (conflict words and the like) are for the application's log, not here.
    log::setLevel(LogLevel::notice);
    Analyzer analyzer(*options);
    if (!analyzer.setUp()) return 1;
    bool allTyped = true;
    for (const std::string& word : options->words) allTyped = analyzer.analyze(word) && allTyped;
    return allTyped ? 0 : 1;
}

}  // namespace tavix
