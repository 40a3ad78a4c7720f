// The application shell on the simulated desktop: start and end records, one copy per user,
// the status item and its health, pausing, the popover's values, settings bursts, layout
// notices and drift, and relaunching after a freeze.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/AppDelegate.h"
#include "language/KeyboardLayoutManager.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "ui/LayoutCode.h"

extern char** environ;

namespace tavix::pipelinetest {
namespace {

using Health = QuickSettingsModel::Health;

std::vector<nlohmann::json> incidentsOfKind(Scene& scene, const std::string& kind) {
    std::vector<nlohmann::json> found;
    for (nlohmann::json& line : scene.incidents()) {
        if (line["kind"] == kind) found.push_back(std::move(line));
    }
    return found;
}

// A second copy of the application on the same desktop, with its own settings in the same
// place.
struct SecondCopy {
    SecondCopy(Scene& scene, const std::string& applicationID) {
        AppDelegate::Options options = AppDelegate::defaultOptions();
        options.underTest = false;
        options.applicationID = applicationID;
        options.platform = scene.desktop().platform();
        options.settings = &scene.session->settings();
        options.records = Records::create(scene.desktop().dispatch(), scene.directory.path(),
                                          {.mirrorIncidentsToLog = false});
        options.axMemo = std::make_shared<AXSupportMemo>(options.platform.quirks);
        options.profileLoader = fixtureLoader();
        options.ui = interface.userInterface();
        options.say = [this](const std::string& line) { said.push_back(line); };
        options.endMainLoop = [this] { ended = true; };
        delegate = std::make_unique<AppDelegate>(std::move(options));
    }
    HeadlessInterface interface { false };
    std::vector<std::string> said;
    bool ended = false;
    std::unique_ptr<AppDelegate> delegate;
};

TEST(AppDelegateTest, StartRecordsChannelAndVersionAndTheStatusShowsTheLayout) {
    Scene scene;
    const auto starts = incidentsOfKind(scene, "app_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["version"], TAVIX_VERSION);
    EXPECT_EQ(starts[0]["channel"], releaseChannelName(currentReleaseChannel()));

    HeadlessInterface& ui = scene.session->interface();
    EXPECT_EQ(ui.title(), "EN");
    EXPECT_EQ(ui.toolTip(), std::nullopt);
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "привет ");
    EXPECT_EQ(ui.title(), "RU");
    // The badge follows each change of the layout once, not the layout found at the start.
    EXPECT_EQ(ui.badges(), (std::vector<std::string>{"RU"}));
}

TEST(AppDelegateTest, QuitRecordsTheEndAndStopsTheTap) {
    Scene scene;
    AppDelegate& delegate = scene.session->delegate();
    HeadlessInterface& ui = scene.session->interface();
    ui.click(StatusClick::right);
    ASSERT_TRUE(ui.chooseMenuItem(localized("menu.quit")));
    EXPECT_FALSE(delegate.host().isTapRunning());
    const auto ends = incidentsOfKind(scene, "app_terminate");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["reason"], "quit");
    // Keys pass untouched once Tavix has quit.
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ");
}

TEST(AppDelegateTest, ASecondCopyQuitsWhetherDebugOrRelease) {
    struct Case {
        const char* second;
        bool quits;
    };
    // The first copy (the scene's) runs as the build's own identifier, with or without
    // ".debug".
    const Case cases[] = {
        {"com.tavix.Tavix", true},
        {"com.tavix.Tavix.debug", true},
        {"org.example.OtherTool", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Scene scene;
        SecondCopy copy(scene, c.second);
        EXPECT_EQ(copy.delegate->applicationDidFinishLaunching(), !c.quits);
        EXPECT_EQ(copy.delegate->isDuplicateInstance(), c.quits);
        EXPECT_EQ(copy.ended, c.quits);
        if (c.quits) {
            ASSERT_EQ(copy.said.size(), 1u);
            EXPECT_EQ(copy.said[0],
                      "Tavix: another instance is already running (pid " +
                          std::to_string(scene.desktop().workspace().currentProcessID()) +
                          ") — terminating this one");
            // The duplicate registers nothing and records no end.
            EXPECT_TRUE(incidentsOfKind(scene, "app_terminate").empty());
        }
        // The first copy is not disturbed (another tool's copy goes first: two pipelines on one
        // desktop would both correct).
        copy.delegate.reset();
        scene.type("ghbdtn ", "us");
        EXPECT_EQ(scene.text(), "привет ");
    }
}

TEST(AppDelegateTest, UnderATestRunnerNoTapIsInstalledButTheStatusIsShown) {
    Scene scene;
    // A copy under test neither checks for others nor installs a tap.
    AppDelegate::Options options = AppDelegate::defaultOptions();
    HeadlessInterface ui(false);
    std::vector<std::string> said;
    options.underTest = true;
    options.platform = scene.desktop().platform();
    options.settings = &scene.session->settings();
    options.records = Records::create(scene.desktop().dispatch(), scene.directory.path(),
                                      {.mirrorIncidentsToLog = false});
    options.axMemo = std::make_shared<AXSupportMemo>(options.platform.quirks);
    options.ui = ui.userInterface();
    options.say = [&](const std::string& line) { said.push_back(line); };
    AppDelegate underTest(std::move(options));
    ASSERT_TRUE(underTest.applicationDidFinishLaunching());
    EXPECT_FALSE(underTest.host().isTapRunning());
    EXPECT_EQ(said, (std::vector<std::string>{"Tavix: under test — not installing the event tap"}));
    EXPECT_EQ(ui.title(), "EN");
    EXPECT_EQ(underTest.computeHealth(), Health::ok);
}

TEST(AppDelegateTest, PauseShowsTheTimeLeftAndEndsByItself) {
    Scene scene;
    AppDelegate& delegate = scene.session->delegate();
    HeadlessInterface& ui = scene.session->interface();
    delegate.pause(90);
    EXPECT_EQ(ui.title(), "⏸EN");
    EXPECT_EQ(delegate.pauseRemainingText(), localizedFormat("menu.pausedHoursLeft", 2));
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ");
    scene.wait(31 * 60);
    EXPECT_EQ(delegate.pauseRemainingText(), localizedFormat("menu.pausedMinLeft", 59));
    // A settings change meanwhile does not end the pause.
    scene.session->settings().setString(SettingsKeys::sensitivityMode, "aggressive");
    scene.wait(1);
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ghbdtn ");
    scene.wait(59 * 60);
    EXPECT_FALSE(delegate.isPaused());
    EXPECT_EQ(ui.title(), "EN");
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ghbdtn привет ");
}

// The panic chord's pause: no end of its own; Resume in the popover ends it and takes the
// keyboard back, once.
TEST(AppDelegateTest, APauseWithoutEndLastsUntilResumed) {
    Scene scene;
    AppDelegate& delegate = scene.session->delegate();
    int retaken = 0;
    delegate.pauseUntilResumed([&] { ++retaken; });
    EXPECT_EQ(scene.session->interface().title(), "⏸EN");
    EXPECT_EQ(delegate.pauseRemainingText(), localized("menu.paused"));
    scene.wait(24 * 3600);
    EXPECT_TRUE(delegate.isPaused());
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ");
    EXPECT_EQ(retaken, 0);

    delegate.quickSettingsModel().actions().onResume();
    EXPECT_EQ(retaken, 1);
    EXPECT_FALSE(delegate.isPaused());
    EXPECT_EQ(scene.session->interface().title(), "EN");
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn привет ");
    delegate.pause(5);
    scene.wait(6 * 60);
    EXPECT_EQ(retaken, 1) << "a later pause does not take the keyboard again";
}

TEST(AppDelegateTest, TurningCorrectionOffEndsAPauseForGood) {
    Scene scene;
    AppDelegate& delegate = scene.session->delegate();
    delegate.pause(30);
    delegate.setAutoSwitch(false);
    EXPECT_FALSE(delegate.isPaused());
    delegate.setAutoSwitch(true);
    EXPECT_FALSE(delegate.isPaused());
    EXPECT_EQ(scene.session->interface().title(), "EN");
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "привет ");
}

TEST(AppDelegateTest, HealthFollowsThePermissionWhileThePopoverIsOpen) {
    Scene scene;
    AppDelegate& delegate = scene.session->delegate();
    HeadlessInterface& ui = scene.session->interface();
    ui.click(StatusClick::left);
    ASSERT_NE(ui.popoverModel(), nullptr);
    EXPECT_EQ(delegate.quickSettingsModel().values().health, Health::ok);

    // Revoked: within one refresh the banner says so, the dead tap is gone and the title warns.
    scene.desktop().events().setAccessibilityTrusted(false);
    scene.wait(AppDelegate::kPopoverRefreshInterval);
    EXPECT_EQ(delegate.quickSettingsModel().values().health, Health::accessibilityDenied);
    EXPECT_FALSE(delegate.host().isTapRunning());
    EXPECT_EQ(ui.title(), "⚠️EN");
    EXPECT_EQ(ui.toolTip(), localized("health.noPermission"));

    // Granted again: the next refresh starts the tap.
    scene.desktop().events().setAccessibilityTrusted(true);
    scene.wait(AppDelegate::kPopoverRefreshInterval);
    EXPECT_EQ(delegate.quickSettingsModel().values().health, Health::ok);
    EXPECT_TRUE(delegate.host().isTapRunning());
    EXPECT_EQ(ui.title(), "EN");
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "привет ");

