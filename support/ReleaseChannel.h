// Which release line this build belongs to. It selects settings defaults, the update feed and
// what diagnostics are on by default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavix {

enum class ReleaseChannel { stable = 0, beta = 1, alpha = 2 };

// TAVIX_CHANNEL (any case) wins when it names a channel; otherwise the suffix after the first
// "-" of the version decides ("alpha…" → alpha, "beta…" or "rc…" → beta); otherwise stable.
// `envValue` may be null (variable not set).
ReleaseChannel computeReleaseChannel(const char* envValue, const std::string& version);

// Computed once per process from getenv("TAVIX_CHANNEL") and TAVIX_VERSION.
ReleaseChannel currentReleaseChannel();

// "stable", "beta" or "alpha".
std::string releaseChannelName(ReleaseChannel channel);

// The channel a name stands for, ignoring case; nullopt for anything else.
std::optional<ReleaseChannel> releaseChannelFromName(std::string_view name);

}  // namespace tavix
