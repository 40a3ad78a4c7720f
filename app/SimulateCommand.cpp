#include "app/SimulateCommand.h"

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/SettingValues.h"
#include "app/SimulatedSession.h"
#include "input/KeyCombo.h"
#include "language/SwitchDecision.h"
#include "platform/Paths.h"
#include "platform/xkb/XkbKeyLayout.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

const char* kSimulateUsage =
    "Usage: tavix simulate --layouts ID,ID[,…] [--start ID] [--type-as auto|ID]\n"
    "                      [--sensitivity MODE] [--set KEY=VALUE]… [--key-interval-ms N]\n"
    "                      [--profiles DIR] [--json] [--summary]\n"
    "\n"
    "Types every line of standard input into a fresh simulated desktop running Tavix and\n"
    "prints what the text field holds afterwards. The typist presses, for each word, the keys\n"
    "of the layout it means and never looks at the screen or switches layouts.\n"
    "\n"
    "  --layouts ID,…        the enabled layouts in order (xkb names: us, ru, ua …)\n"
    "  --start ID            the layout selected when typing starts (default: the first)\n"
    "  --type-as auto|ID     the layout the typist means: for each word the first layout that\n"
    "                        types all its letters (auto, the default), or always this one\n"
    "  --sensitivity MODE    cautious, balanced or aggressive\n"
    "  --set KEY=VALUE       a setting for the run (see `tavix defaults read`)\n"
    "  --key-interval-ms N   virtual time between two key presses (default 120)\n"
    "  --profiles DIR        where the language profiles are (default: the installed ones)\n"
    "  --json                one JSON object per line: input, output, layout, replacements,\n"
    "                        words (each evaluated word with its decision and target)\n"
    "  --summary             totals on standard error, with key presses per second of wall-clock\n"
    "                        and of processor time\n"
    "\n"
    "{convert} in a line presses the hotkey that converts the words just typed into the next\n"
    "layout (convertWordHotkey: Pause unless --set says otherwise).\n"
    "\n"
    "Exit status: 0 every line typed, 3 some lines skipped (not UTF-8, or characters no given\n"
    "layout types; each named on standard error), 2 a mistake on the command line, 1 a failure.\n";

// What the typist does after the last key of a line, so every replacement can finish.
constexpr double kSettleAfterLine = 3.0;
// The exit status of a run that skipped lines it could not type.
constexpr int kSomeLinesSkipped = 3;

