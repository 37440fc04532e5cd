// The hand-pumped queue that tests drive step machines with.
#include <gtest/gtest.h>

#include <string>

#include "platform/manual_message_queue.h"

namespace vp {
namespace {

TEST(ManualMessageQueueTest, TimersTickInTimeOrderAndMayStopOrRestartThemselves) {
    ManualMessageQueue queue;
    std::string log;
    queue.startTimer(32, 100, [&] {
        log += "s";
        queue.startTimer(32, 1000, [&] {  // the first tick switches to a slower period
            log += "S";
            queue.stopTimer(32);
        });
    });
    queue.startTimer(10, 1, [&] {
        log += "d";
        queue.stopTimer(10);  // a one-shot timer stops in its first tick
        queue.post([&] { log += "p"; });
    });
    queue.advance(99);
    EXPECT_EQ(log, "dp");
    queue.advance(1);
    EXPECT_EQ(log, "dps");
    queue.advance(999);
    EXPECT_EQ(log, "dps");
    queue.advance(1);
    EXPECT_EQ(log, "dpsS");
    EXPECT_TRUE(queue.idle());
    EXPECT_EQ(queue.nowMs(), 1100);
}

TEST(ManualMessageQueueTest, PostedMessagesRunInOrderIncludingTheOnesTheyPost) {
    ManualMessageQueue queue;
    std::string log;
    queue.post([&] {
        log += "a";
        queue.post([&] { log += "c"; });
    });
    queue.post([&] { log += "b"; });
    EXPECT_EQ(queue.runPending(), 3);
    EXPECT_EQ(log, "abc");
}

}  // namespace
}  // namespace vp
