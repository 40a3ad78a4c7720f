// The scene most simulated-desktop tests start from: layouts us and ru (us current), one
// editor application in front with an empty focused field, and a tap thread. SimDesktopFixture
// runs it in virtual time, SimScene in either.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/sim/SimDesktop.h"

namespace tavix {

constexpr uint64_t kKeyMask = eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp) |
                              eventMaskBit(EventType::flagsChanged);
constexpr uint64_t kClickMask = eventMaskBit(EventType::leftMouseDown) |
                                eventMaskBit(EventType::rightMouseDown) |
                                eventMaskBit(EventType::otherMouseDown);

class SimDesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.enableLayouts({"us", "ru"}));
        field = &desktop.launchWithField("org.example.editor", "Editor");
        tapLoop = desktop.dispatch().startThread("com.tavix.event-tap",
                                                 QualityOfService::userInteractive);
        desktop.settle();
    }

    // A tap on the tap thread that records what it sees and answers with `decide`.
    std::shared_ptr<EventTap> addTap(
        std::vector<Event>& seen, TapPlacement placement = TapPlacement::headInsert,
        TapOptions options = TapOptions::defaultTap, uint64_t mask = kKeyMask,
        std::function<std::optional<Event>(const Event&)> decide = nullptr) {
        return desktop.events().createTap(
            placement, options, mask,
            [&seen, decide = std::move(decide)](EventType, const Event& event) {
                seen.push_back(event);
                return decide ? decide(event) : std::optional<Event>(event);
            },
            *tapLoop);
    }

    static std::vector<EventType> typesOf(const std::vector<Event>& events) {
        std::vector<EventType> types;
        for (const auto& event : events) types.push_back(event.type);
        return types;
    }

    SimDesktop desktop;
    SimTextField* field = nullptr;
    std::shared_ptr<RunLoop> tapLoop;
};

// The same scene on a desktop of either kind, for tests that run in virtual and in real time.
// In real time keys follow each other a millisecond apart.
class SimScene {
public:
    explicit SimScene(bool realTime)
        : owned_(realTime ? SimDesktop::realTime() : std::make_unique<SimDesktop>()),
          desktop(*owned_) {
        EXPECT_TRUE(desktop.enableLayouts({"us", "ru"}));
        field = &desktop.launchWithField("org.example.editor", "Editor");
        tapLoop = desktop.dispatch().startThread("com.tavix.event-tap",
                                                 QualityOfService::userInteractive);
        if (realTime) desktop.setKeyInterval(0.001);
        EXPECT_TRUE(desktop.settle());
    }
    // The tap thread ends before the desktop; in real time the desktop would join it anyway.
    ~SimScene() {
        tapLoop->stop();
        desktop.dispatch().joinThread(*tapLoop);
    }

private:
    std::unique_ptr<SimDesktop> owned_;

public:
    SimDesktop& desktop;
    SimTextField* field = nullptr;
    std::shared_ptr<RunLoop> tapLoop;
};

}  // namespace tavix
