// A simulated desktop with real xkb layouts, the layout manager and a translator wired the way
// the application wires them (layouts-changed → rebuild the translator's cache).
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "language/KeyEntry.h"
#include "language/KeyboardLayoutManager.h"
#include "language/KeycodeTranslator.h"
#include "platform/sim/SimDesktop.h"

namespace tavix::langtest {

// macOS virtual key codes used by the tests.
namespace key {
inline constexpr uint16_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9,
                          b = 11, q = 12, w = 13, e = 14, r = 15, y = 16, t = 17, o = 31, u = 32,
                          leftBracket = 33, i = 34, p = 35, l = 37, j = 38, quote = 39, k = 40,
                          semicolon = 41, comma = 43, slash = 44, n = 45, m = 46, period = 47,
                          space = 49, grave = 50;
}  // namespace key

inline constexpr uint64_t kCapsLock = 0x10000;
inline constexpr uint64_t kShift = 0x20000;
inline constexpr uint64_t kControl = 0x40000;
inline constexpr uint64_t kOption = 0x80000;
inline constexpr uint64_t kCommand = 0x100000;

inline std::vector<KeyEntry> keys(std::initializer_list<uint16_t> codes, uint64_t flags = 0) {
    std::vector<KeyEntry> entries;
    for (uint16_t code : codes) entries.push_back(KeyEntry{code, flags});
    return entries;
}

struct Incident {
    std::string kind;
    std::map<std::string, std::string> details;
    bool operator==(const Incident&) const = default;
};

class SimLayouts {
public:
    explicit SimLayouts(std::initializer_list<std::string> xkbNames) {
        desktop.enableLayouts(xkbNames);
        layouts = KeyboardLayoutManager::create(desktop.dispatch(), desktop.inputSources());
        translator = std::make_shared<KeycodeTranslator>(layouts);
        std::weak_ptr<KeycodeTranslator> weak = translator;
        layouts->setLayoutsChangedHook([this, weak](const std::vector<InputSourceRef>& sources) {
            ++layoutsChanged;
            if (auto t = weak.lock()) t->rebuildCache(sources);
        });
        layouts->setLayoutCorrectedHook([this] { ++layoutsCorrected; });
        layouts->setIncidentRecorder(
            [this](const std::string& kind, std::map<std::string, std::string> details) {
                incidents.push_back(Incident{kind, std::move(details)});
            });
        layouts->setSecureInputCheck([this] { return secureInput; });
    }

    InputSourceRef source(const std::string& id) { return desktop.inputSources().find(id); }

    // Runs the block on a serial queue that is not the main thread (the key-processing thread
    // of the pipeline), then lets everything due run.
    void offMain(const std::function<void()>& block) {
        if (!keyQueue) {
            keyQueue = desktop.dispatch().makeSerialQueue("com.tavix.test.keys",
                                                          QualityOfService::userInteractive);
        }
        keyQueue->async(block);
        desktop.simulation().runUntilIdle();
    }

    SimDesktop desktop;
    std::shared_ptr<KeyboardLayoutManager> layouts;
    std::shared_ptr<KeycodeTranslator> translator;
    std::shared_ptr<DispatchQueue> keyQueue;
    int layoutsChanged = 0;
    int layoutsCorrected = 0;
    bool secureInput = false;
    std::vector<Incident> incidents;
};

}  // namespace tavix::langtest
