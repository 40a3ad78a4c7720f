#include "platform/x11/CanberraSound.h"

#include <canberra.h>

#include <array>
#include <utility>

#include "support/Log.h"

namespace tavix {
namespace {

struct SoundEvent {
    std::string_view name;
    std::string_view event;
};

// Chosen by the part each sound plays on macOS: soft ticks and pops for light feedback, chimes
// for "done", the low ones for warnings and errors.
constexpr std::array kSoundEvents{
    SoundEvent{"Tink", "button-pressed"},
    SoundEvent{"Pop", "audio-volume-change"},
    SoundEvent{"Glass", "complete"},
    SoundEvent{"Ping", "bell"},
    SoundEvent{"Purr", "message"},
    SoundEvent{"Morse", "dialog-information"},
    SoundEvent{"Hero", "complete"},
    SoundEvent{"Funk", "dialog-warning"},
    SoundEvent{"Frog", "message-new-instant"},
    SoundEvent{"Bottle", "message"},
    SoundEvent{"Blow", "dialog-information"},
    SoundEvent{"Basso", "dialog-error"},
    SoundEvent{"Submarine", "bell"},
    SoundEvent{"Sosumi", "dialog-warning"},
};

}  // namespace

std::optional<std::string_view> soundThemeEventForName(std::string_view name) {
    for (const auto& entry : kSoundEvents)
        if (entry.name == name) return entry.event;
    return std::nullopt;
}

// Used only on the player's queue.
struct CanberraSound::Context {
    ca_context* context = nullptr;
    bool failureLogged = false;

    ~Context() {
        if (context) ca_context_destroy(context);
    }

    void play(std::string_view event) {
        int r = CA_SUCCESS;
        if (!context) {
            r = ca_context_create(&context);
            if (r == CA_SUCCESS)
                ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Tavix",
                                        CA_PROP_APPLICATION_ID, "com.tavix.Tavix", nullptr);
        }
        // Opens the server on first use, and again after a failed open (it may have started).
        if (r == CA_SUCCESS)
            r = ca_context_play(context, 0, CA_PROP_EVENT_ID, std::string(event).c_str(), nullptr);
        if (r == CA_SUCCESS || failureLogged) return;
        failureLogged = true;
        log::debug(LogCategory::app, "Sound \"{}\" not played: {}", event, ca_strerror(r));
    }
};

CanberraSound::CanberraSound(Dispatch& dispatch)
    : context_(std::make_shared<Context>()),
      queue_(dispatch.makeSerialQueue("com.tavix.sound", QualityOfService::utility)) {}

CanberraSound::~CanberraSound() {
    queue_.reset();  // runs what was queued; the blocks hold the context themselves
}

bool CanberraSound::play(const std::string& name) {
    auto event = soundThemeEventForName(name);
    if (!event) return false;
    queue_->async([context = context_, event = *event] { context->play(event); });
    return true;
}

}  // namespace tavix
