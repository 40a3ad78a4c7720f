// `tavix diagnostics` as the built executable runs it, on a private home without a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace tavix {
namespace {

struct Finished {
    int code = -1;  // the exit code; -1 when it did not exit normally
    std::string out;
    std::string err;
};

class DiagnosticsCommandTest : public ::testing::Test {
protected:
    DiagnosticsCommandTest() {
        std::filesystem::create_directories(home / "config/tavix");
        std::filesystem::create_directories(home / "state/tavix");
        std::filesystem::create_directories(home / "tmp");
    }

    Finished run(const std::vector<std::string>& args, const std::string& tmpdir) {
        std::vector<std::string> arguments{TAVIX_EXECUTABLE, "diagnostics"};
        arguments.insert(arguments.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            const std::string text(*variable);
            bool replaced = false;
            for (const char* name :
                 {"XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "TMPDIR=", "DISPLAY=", "HOME="})
                replaced = replaced || text.starts_with(name);
            if (!replaced) variables.push_back(text);
        }
        variables.push_back("HOME=" + home.path());
        variables.push_back("XDG_CONFIG_HOME=" + home / "config");
        variables.push_back("XDG_STATE_HOME=" + home / "state");
        variables.push_back("TMPDIR=" + tmpdir);
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (output / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (output / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << TAVIX_EXECUTABLE;
        Finished finished;
        int status = 0;
        if (error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            finished.code = WEXITSTATUS(status);
        }
        finished.out = test::readFile(output / "out");
        finished.err = test::readFile(output / "err");
        return finished;
    }

    test::TempDir home;
    test::TempDir output;
};

TEST_F(DiagnosticsCommandTest, WritesTheReportFromTheUsersFilesAndPrintsItsPath) {
    test::writeFile(home / "config/tavix/settings.json",
                    R"({"learnedWords": ["zqsecretword"], "excludedApps": ["org.a", "org.b"]})");
    test::writeFile(home / "state/tavix/incidents.jsonl",
                    R"({"kind":"tap_started","ts":"2026-01-01T00:00:00.000Z","uptime_s":0})"
                    "\n");

    const Finished finished = run({}, home / "tmp");
    ASSERT_EQ(finished.code, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    ASSERT_TRUE(finished.out.ends_with(".txt\n")) << finished.out;
    const std::string path = finished.out.substr(0, finished.out.size() - 1);
    EXPECT_TRUE(path.starts_with(home / "tmp/Tavix-diagnostics-")) << path;

    const std::string report = test::readFile(path);
    for (const char* line : {
             "  Accessibility:  NOT granted\n",
             "  Excluded apps:  2\n",
             "  Learned words:  1\n",
             "  Words analyzed: 0\n",
             "Replacements (last 0)\n  none recorded this session\n",
             "Incidents (last 1, oldest first)\n"
             R"(  {"kind":"tap_started","ts":"2026-01-01T00:00:00.000Z","uptime_s":0})"
             "\n",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "in:\n" << report;
    }
    EXPECT_EQ(report.find("zqsecretword"), std::string::npos);
}

TEST_F(DiagnosticsCommandTest, ExitCodesAndMessages) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string tmpdir;
        int code;
        const char* outPrefix;
        const char* errPrefix;
    } cases[] = {
        {"help", {"--help"}, home / "tmp", 0, "Usage: tavix diagnostics\n", ""},
        {"unknown argument",
         {"--bogus"},
         home / "tmp",
         2,
         "",
         "tavix diagnostics: unknown argument '--bogus'\n"},
        {"missing temporary directory",
         {},
         home / "no-such-dir",
         1,
         "",
         "tavix: cannot write the diagnostics report: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished finished = run(c.args, c.tmpdir);
        EXPECT_EQ(finished.code, c.code) << finished.err;
        EXPECT_TRUE(finished.out.starts_with(c.outPrefix)) << finished.out;
        EXPECT_TRUE(finished.err.starts_with(c.errPrefix)) << finished.err;
        EXPECT_EQ(c.code == 0 ? finished.err : finished.out, "");
        if (c.code == 1) {
            EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1)
                << "the failure is told once: " << finished.err;
        }
    }
    EXPECT_EQ(test::listDirectory(home / "tmp"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavix
