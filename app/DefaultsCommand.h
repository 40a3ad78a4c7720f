// `tavix defaults`: reads and changes the settings from a terminal, like the macOS defaults tool.
#pragma once

#include <ostream>

#include "app/Commands.h"
#include "support/ReleaseChannel.h"

namespace tavix {

class SettingsStore;

// The command on a given store: values go to `out`, messages to `err`. The channel's defaults are
// registered first, so `read KEY` shows a default that was never written.
int runDefaultsCommand(const Args& args, SettingsStore& store, ReleaseChannel channel,
                       std::ostream& out, std::ostream& err);

}  // namespace tavix
