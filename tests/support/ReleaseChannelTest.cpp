#include <gtest/gtest.h>

#include "support/ReleaseChannel.h"

namespace tavix {
namespace {

struct ChannelCase {
    const char* env;  // null: TAVIX_CHANNEL not set
    const char* version;
    ReleaseChannel expected;
};

TEST(ReleaseChannelTest, EnvironmentOverridesVersionSuffix) {
    const ChannelCase cases[] = {
        {nullptr, "2.0-rc1", ReleaseChannel::beta},
        {nullptr, "2.0", ReleaseChannel::stable},
        {nullptr, "", ReleaseChannel::stable},
        {nullptr, "2.0-beta.3", ReleaseChannel::beta},
        {nullptr, "2.0-Alpha2", ReleaseChannel::alpha},
        {nullptr, "2.0-RC", ReleaseChannel::beta},
        {nullptr, "2.0-dev", ReleaseChannel::stable},
        {nullptr, "2.0-", ReleaseChannel::stable},
        {nullptr, "2.0-rc1-alpha", ReleaseChannel::beta},  // split once, at the first dash
        {nullptr, "2.0.alpha", ReleaseChannel::stable},    // no dash, no suffix
        {"Alpha", "2.0", ReleaseChannel::alpha},
        {"BETA", "2.0-alpha1", ReleaseChannel::beta},
        {"stable", "2.0-rc1", ReleaseChannel::stable},
        {"nightly", "2.0-rc1", ReleaseChannel::beta},  // unknown names are ignored
        {"", "2.0-alpha", ReleaseChannel::alpha},
        {" alpha", "2.0", ReleaseChannel::stable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(computeReleaseChannel(c.env, c.version), c.expected)
            << "env=" << (c.env ? c.env : "(unset)") << " version=" << c.version;
    }
}

TEST(ReleaseChannelTest, NamesAndRawValues) {
    const std::pair<ReleaseChannel, const char*> channels[] = {
        {ReleaseChannel::stable, "stable"},
        {ReleaseChannel::beta, "beta"},
        {ReleaseChannel::alpha, "alpha"},
    };
    int raw = 0;
    for (const auto& [channel, name] : channels) {
        EXPECT_EQ(static_cast<int>(channel), raw++);
        EXPECT_EQ(releaseChannelName(channel), name);
        EXPECT_EQ(releaseChannelFromName(name), channel);
    }
    EXPECT_EQ(releaseChannelFromName("Beta"), ReleaseChannel::beta);
    EXPECT_EQ(releaseChannelFromName("rc"), std::nullopt);
}

}  // namespace
}  // namespace tavix