    // A plain click closes the popover, and its refreshes stop.
    ui.click(StatusClick::left);
    EXPECT_EQ(ui.popoverModel(), nullptr);
}

TEST(AppDelegateTest, MenuOpensOnRightOrControlClickAndClosesThePopover) {
    for (StatusClick click : {StatusClick::right, StatusClick::controlLeft}) {
        Scene scene;
        HeadlessInterface& ui = scene.session->interface();
        ui.click(StatusClick::left);
        ASSERT_NE(ui.popoverModel(), nullptr);
        ui.click(click);
        EXPECT_EQ(ui.popoverModel(), nullptr);
        std::vector<std::string> titles;
        for (const StatusMenuItem& item : ui.menu()) titles.push_back(item.title);
        EXPECT_EQ(titles, (std::vector<std::string>{localized("menu.settings"),
                                                    localized("menu.setupGuide"), "",
                                                    localized("menu.quit")}));
        ASSERT_TRUE(ui.chooseMenuItem(localized("menu.settings")));
        EXPECT_EQ(ui.windowsShown(), (std::vector<std::string>{"settings"}));
    }
}

TEST(AppDelegateTest, PopoverValuesAndActions) {
    Scene scene({.layouts = {"us", "ru", "ua"}});
    AppDelegate& delegate = scene.session->delegate();
    QuickSettingsModel& model = delegate.quickSettingsModel();
    scene.type("ghbdtn ", "us");
    delegate.refreshQuickSettingsModel();
    const QuickSettingsModel::Values& values = model.values();
    EXPECT_EQ(values.currentLayoutCode, "RU");
    ASSERT_EQ(values.layouts.size(), 3u);
    EXPECT_EQ(values.layouts[1].id, "ru");
    EXPECT_TRUE(values.layouts[1].isCurrent);
    EXPECT_EQ(values.layouts[2].code, "UA");
    EXPECT_TRUE(values.autoSwitchEnabled);
    EXPECT_EQ(values.hotkeyHint, localized("hotkey.doubleShift"));
    EXPECT_EQ(values.recentReplacedWord, "ghbdtn");
    EXPECT_EQ(values.frontAppName, "Editor");
    EXPECT_FALSE(values.frontAppExcluded);

    // A stored sensitivity that names no mode reads as balanced; an unknown one is ignored.
    scene.session->settings().setString(SettingsKeys::sensitivityMode, "turbo");
    model.actions().onSelectSensitivity("turbo");
    scene.wait(0.2);
    EXPECT_EQ(model.values().sensitivity, "balanced");
    model.actions().onSelectSensitivity("cautious");
    scene.wait(0.2);
    EXPECT_EQ(model.values().sensitivity, "cautious");

    model.actions().onToggleFrontAppExcluded();
    scene.wait(0.2);
    EXPECT_TRUE(model.values().frontAppExcluded);

    model.actions().onSwitchLayout("ua");
    scene.wait(0.2);
    EXPECT_EQ(scene.layout(), "ua");
    EXPECT_EQ(scene.session->interface().title(), "UA");

    // The recent word is offered for 15 s only.
    scene.wait(AppDelegate::kRecentWordLifetime);
    delegate.refreshQuickSettingsModel();
    EXPECT_EQ(model.values().recentReplacedWord, std::nullopt);
}

