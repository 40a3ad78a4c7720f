// Sounds of the Linux desktop (the SoundPlayer port), played through libcanberra from the
// desktop's sound theme. The settings name sounds as macOS does ("Tink", "Basso" …); each maps
// to a freedesktop sound-theme event that plays a similar part.
//
// play() only hands the sound to a queue of its own: the sound server is opened and asked there,
// so a missing, slow or hung server never holds up the caller. Failures there are logged once,
// at debug level (a desktop without sound is normal).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SystemServices.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

// The sound-theme event id for a sound name of the settings; nullopt for a name not known.
std::optional<std::string_view> soundThemeEventForName(std::string_view name);

class CanberraSound : public SoundPlayer {
public:
    // The dispatch must outlive the player.
    explicit CanberraSound(Dispatch& dispatch);
    // Waits for the sounds already handed over to be passed to the server (not for them to end).
    ~CanberraSound() override;

    // True when the name is known and the sound was queued; whether the desktop can play it is
    // found out later, on the queue.
    bool play(const std::string& name) override;

    struct Context;

private:
    std::shared_ptr<Context> context_;
    std::shared_ptr<DispatchQueue> queue_;  // declared last: destroyed (drained) first
};

}  // namespace tavix
