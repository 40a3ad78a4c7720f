#include "support/ReleaseChannel.h"

#include <cstdlib>

namespace tavix {
namespace {

// Channel names and version suffixes are ASCII, so ASCII folding is all the matching needs.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::optional<ReleaseChannel> channelFromVersionSuffix(const std::string& version) {
    const auto dash = version.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::string suffix = asciiLower(std::string_view(version).substr(dash + 1));
    if (suffix.starts_with("alpha")) return ReleaseChannel::alpha;
    if (suffix.starts_with("beta") || suffix.starts_with("rc")) return ReleaseChannel::beta;
    return std::nullopt;
}

}  // namespace

std::optional<ReleaseChannel> releaseChannelFromName(std::string_view name) {
    const std::string lower = asciiLower(name);
    if (lower == "stable") return ReleaseChannel::stable;
    if (lower == "beta") return ReleaseChannel::beta;
    if (lower == "alpha") return ReleaseChannel::alpha;
    return std::nullopt;
}

ReleaseChannel computeReleaseChannel(const char* envValue, const std::string& version) {
    if (envValue) {
        if (auto forced = releaseChannelFromName(envValue)) return *forced;
    }
    return channelFromVersionSuffix(version).value_or(ReleaseChannel::stable);
}

ReleaseChannel currentReleaseChannel() {
    static const ReleaseChannel channel =
        computeReleaseChannel(std::getenv("TAVIX_CHANNEL"), TAVIX_VERSION);
    return channel;
}

std::string releaseChannelName(ReleaseChannel channel) {
    switch (channel) {
        case ReleaseChannel::stable:
            return "stable";
        case ReleaseChannel::beta:
            return "beta";
        case ReleaseChannel::alpha:
            return "alpha";
    }
    return "stable";
}

}  // namespace tavix
