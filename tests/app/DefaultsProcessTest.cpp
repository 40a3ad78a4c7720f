// `tavix defaults` as the built executable runs it: several processes on one settings file, and
// settings paths that must not hang, crash or be written over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace tavix {
namespace {

using nlohmann::json;

struct Finished {
    int code = -1;  // the exit code; -1 when it did not exit normally
    std::string out;
    std::string err;
};

class DefaultsProcessTest : public ::testing::Test {
protected:
    // Starts `tavix defaults ARGS…` with the settings under `dir`; output goes to files named
    // after `tag`.
    pid_t start(const std::vector<std::string>& args, const std::string& tag) {
        std::vector<std::string> arguments{TAVIX_EXECUTABLE, "defaults"};
        arguments.insert(arguments.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            const std::string text(*variable);
            if (!text.starts_with("XDG_CONFIG_HOME=")) variables.push_back(text);
        }
        variables.push_back("XDG_CONFIG_HOME=" + dir.path());
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (output / tag + ".out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (output / tag + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << TAVIX_EXECUTABLE;
        return error == 0 ? pid : -1;
    }

    Finished finish(pid_t pid, const std::string& tag) {
        Finished finished;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            finished.code = WEXITSTATUS(status);
        }
        finished.out = test::readFile(output / tag + ".out");
        finished.err = test::readFile(output / tag + ".err");
        return finished;
    }

    Finished run(const std::vector<std::string>& args) { return finish(start(args, "one"), "one"); }

    test::TempDir dir;     // XDG_CONFIG_HOME of the commands
    test::TempDir output;  // their standard output and error
    std::string path = dir / "tavix/settings.json";
};

// Every process re-reads the file under a lock shared by all of them, so none of the writes is
// lost to another's save.
TEST_F(DefaultsProcessTest, ConcurrentWritesOfDifferentKeysAllLand) {
    struct Write {
        const char* key;
        const char* type;
        std::function<json(int round)> value;
    };
    const auto text = [](const char* prefix) {
        return [prefix](int round) { return json(prefix + std::to_string(round)); };
    };
    const Write writes[] = {
        {"sensitivityMode", "-string",
         [](int round) { return json(round % 2 ? "cautious" : "aggressive"); }},
        {"switchSoundName", "-string", text("sound-")},
        {"hotkeyModifier", "-string",
         [](int round) { return json(round % 2 ? "ctrlSpace" : "control"); }},
        {"lastWelcomeChannel", "-string", text("channel-")},
        {"activationPingAttempts", "-int", [](int round) { return json(100 + round); }},
        {"lastAutoRelaunchAt", "-float", [](int round) { return json(0.5 + round); }},
        {"excludedApps", "-array",
         [](int round) { return json::array({"app-" + std::to_string(round)}); }},
        {"learnedWords", "-array",
         [](int round) { return json::array({"word-" + std::to_string(round)}); }},
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> pids;
        for (const auto& write : writes) {
            const json value = write.value(round);
            std::vector<std::string> args{"write", write.key, write.type};
            const auto element = value.is_array() ? value[0] : value;
            args.push_back(element.is_string() ? element.get<std::string>() : element.dump());
            pids.push_back(start(args, write.key));
        }
        for (std::size_t i = 0; i < pids.size(); ++i) {
            const Finished finished = finish(pids[i], writes[i].key);
            EXPECT_EQ(finished.code, 0) << writes[i].key << ": " << finished.err;
        }
        const json onDisk = json::parse(test::readFile(path));
        for (const auto& write : writes) {
            EXPECT_EQ(onDisk.value(write.key, json()), write.value(round)) << write.key;
        }
    }
}

TEST_F(DefaultsProcessTest, UnusableFilesNeitherHangNorCrashNorGetWrittenOver) {
    const struct {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> args;
        int code;
        const char* out;                   // nullptr: not checked
        const char* errFragment;           // also names the file
        std::function<bool()> leftOnDisk;  // what must be true of the path afterwards
    } cases[] = {
        {"fifo read",
         [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         {"read"},
         0,
         "{}\n",
         "it is a FIFO, not a regular file",
         [&] { return std::filesystem::is_fifo(path); }},
        {"fifo write",
         [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         {"write", "autoSwitchEnabled", "-bool", "yes"},
         1,
         "",
         "it is a FIFO, not a regular file",
         [&] { return std::filesystem::is_fifo(path); }},
        {"link to /dev/zero write",
         [&] { std::filesystem::create_symlink("/dev/zero", path); },
         {"write", "autoSwitchEnabled", "-bool", "yes"},
         1,
         "",
         "it links to /dev/zero",
         [&] { return std::filesystem::read_symlink(path) == "/dev/zero"; }},
        {"nested 100000 deep read",
         [&] {
             test::writeFile(
                 path, "{\"x\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}");
         },
         {"read"},
         0,
         "{}\n",
         "moved it to",
         [&] { return !std::filesystem::exists(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "tavix");
        std::filesystem::create_directories(dir / "tavix");
        c.make();
        const Finished finished = run(c.args);
        EXPECT_EQ(finished.code, c.code) << finished.err;
        if (c.out) {
            EXPECT_EQ(finished.out, c.out);
        }
        EXPECT_NE(finished.err.find(path), std::string::npos) << finished.err;
        EXPECT_NE(finished.err.find(c.errFragment), std::string::npos) << finished.err;
        EXPECT_TRUE(c.leftOnDisk());
    }
}

}  // namespace
}  // namespace tavix
