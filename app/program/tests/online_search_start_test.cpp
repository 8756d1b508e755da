// The program as started hands the network module the online search connection's hooks: a
// failure the module reports is recorded as the error the search then shows, nothing is shown
// by the module itself, and there is no window to ask.
#include <gtest/gtest.h>

#include "app/kithseek/net/ks_net.h"
#include "app/program/tests/support/frame_fixture.h"
#include "platform/net/net_module.h"
#include "platform/win/message_box.h"

namespace {

using OnlineSearchStart = FrameFixture;

TEST_F(OnlineSearchStart, TheNetworkModulesHooksAreTheSearchConnections) {
  const NetHooks& hooks = Net_Hooks();
  EXPECT_EQ(hooks.message, &KsNet_ErrorText);
  EXPECT_EQ(hooks.window, &KsNet_Zero1);
  ASSERT_NE(hooks.pump, nullptr);
  hooks.pump();
  // The module's connection failure (its message 4) stands for the generic sockets error.
  EXPECT_EQ(hooks.message(kNetMsgConnectFailed, MB_OK), 0);
  EXPECT_EQ(KsNet_LastErrorText(), 11003u);
  // Without a window there is no transfer to cancel: the send loop fails on no connection.
  EXPECT_FALSE(Uploader_SendAll(nullptr, "x", 1));
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
