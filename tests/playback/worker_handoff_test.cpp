// The hand-off keeps the window thread and the worker in strict alternation.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "playback/worker_handoff.h"

namespace vp::playback {
namespace {

TEST(WorkerHandoffTest, WorkerAndWindowThreadTakeStrictTurns) {
    std::atomic<int> wakes = 0;
    WorkerHandoff handoff([&] { ++wakes; });
    // Shared without a lock of its own: the hand-off orders every access
    // (ThreadSanitizer checks that it does).
    std::vector<int> shared;
    int turn = 0;
    std::thread worker([&] {
        handoff.waitForTurn();
        while (turn < 1'000) {
            shared.push_back(turn * 2);
            handoff.handBack();
        }
        handoff.finish();
    });
    ASSERT_TRUE(handoff.resume());
    for (;;) {
        handoff.waitWhileWorking();
        const WorkerHandoff::Message message = handoff.take();
        if (message == WorkerHandoff::Message::Finished) {
            break;
        }
        ASSERT_EQ(message, WorkerHandoff::Message::BlockDecoded);
        ASSERT_EQ(shared.back(), turn * 2);
        ++turn;
        ASSERT_TRUE(handoff.resume());
        EXPECT_FALSE(handoff.resume());  // a second resume finds it at work
    }
    worker.join();
    EXPECT_EQ(shared.size(), 1'000u);
    EXPECT_EQ(handoff.take(), WorkerHandoff::Message::None);  // Finished is reported once
    EXPECT_EQ(wakes.load(), 1'001);
}

TEST(WorkerHandoffTest, NothingIsHandedBackBeforeTheFirstTurn) {
    WorkerHandoff handoff;
    EXPECT_TRUE(handoff.waitingForTurn());
    EXPECT_EQ(handoff.take(), WorkerHandoff::Message::None);
    std::thread worker([&] {
        handoff.waitForTurn();
        handoff.finish();
    });
    EXPECT_TRUE(handoff.resume());
    handoff.waitWhileWorking();
    worker.join();
    EXPECT_EQ(handoff.take(), WorkerHandoff::Message::Finished);
}

}  // namespace
}  // namespace vp::playback
