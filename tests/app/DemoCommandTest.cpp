// `tavix demo` on the shipped profiles: every sentence comes out as the person meant it, the
// short words through the waiting-word rescue.
#include <gtest/gtest.h>

#include <string>

#include "app/Commands.h"

namespace tavix {
namespace {

TEST(DemoCommand, EverySentenceEndsAsMeant) {
    testing::internal::CaptureStdout();
    const int status = runDemoCommand({});
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Final text: \"Привет, как дела? I am on my way home. На улице идёт снег. "
                       "See you at the station at six. \""),
              std::string::npos)
        << out;
    // Words of one and two letters wait until a longer one carries them.
    EXPECT_NE(out.find("Tavix retyped \"Ш фь щт ьн цфн\" as \"I am on my way\""), std::string::npos)
        << out;
}

}  // namespace
}  // namespace tavix
