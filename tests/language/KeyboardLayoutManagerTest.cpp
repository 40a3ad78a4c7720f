#include <gtest/gtest.h>

#include "language/KeyboardLayoutManager.h"
#include "support/Log.h"
#include "tests/language/LayoutFixture.h"

namespace tavix {
namespace {

using namespace langtest;

std::vector<std::string> ids(const std::vector<KeyboardLayout>& layouts) {
    std::vector<std::string> result;
    for (const KeyboardLayout& layout : layouts) result.push_back(layout.id);
    return result;
}

// Captures the log messages of one category for the test's lifetime.
class LogCapture {
public:
    LogCapture() {
        log::setOutput(LogOutput::none);
        subscription_ =
            log::addSink([this](LogCategory category, LogLevel level, const std::string& message) {
                if (category == LogCategory::app && level == LogLevel::error)
                    errors.push_back(message);
            });
    }
    ~LogCapture() { log::setOutput(LogOutput::automatic); }
    std::vector<std::string> errors;

private:
    Subscription subscription_;
};

TEST(KeyboardLayoutManagerTest, ListsOnlySelectableKeyboardLayoutsInSystemOrder) {
    SimLayouts sim({"ru", "us"});
    auto& sources = sim.desktop.inputSources();
    sources.enableOther("com.example.ime", "Example IME", InputSourceCategory::inputMode, true);
    sources.enableOther("com.example.palette", "Emoji", InputSourceCategory::paletteInputSource,
                        true);
    sources.enableOther("com.example.hidden", "Hidden", InputSourceCategory::keyboardInputSource,
                        false);
    sources.enableLayout("de");

    std::vector<KeyboardLayout> layouts = sim.layouts->enabledLayouts();
    EXPECT_EQ(ids(layouts), (std::vector<std::string>{"ru", "us", "de"}));
    for (const KeyboardLayout& layout : layouts) {
        EXPECT_EQ(layout.source, sim.source(layout.id));
        EXPECT_EQ(layout.name, layout.source->localizedName());
    }
}

TEST(KeyboardLayoutManagerTest, CachedListLastsFiveMinutesUnlessInvalidated) {
    SimLayouts sim({"us", "ru"});
    sim.layouts->enabledLayouts();
    sim.desktop.inputSources().enableLayout("de");

    EXPECT_EQ(sim.layouts->enabledLayouts().size(), 2u);
    sim.desktop.wait(299.0);
    EXPECT_EQ(sim.layouts->enabledLayouts().size(), 2u);
    sim.desktop.wait(1.0);
    EXPECT_EQ(sim.layouts->enabledLayouts().size(), 3u);

    sim.desktop.inputSources().disable("de");
    sim.layouts->invalidate();
    EXPECT_EQ(sim.layouts->enabledLayouts().size(), 2u);
}

TEST(KeyboardLayoutManagerTest, OffMainWithEmptyCacheAnswersAtOnceAndRefreshesOnMain) {
    SimLayouts sim({"us", "ru"});
    std::vector<KeyboardLayout> layouts{KeyboardLayout{}};
    std::optional<CurrentLayout> current = CurrentLayout{};
    InputSourceRef currentSource = sim.source("ru");
    sim.offMain([&] {
        layouts = sim.layouts->enabledLayouts();
        current = sim.layouts->current();
        currentSource = sim.layouts->currentSource();
    });
    EXPECT_TRUE(layouts.empty());
    EXPECT_EQ(current, std::nullopt);
    EXPECT_EQ(currentSource, nullptr);
    // The three requests led to one refresh on the main thread.
    EXPECT_EQ(sim.layoutsChanged, 1);

    sim.offMain([&] {
        layouts = sim.layouts->enabledLayouts();
        current = sim.layouts->current();
        currentSource = sim.layouts->currentSource();
    });
    EXPECT_EQ(ids(layouts), (std::vector<std::string>{"us", "ru"}));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, "us");
    EXPECT_EQ(currentSource, sim.source("us"));
    EXPECT_EQ(sim.layoutsChanged, 1);
}

TEST(KeyboardLayoutManagerTest, RefreshHandsListAndCurrentSourceToTheHook) {
    SimLayouts sim({"us", "ru"});
    sim.desktop.inputSources().selectByHand("ru");
    std::vector<InputSourceRef> received;
    sim.layouts->setLayoutsChangedHook(
        [&](const std::vector<InputSourceRef>& sources) { received = sources; });
    sim.layouts->refresh();
    EXPECT_EQ(received,
              (std::vector<InputSourceRef>{sim.source("us"), sim.source("ru"), sim.source("ru")}));
}

TEST(KeyboardLayoutManagerTest, SelectIsVisibleAtOnceAndVerifiedLater) {
    struct Case {
        const char* name;
        bool systemIgnoresSelect;
        std::string currentAfterVerification;
        std::vector<Incident> incidents;
        int corrections;
        std::size_t errorMessages;
    };
    const Case cases[] = {
        {"landed", false, "ru", {}, 0, 0},
        {"ignored",
         true,
         "us",
         {Incident{"switch_not_landed", {{"expected", "ru"}, {"actual", "us"}}}},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        SimLayouts sim({"us", "ru"});
        sim.desktop.inputSources().setIgnoresSelect(c.systemIgnoresSelect);
        ASSERT_EQ(sim.layouts->current()->id, "us");

        sim.layouts->select("ru");
        EXPECT_EQ(sim.layouts->current()->id, "ru");
        EXPECT_EQ(sim.layouts->currentSource(), sim.source("ru"));
        sim.desktop.wait(0.19);
        EXPECT_TRUE(sim.incidents.empty());

        sim.desktop.wait(0.02);
        EXPECT_EQ(sim.layouts->current()->id, c.currentAfterVerification);
        EXPECT_EQ(sim.incidents, c.incidents);
        EXPECT_EQ(sim.layoutsCorrected, c.corrections);
        ASSERT_EQ(capture.errors.size(), c.errorMessages);
        if (c.errorMessages) {
            EXPECT_EQ(capture.errors[0],
                      "layout switch did not land; cache reconciled to the real layout");
        }
        sim.desktop.wait(5.0);
        EXPECT_EQ(sim.incidents.size(), c.incidents.size());
    }
}

TEST(KeyboardLayoutManagerTest, NoVerdictOnASwitchWhileSecureInputIsActive) {
    SimLayouts sim({"us", "ru"});
    sim.desktop.inputSources().setIgnoresSelect(true);
    sim.secureInput = true;
    sim.layouts->select("ru");
    sim.desktop.wait(1.0);
    EXPECT_TRUE(sim.incidents.empty());
    EXPECT_EQ(sim.layoutsCorrected, 0);
    EXPECT_EQ(sim.layouts->current()->id, "ru");
}

TEST(KeyboardLayoutManagerTest, SelectUnknownIDDoesNothing) {
    SimLayouts sim({"us", "ru"});
    sim.layouts->select("fr");
    sim.desktop.wait(1.0);
    EXPECT_EQ(sim.layouts->current()->id, "us");
    EXPECT_EQ(sim.desktop.currentLayout(), "us");
    EXPECT_TRUE(sim.incidents.empty());
}

TEST(KeyboardLayoutManagerTest, SelectNextWalksTheListInOrder) {
    struct Case {
        std::vector<std::string> enabled;
        std::string selectedByHand;
        std::string expected;
    };
    const Case cases[] = {
        {{"us", "ru", "de"}, "us", "ru"},
        {{"us", "ru", "de"}, "ru", "de"},
        {{"us", "ru", "de"}, "de", "us"},
        {{"us"}, "us", "us"},
    };
    for (const Case& c : cases) {
        SimLayouts sim({});
        for (const std::string& name : c.enabled) sim.desktop.inputSources().enableLayout(name);
        sim.desktop.inputSources().selectByHand(c.selectedByHand);
        sim.layouts->selectNext();
        sim.desktop.wait(1.0);
        EXPECT_EQ(sim.desktop.currentLayout(), c.expected) << c.selectedByHand;
        EXPECT_TRUE(sim.incidents.empty());
    }
}

TEST(KeyboardLayoutManagerTest, SelectNextFromALayoutOutsideTheListTakesTheSecond) {
    SimLayouts sim({"us", "ru"});
    sim.layouts->enabledLayouts();  // cached: us, ru
    sim.desktop.inputSources().enableLayout("de");
    sim.desktop.inputSources().selectByHand("de");
    sim.layouts->refreshCurrent();
    sim.layouts->selectNext();
    EXPECT_EQ(sim.layouts->current()->id, "ru");
    sim.desktop.wait(1.0);
    EXPECT_EQ(sim.desktop.currentLayout(), "ru");
}

TEST(KeyboardLayoutManagerTest, DriftCheckRepairsAStaleSelection) {
    struct Case {
        const char* name;
        bool secureInput;
        bool switchByHand;
        bool offMain;
        bool repaired;
    };
    const Case cases[] = {
        {"drifted", false, true, false, true},
        {"in sync", false, false, false, false},
        {"secure input", true, true, false, false},
        {"off main", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        SimLayouts sim({"us", "ru"});
        sim.layouts->refresh();
        sim.secureInput = c.secureInput;
        if (c.switchByHand) sim.desktop.inputSources().selectByHand("ru");

        bool repaired = !c.repaired;
        if (c.offMain) {
            sim.offMain([&] { repaired = sim.layouts->checkDrift("periodic"); });
        } else {
            repaired = sim.layouts->checkDrift("periodic");
        }
        EXPECT_EQ(repaired, c.repaired);
        if (c.repaired) {
            EXPECT_EQ(
                sim.incidents,
                (std::vector<Incident>{Incident{
                    "layout_desync", {{"reason", "periodic"}, {"cached", "us"}, {"real", "ru"}}}}));
            EXPECT_EQ(sim.layoutsCorrected, 1);
            EXPECT_EQ(sim.layouts->current()->id, "ru");
            EXPECT_EQ(capture.errors,
                      (std::vector<std::string>{"layout cache drifted (periodic); repaired"}));
        } else {
            EXPECT_TRUE(sim.incidents.empty());
            EXPECT_EQ(sim.layoutsCorrected, 0);
            EXPECT_TRUE(capture.errors.empty());
        }
    }
}

TEST(KeyboardLayoutManagerTest, DriftCheckWithoutCachedSelectionCountsAsDrift) {
    SimLayouts sim({"us", "ru"});
    sim.desktop.simulation().runUntilIdle();
    sim.layouts->invalidate();
    sim.desktop.inputSources().selectByHand("ru");
    EXPECT_TRUE(sim.layouts->checkDrift("unlock"));
    ASSERT_EQ(sim.incidents.size(), 1u);
    EXPECT_EQ(sim.incidents[0].details.at("cached"), "nil");
    EXPECT_EQ(sim.incidents[0].details.at("real"), "ru");
}

TEST(KeyboardLayoutManagerTest, ScheduledDriftCheckRunsOnMainAfterTheDelay) {
    SimLayouts sim({"us", "ru"});
    sim.layouts->refresh();
    sim.desktop.inputSources().selectByHand("ru");
    sim.offMain([&] { sim.layouts->scheduleDriftCheck("unlock_late", 4.0); });
    sim.desktop.wait(3.9);
    EXPECT_TRUE(sim.incidents.empty());
    sim.desktop.wait(0.2);
    ASSERT_EQ(sim.incidents.size(), 1u);
    EXPECT_EQ(sim.incidents[0].details.at("reason"), "unlock_late");
}

TEST(KeyboardLayoutManagerTest, ScheduledWorkIsDroppedWithTheManager) {
    SimLayouts sim({"us", "ru"});
    sim.desktop.inputSources().setIgnoresSelect(true);
    sim.layouts->select("ru");
    sim.layouts->scheduleDriftCheck("periodic", 0.5);
    sim.translator.reset();
    sim.layouts.reset();
    sim.desktop.wait(1.0);
    EXPECT_TRUE(sim.incidents.empty());
}

}  // namespace
}  // namespace tavix
