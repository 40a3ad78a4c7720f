#include <gtest/gtest.h>

#include "pipeline/KeystrokeBuffer.h"
#include "platform/Events.h"

namespace tavix {
namespace {

TEST(KeystrokeBuffer, KeepsOnlyTheFlagsThatChangeWhatAKeyTypes) {
    struct Case {
        uint64_t flags;
        uint64_t kept;
    };
    const Case cases[] = {
        {0, 0},
        {EventFlags::shift, EventFlags::shift},
        {EventFlags::alphaShift | EventFlags::alternate,
         EventFlags::alphaShift | EventFlags::alternate},
        {EventFlags::command | EventFlags::control | EventFlags::shift, EventFlags::shift},
        {EventFlags::numericPad | EventFlags::secondaryFn | EventFlags::nonCoalesced, 0},
    };
    for (const Case& c : cases) {
        KeystrokeBuffer buffer;
        buffer.append(4, c.flags);
        buffer.append(KeyEntry{5, c.flags});
        EXPECT_EQ(buffer.entries(), (std::vector<KeyEntry>{{4, c.kept}, {5, c.kept}})) << c.flags;
    }
}

TEST(KeystrokeBuffer, HoldsTheNewestFiftyKeys) {
    KeystrokeBuffer buffer;
    for (uint16_t key = 1; key <= 51; ++key) buffer.append(key, 0);
    ASSERT_EQ(buffer.size(), KeystrokeBuffer::kMaxSize);
    EXPECT_EQ(buffer.entries().front().keyCode, 2);
    EXPECT_EQ(buffer.entries().back().keyCode, 51);

    // Restoring many keys at once obeys the same cap.
    std::vector<KeyEntry> restored(60, KeyEntry{7, 0});
    restored.back() = KeyEntry{8, 0};
    buffer.append(restored);
    EXPECT_EQ(buffer.size(), KeystrokeBuffer::kMaxSize);
    EXPECT_EQ(buffer.entries().back().keyCode, 8);
}

TEST(KeystrokeBuffer, RemoveLastDropsTheNewestAndIgnoresAnEmptyBuffer) {
    KeystrokeBuffer buffer;
    buffer.removeLast();
    EXPECT_TRUE(buffer.empty());
    buffer.append(1, 0);
    buffer.append(2, 0);
    buffer.removeLast();
    EXPECT_EQ(buffer.entries(), (std::vector<KeyEntry>{{1, 0}}));
}

}  // namespace
}  // namespace tavix