TEST(AppDelegateTest, ExportingDiagnosticsRevealsAReportWithoutTypedWords) {
    Scene scene({.settings = {{SettingsKeys::statisticsEnabled, true}}, .recordStatistics = true});
    scene.type("ghbdtn ", "us");
    QuickSettingsModel& model = scene.session->delegate().quickSettingsModel();
    scene.session->interface().click(StatusClick::left);
    model.actions().onExportDiagnostics();
    scene.wait(0.1);
    EXPECT_EQ(scene.session->interface().popoverModel(), nullptr);
    const std::vector<std::string> revealed = scene.desktop().workspace().revealedFiles();
    ASSERT_EQ(revealed.size(), 1u);
    const std::string report = test::readFile(revealed[0]);
    EXPECT_NE(report.find("  Switches:       1\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("ghbdtn"), std::string::npos);
    EXPECT_EQ(report.find("привет"), std::string::npos);
    EXPECT_EQ(revealed[0].rfind(scene.directory.path() + "/Tavix-diagnostics-", 0), 0u);
}

TEST(AppDelegateTest, ABurstOfSettingsIsAppliedOnceAfterTheLast) {
    Scene scene;
    PipelineHost& host = scene.session->host();
    scene.wait(1);
    const int before = host.settingsApplications();
    SettingsStore& settings = scene.session->settings();
    settings.setBool(SettingsKeys::playSwitchSound, true);
    scene.wait(0.05);
    settings.setBool(SettingsKeys::triggerTab, true);
    scene.wait(0.05);
    settings.setBool(SettingsKeys::autoSwitchEnabled, false);
    scene.wait(0.09);
    EXPECT_EQ(host.settingsApplications(), before);
    scene.wait(0.02);
    EXPECT_EQ(host.settingsApplications(), before + 1);
    scene.wait(1);
    EXPECT_EQ(host.settingsApplications(), before + 1);
    scene.type("ghbdtn ", "us");
    EXPECT_EQ(scene.text(), "ghbdtn ");
}

TEST(AppDelegateTest, OwnLayoutChangeIsNotAManualSwitchButTheUsersIs) {
    // With skipAfterManualSwitch, a manual switch leaves the next word alone: that shows
    // whether a change was taken for the user's.
    Scene scene(
        {.layouts = {"us", "ru", "ua"}, .settings = {{SettingsKeys::skipAfterManualSwitch, true}}});
    scene.type("ghbdtn ", "us");
    ASSERT_EQ(scene.layout(), "ru");
    EXPECT_FALSE(scene.switcher().suppressesNextWord());
    scene.wait(3);
    scene.desktop().inputSources().selectByHand("ua");
    scene.wait(0.1);
    EXPECT_TRUE(scene.switcher().suppressesNextWord());
    EXPECT_EQ(scene.session->interface().title(), "UA");
}

TEST(AppDelegateTest, ALayoutChangedWithoutANoticeIsRepairedByThePeriodicCheck) {
    Scene scene;
    scene.type("ghb", "us");
    // The desktop switches the layout and tells nobody: the cache still says "us".
    scene.desktop().inputSources().selectByHand("ru", false);
    scene.wait(1);
    ASSERT_EQ(scene.session->host().layouts().current()->id, "us");
    scene.wait(PipelineHost::kReconcileInterval);
    EXPECT_EQ(scene.session->host().layouts().current()->id, "ru");
    EXPECT_EQ(scene.session->interface().title(), "RU");
    // The word begun on the wrong assumption is forgotten.
    EXPECT_TRUE(scene.switcher().buffer().entries().empty());
    EXPECT_FALSE(incidentsOfKind(scene, "layout_desync").empty());
}

TEST(AppDelegateTest, AFreezeRelaunchesAtMostOncePerTenMinutes) {
    Scene scene({.settings = {{SettingsKeys::autoRelaunchOnFreeze, true}}});
    AppDelegate& delegate = scene.session->delegate();
    // The tap latches after repeated freezes; the breaker says so through this callback.
    delegate.tapPausedChanged(true, false);
    EXPECT_TRUE(incidentsOfKind(scene, "app_terminate").empty());
    EXPECT_EQ(scene.session->interface().title(), "⚠️EN");
    EXPECT_EQ(scene.session->interface().toolTip(), localized("status.tapAutoPaused"));
    delegate.tapPausedChanged(true, true);
    auto ends = incidentsOfKind(scene, "app_terminate");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0]["reason"], "auto_relaunch");
    EXPECT_EQ(ends[1]["reason"], "relaunch");
    ASSERT_EQ(scene.session->relaunchCommands().size(), 1u);
    EXPECT_EQ(scene.session->relaunchCommands()[0].rfind("while kill -0 ", 0), 0u);

    scene.wait(300);
    delegate.tapPausedChanged(false, false);
    delegate.tapPausedChanged(true, true);
    const auto suppressed = incidentsOfKind(scene, "auto_relaunch_suppressed");
    ASSERT_EQ(suppressed.size(), 1u);
    EXPECT_NEAR(suppressed[0]["since_last_s"].get<double>(), 300, 1);
}

