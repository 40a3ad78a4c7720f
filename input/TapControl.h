// What the correction pipeline needs of the event tap it runs behind: the tap thread to run its
// state on, and holding the user's input back while a correction is typed. The tap manager
// implements it; the pipeline never names the class behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Events.h"

namespace tavix {

class RunLoop;

// One held-back item: a key record, a mouse record (a tagged copy of the event) or the mark of
// a click that reached the application during the block.
struct PendingEvent {
    uint16_t keyCode = 0;
    bool keyDown = false;
    uint64_t flags = 0;
    bool isFlagsChanged = false;
    std::u16string text;
    std::optional<Event> mouseEvent;
    bool isContextBreak = false;

    bool isKeyRecord() const { return !mouseEvent && !isContextBreak; }
};

class TapControl {
public:
    virtual ~TapControl() = default;

    // The tap thread's loop while the tap runs, else nullptr. Any thread.
    virtual std::shared_ptr<RunLoop> runLoop() const = 0;
    // Any thread.
    virtual bool isScreenLocked() const = 0;

    // --- Holding input back: tap thread, except armGuard ---
    // Starts holding every key and click back; a block older than maxDuration seconds is ended
    // by force.
    virtual void beginBlocking(double maxDuration) = 0;
    // Stops holding input; the queue stays for the caller to read and replay.
    virtual void endBlocking() = 0;
    virtual bool isBlocking() const = 0;
    // Any thread (the replacement worker): true while a block is active and clicks are held.
    virtual bool armGuard() = 0;
    // What was held back, oldest first; readable between endBlocking() and the replay.
    virtual const std::vector<PendingEvent>& pendingEvents() const = 0;
    // Replays the held-back input in order and empties the queue; paced for slow applications.
    virtual void replayPendingEvents(bool paced) = 0;
};

}  // namespace tavix