// Ctrl-C or a kill while lines are typed ends the run after the current line, so its temporary
// folder is removed as at a normal end.
class StopOnSignals {
public:
    StopOnSignals() {
        signal_ = 0;
        struct sigaction action {};
        action.sa_handler = [](int number) { signal_ = number; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInt_);
        sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~StopOnSignals() {
        sigaction(SIGINT, &previousInt_, nullptr);
        sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    bool requested() const { return signal_ != 0; }
    int signal() const { return signal_; }

private:
    static inline volatile std::sig_atomic_t signal_ = 0;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

struct Options {
    std::vector<std::string> layouts;
    std::optional<std::string> start;
    std::optional<std::string> typeAs;
    std::vector<std::pair<std::string, nlohmann::json>> settings;
    double keyInterval = 0.12;
    std::string profileDirectory;
    bool json = false;
    bool summary = false;
};

// What the command line asks for: options to run with, or an exit status (help shown, or a
// mistake named).
std::variant<Options, int> parseOptions(const Args& args, std::ostream& out, std::ostream& err) {
    Options options;
    auto fail = [&err](const std::string& message) -> std::variant<Options, int> {
        err << "tavix simulate: " << escapedForMessage(message) << "\n\n" << kSimulateUsage;
        return 2;
    };
    // Options that take a value, with what the value is.
    static const std::map<std::string, std::string> kValueNames = {
        {"--layouts", "ID,ID[,…]"},
        {"--start", "a layout ID"},
        {"--type-as", "auto or a layout ID"},
        {"--sensitivity", "a MODE"},
        {"--set", "KEY=VALUE"},
        {"--key-interval-ms", "a number of milliseconds"},
        {"--profiles", "a folder"}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (auto named = kValueNames.find(arg);
            named != kValueNames.end() && i + 1 >= args.size()) {
            return fail(arg + " needs " + named->second);
        }
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--help" || arg == "-h") {
            out << kSimulateUsage;
            return 0;
        } else if (arg == "--layouts" && value(text)) {
            options.layouts = splitList(text);
        } else if (arg == "--start" && value(text)) {
            options.start = text;
        } else if (arg == "--type-as" && value(text)) {
            if (text != "auto") options.typeAs = text;
        } else if (arg == "--sensitivity" && value(text)) {
            if (text != "cautious" && text != "balanced" && text != "aggressive") {
                return fail("unknown sensitivity '" + text + "'");
            }
            options.settings.emplace_back(SettingsKeys::sensitivityMode, text);
        } else if (arg == "--set" && value(text)) {
            const std::size_t equals = text.find('=');
            if (equals == std::string::npos)
                return fail("--set wants KEY=VALUE, not '" + text + "'");
            const std::string key = text.substr(0, equals);
            const SettingDescription* setting = findSetting(key);
            if (!setting) return fail("unknown setting '" + key + "'");
            std::optional<nlohmann::json> parsed =
                settingValueFromText(*setting, text.substr(equals + 1));
            if (!parsed) {
                return fail("'" + text.substr(equals + 1) + "' is not a valid " +
                            std::string(settingTypeName(setting->type)) + " for " + key);
            }
            if (std::optional<std::string> problem = settingValueProblem(key, *parsed)) {
                return fail("'" + text.substr(equals + 1) + "' is refused: " + *problem);
            }
            options.settings.emplace_back(key, std::move(*parsed));
        } else if (arg == "--key-interval-ms" && value(text)) {
            char* end = nullptr;
            const double ms = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(ms >= 0) || ms > 1e7) {
                return fail("--key-interval-ms wants a number of milliseconds, not '" + text + "'");
            }
            options.keyInterval = ms / 1000.0;
        } else if (arg == "--profiles" && value(text)) {
            std::error_code error;
            if (!std::filesystem::is_directory(text, error)) {
                return fail("--profiles: there is no folder '" + text + "'");
            }
            options.profileDirectory = text;
        } else {
            return fail("unexpected argument '" + arg + "'");
        }
    }
    if (options.layouts.empty()) return fail("--layouts is required");
    auto listed = [&options](const std::string& id) {
        return std::find(options.layouts.begin(), options.layouts.end(), id) !=
               options.layouts.end();
    };
    if (options.start && !listed(*options.start)) {
        return fail("--start " + *options.start + " is not among the layouts");
    }
    if (options.typeAs && !listed(*options.typeAs)) {
        return fail("--type-as " + *options.typeAs + " is not among the layouts");
    }
    return options;
}

// A private directory for the run's settings and records, removed at the end: every session's
// desktop keeps its config and state directories there, so nothing the run does can reach the
// user's files.
class RunDirectory {
public:
    RunDirectory() {
        std::string pattern = Paths::fromEnvironment().tempDir + "/tavix-simulate-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~RunDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

nlohmann::ordered_json wordsJson(const std::vector<WordAnalysisEvent>& analyses) {
    nlohmann::ordered_json words = nlohmann::ordered_json::array();
    for (const WordAnalysisEvent& analysis : analyses) {
        nlohmann::ordered_json word;
        word["word"] = analysis.word;
        word["decision"] = std::string(switchDecisionName(analysis.decision));
        word["target"] = analysis.targetLayoutID ? nlohmann::ordered_json(*analysis.targetLayoutID)
                                                 : nlohmann::ordered_json(nullptr);
        words.push_back(std::move(word));
    }
    return words;
}

std::string dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

int runSimulateCommand(const Args& args, std::istream& in, std::ostream& out, std::ostream& err) {
    std::variant<Options, int> parsed = parseOptions(args, out, err);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    Options* options = &std::get<Options>(parsed);

    std::vector<std::pair<std::string, std::shared_ptr<const XkbKeyLayout>>> keyLayouts;
    for (const std::string& id : options->layouts) {
        std::shared_ptr<const XkbKeyLayout> layout = XkbKeyLayout::load(id);
        if (!layout) {
            err << "tavix simulate: unknown keyboard layout '" << escapedForMessage(id) << "'\n";
            return 2;
        }
        keyLayouts.emplace_back(id, std::move(layout));
    }
    SimulatedTypist typist(keyLayouts, options->typeAs);
    // "{convert}" presses the conversion hotkey the run has: the default or a --set one.
    std::string convertHotkey = "pause";
    for (const auto& [key, value] : options->settings) {
        if (key == SettingsKeys::convertWordHotkey && value.is_string()) {
            convertHotkey = value.get<std::string>();
        }
    }
    if (std::optional<KeyCombo> combo = parseKeyCombo(convertHotkey)) {
        typist.setConvertHotkey(SimKeyStroke{combo->keyCode, combo->modifiers});
    }

    RunDirectory directory;
    if (directory.path().empty()) {
        err << "tavix simulate: cannot create a temporary directory\n";
        return 1;
    }
    // The pipeline's own messages would drown the output; errors still show. TAVIX_SIMULATE_LOG
    // keeps the pipeline's reasons, for finding out why a line came out as it did.
    const LogCategory categories[] = {LogCategory::tap, LogCategory::pipeline, LogCategory::replace,
                                      LogCategory::app};
    const char* keepReasons = std::getenv("TAVIX_SIMULATE_LOG");
    std::vector<LogLevel> previousLevels;
    for (LogCategory category : categories) {
        previousLevels.push_back(log::level(category));
        const bool keep =
            keepReasons && *keepReasons && *keepReasons != '0' && category == LogCategory::pipeline;
        log::setLevel(category, keep ? LogLevel::info : LogLevel::error);
    }

    SimulatedSession::Config config;
    config.layouts = options->layouts;
    config.start = options->start;
    config.settings = options->settings;
    config.keyInterval = options->keyInterval;
    config.recordsDirectory = directory.path();
    config.profileLoader = sharedProfileLoader(options->profileDirectory);
    config.loadedLayouts = keyLayouts;

    const auto started = std::chrono::steady_clock::now();
    // The run is single-threaded: its processor time is the time on one core, whatever else
    // the machine is busy with.
    const std::clock_t startedCPU = std::clock();
    long lines = 0;
    long skipped = 0;
    long keyPresses = 0;
    bool warnedNoProfiles = false;
    int status = 0;
    StopOnSignals stop;
    for (std::string line; !stop.requested() && std::getline(in, line);) {
        ++lines;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string problem;
        if (std::optional<std::size_t> bad = firstInvalidUtf8(line)) {
            problem = "not UTF-8 (byte " + std::to_string(*bad + 1) + ")";
        }
        auto planned =
            problem.empty()
                ? typist.keyStrokes(line)
                : decltype(typist.keyStrokes(line))(SimulatedTypist::Failure{0, problem});
        if (const auto* failure = std::get_if<SimulatedTypist::Failure>(&planned)) {
            ++skipped;
            err << "tavix simulate: line " << lines
                << " skipped: " << escapedForMessage(failure->message) << "\n";
            if (options->json) {
                nlohmann::ordered_json object;
                object["input"] = line;
                object["error"] = failure->message;
                out << dump(object) << "\n";
            }
            continue;
        }
        const auto& strokes = std::get<std::vector<SimKeyStroke>>(planned);

        std::string error;
        std::unique_ptr<SimulatedSession> session = SimulatedSession::create(config, error);
        if (!session) {
            err << "tavix simulate: " << error << "\n";
            status = 1;
            break;
        }
        if (!warnedNoProfiles && session->languageCodes().empty()) {
            warnedNoProfiles = true;
            err << "tavix simulate: no language profile serves these layouts; nothing will be "
                   "corrected\n";
        }
        session->press(strokes);
        session->wait(kSettleAfterLine);
        keyPresses += static_cast<long>(strokes.size());

        if (options->json) {
            nlohmann::ordered_json object;
            object["input"] = line;
            object["output"] = session->field().text();
            object["layout"] = session->currentLayout();
            object["replacements"] = session->completedReplacements();
            object["words"] = wordsJson(session->wordAnalyses());
            out << dump(object) << "\n";
        } else {
            out << session->field().text() << "\n";
        }
    }
    out.flush();
    for (std::size_t i = 0; i < std::size(categories); ++i) {
        log::setLevel(categories[i], previousLevels[i]);
    }

    if (options->summary) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double cpuSeconds =
            static_cast<double>(std::clock() - startedCPU) / static_cast<double>(CLOCKS_PER_SEC);
        err << "tavix simulate: " << lines << " lines (" << skipped << " skipped), " << keyPresses
            << " key presses in " << seconds
            << " s: " << (seconds > 0 ? static_cast<long>(keyPresses / seconds) : 0)
            << " key presses per second; " << cpuSeconds << " s of processor time: "
            << (cpuSeconds > 0 ? static_cast<long>(keyPresses / cpuSeconds) : 0)
            << " key presses per processor second\n";
    }
    if (stop.requested()) {
        err << "tavix simulate: stopped after " << lines << " lines\n";
        return 128 + stop.signal();
    }
    // Every line was read; some could not be typed.
    if (status == 0 && skipped > 0) return kSomeLinesSkipped;
    return status;
}

int runSimulateCommand(const Args& args) {
    return runSimulateCommand(args, std::cin, std::cout, std::cerr);
}

}  // namespace tavix