TEST(AppDelegateTest, RelaunchCommandWaitsForThisProcessAndQuotesTheExecutable) {
    EXPECT_EQ(relaunchCommand(42, "/opt/it's here/tavix", {"--flag"}),
              "while kill -0 42 2>/dev/null; do sleep 0.2; done; exec '/opt/it'\\''s "
              "here/tavix' '--flag'");
}

TEST(AppDelegateTest, TheRelaunchShellWaitsForTheOldProcessThenStartsTheNewOne) {
    test::TempDir directory;
    // Stands for the quitting Tavix.
    pid_t old = 0;
    const char* sleeper[] = {"/bin/sleep", "30", nullptr};
    ASSERT_EQ(posix_spawn(&old, "/bin/sleep", nullptr, nullptr, const_cast<char* const*>(sleeper),
                          environ),
              0);
    // Stands for the new one: writes a file whose name needs quoting.
    const std::string marker = directory / "it's started";
    std::string error;
    ASSERT_TRUE(startDetachedShell(
        relaunchCommand(old, "/bin/sh", {"-c", "echo started > \"$0\"", marker}), error))
        << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(std::filesystem::exists(marker));
    kill(old, SIGKILL);
    waitpid(old, nullptr, 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(LayoutCodeTest, CodesFromDisplayNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Russian", "RU"},   {"Russian (phonetic)", "RU"},
        {"Ukrainian", "UA"}, {"English (US)", "EN"},
        {"U.S.", "EN"},      {"German (Switzerland)", "DE"},
        {"Esperanto", "ES"}, {"Mongolian", "MO"},
        {"Ελληνικά", "ΕΛ"},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(layoutCodeForName(name), code) << name;
}

}  // namespace
}  // namespace tavix::pipelinetest
