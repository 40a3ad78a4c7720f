// tavix-letter-evidence: how much each word of standard input (one per line, or the first
// tab-separated field) reads like a word of each language rather than random letters, as the
// scorer's letter models judge it. For tuning the evidence the scorer asks of a switch.
#include <iostream>
#include <string>
#include <vector>

#include "app/ScorerWorkbench.h"
#include "support/Log.h"

namespace tavix {
namespace {

const char* kUsage =
    "Usage: tavix-letter-evidence [--layouts ID,ID…] [--profiles DIR] < WORDS\n"
    "\n"
    "Prints, for each word of standard input, the word and its letter evidence (nats; \"-\" for\n"
    "a language without a letter model) in each language of the layouts' profiles, tab-separated,\n"
    "after a header line naming the languages. Layouts: us,ru unless given.\n";

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

int run(int argc, char** argv) {
    std::vector<std::string> layouts = {"us", "ru"};
    std::string profileDirectory;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--layouts" && i + 1 < argc) {
            layouts = split(argv[++i], ',');
        } else if (argument == "--profiles" && i + 1 < argc) {
            profileDirectory = argv[++i];
        } else {
            std::cerr << kUsage;
            return argument == "--help" ? 0 : 2;
        }
    }
    log::setLevel(LogCategory::app, LogLevel::error);
    ScorerWorkbench workbench(layouts, profileDirectory);
    const std::vector<std::string> codes = workbench.profiles().languageCodes();
    std::cout << "word";
    for (const std::string& code : codes) std::cout << '\t' << code;
    std::cout << '\n';
    for (std::string line; std::getline(std::cin, line);) {
        const std::string word = split(line, '\t').front();
        if (word.empty()) continue;
        std::cout << word;
        for (const std::string& code : codes) {
            std::cout << '\t';
            if (std::optional<double> evidence = workbench.scorer().letterEvidence(word, code))
                std::cout << *evidence;
            else
                std::cout << '-';
        }
        std::cout << '\n';
    }
    return 0;
}

}  // namespace
}  // namespace tavix

int main(int argc, char** argv) {
    return tavix::run(argc, argv);
}
