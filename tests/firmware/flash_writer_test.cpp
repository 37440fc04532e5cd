// The flash writer sequence against the recorder emulator, on a message queue
// the test pumps by hand: the steps and their timing, the progress, the
// refusals before anything is written, and retries.
#include <gtest/gtest.h>

#include <fstream>

#include "flash_writer.h"
#include "platform/manual_message_queue.h"
#include "transfer_rig.h"

namespace vp::firmware {
namespace {

namespace fs = std::filesystem;
using transfer::testing::Pattern;
using transfer::testing::TransferRig;
using transfer::testing::WriteAll;

// Records every call from the writer, so tests can check the progress range, each position, and
// whether done or close was asked for. range stays -1 until it is set.
struct RecordingView : FlashWriterView {
    int range = -1;
    std::vector<int> positions;
    bool done = false;
    bool closed = false;
    void setProgressRange(int maximum) override { range = maximum; }
    void setProgressPosition(int position) override { positions.push_back(position); }
    void enableDone() override { done = true; }
    void close() override { closed = true; }
};

// The recorder with one recording, a queue, a view and a writer on the rig's folder.
struct FlashRig {
    TransferRig rig;
    ManualMessageQueue queue;
    RecordingView view;
    // Members are built in declaration order, so rig, queue and view exist before the writer takes
    // them, and they outlive it.
    FlashWriter writer{queue, rig.prompter, view, rig.local.path()};

    FlashRig() {
        // One recording in folder 1 lets the full sequence show the format emptying that folder.
        rig.addRecording(1, 1, Pattern(100));
        rig.connect();
    }
    // For each image N, writes imageN.bin of imageLength bytes seeded with N and lists it at
    // "10(N+1)0000". It also writes the 1025-byte program image seeded 99. For N = 11 the address
    // text is "1200000", of which six digits are read.
    void writeList(int images, std::size_t imageLength = 700) {
        std::string list = "[RUD] test\n";
        for (int i = 0; i < images; ++i) {
            const std::string name = "image" + std::to_string(i) + ".bin";
            WriteAll(rig.local.path() / name, Pattern(imageLength, static_cast<unsigned>(i)));
            list += name + ", " + std::to_string(10 * (i + 1)) + "0000\n";
        }
        std::ofstream(rig.local.path() / kFlashListName) << list;
        WriteAll(rig.local.path() / kFlashWriterImageName, Pattern(1025, 99));
    }
    // Addresses of the WRITE(10) requests (opcode 0x2A), in the order the recorder got them.
    std::vector<std::uint32_t> writes() const {
        std::vector<std::uint32_t> list;
        for (const auto& request : rig.recorder->requests()) {
            if (request.opcode == 0x2A) {
                list.push_back(request.address);
            }
        }
        return list;
    }
};

struct FlashWriterTest : ::testing::Test, FlashRig {};

TEST_F(FlashWriterTest, TwelveImagesInOrderThenTheFlashEnd) {
    writeList(13);  // the 13th line is never read
    ASSERT_TRUE(writer.start());
    // start sets the range before any write and sends nothing itself.
    EXPECT_EQ(view.range, 15);
    EXPECT_TRUE(rig.recorder->requests().empty());

    queue.advance(99);
    EXPECT_TRUE(rig.recorder->requests().empty());
    queue.advance(1);  // the first tick, at 100 ms: the flash-writer program
    // The program goes as two writes, at 0xF980 and then at 0xFF80.
    EXPECT_EQ(writes(), (std::vector<std::uint32_t>{0xF980, 0xFF80}));
    queue.advance(999);
    EXPECT_EQ(writes().size(), 2u);
    queue.advance(1);  // one second later the first listed image
    EXPECT_EQ(writes().size(), 4u);
    queue.runUntilIdle();

    EXPECT_EQ(writer.state(), FlashWriter::State::Done);
    EXPECT_TRUE(view.done);
    EXPECT_TRUE(writer.commitAccepted());
    // One position is reported per step up to 13, then 15 at the end, with 14 skipped.
    EXPECT_EQ(view.positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}));
    const auto sent = writes();
    // Two writes for the program, two for each of the 12 images, and one final write at 0xFFFF.
    ASSERT_EQ(sent.size(), 2u + 24u + 1u);
    EXPECT_EQ(sent.back(), 0xFFFFu);
    // Image i goes as a write at 0xF900 + i followed by one at 0xFF00 + i.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(sent[2 + 2 * i], 0xF900u + i);
        EXPECT_EQ(sent[3 + 2 * i], 0xFF00u + i);
    }
    const auto& images = rig.recorder->flashImages();
    // The recorder keeps the program under 128 and each listed image under its index.
    EXPECT_EQ(images.at(128).bytes, Pattern(1025, 99));
    EXPECT_EQ(images.at(128).targetAddress, 0u);
    EXPECT_EQ(images.at(11).bytes, Pattern(700, 11));
    EXPECT_EQ(images.at(11).targetAddress, 0x120000u);  // "1200000": six digits are taken
    EXPECT_EQ(rig.recorder->formatCount(), 1);
    EXPECT_TRUE(rig.state().folder(1).empty());
    EXPECT_FALSE(queue.timerActive(kFlashStepTimer));
}

TEST_F(FlashWriterTest, EmptyImageIsAHeaderAndNoDataBlocks) {
    writeList(1, 0);
    ASSERT_TRUE(writer.start());
    queue.runUntilIdle();
    EXPECT_EQ(writer.state(), FlashWriter::State::Done);
    std::vector<std::uint16_t> imageBlocks;
    for (const auto& request : rig.recorder->requests()) {
        if (request.address == 0xF900 || request.address == 0xFF00) {
            imageBlocks.push_back(request.blocks);
        }
    }
    // A zero-length image is still sent: a one-block write at 0xF900 and a zero-block write at
    // 0xFF00.
    EXPECT_EQ(imageBlocks, (std::vector<std::uint16_t>{1, 0}));
    EXPECT_TRUE(rig.recorder->flashImages().at(0).bytes.empty());
}

// A list that cannot be used is refused before anything is written.
TEST_F(FlashWriterTest, RefusedListWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* message;
    };
    // Each case spoils one file of a three-image list. An image of exactly kFlashImageLimit bytes
    // is already too large.
    const std::vector<Case> cases = {
        {"no list", [](const fs::path& d) { fs::remove(d / kFlashListName); },
         "Warn: can not find flash files or flash files error."},
        {"missing image", [](const fs::path& d) { fs::remove(d / "image1.bin"); },
         "Warn: can not find flash files or flash files error."},
        {"missing program", [](const fs::path& d) { fs::remove(d / kFlashWriterImageName); },
         "Warn: can not find flash files or flash files error."},
        {"bad line",
         [](const fs::path& d) { std::ofstream(d / kFlashListName, std::ios::app) << "x y z\n"; },
         "Warn: can not find flash files or flash files error."},
        {"image too large",
         [](const fs::path& d) { WriteAll(d / "image2.bin", Pattern(kFlashImageLimit)); },
         "File exceed size limit."},
    };
    for (const Case& c : cases) {
        // A fresh rig per case keeps the prompts and recorder requests of one case out of the
        // next.
        FlashRig fresh;
        fresh.writeList(3);
        c.spoil(fresh.rig.local.path());
        EXPECT_FALSE(fresh.writer.start()) << c.what;
        EXPECT_TRUE(fresh.view.closed) << c.what;
        EXPECT_EQ(fresh.rig.prompter.texts(), (std::vector<std::string>{c.message})) << c.what;
        // Pumping the queue after the refusal shows that no timer was left to send anything later.
        fresh.queue.runUntilIdle();
        EXPECT_TRUE(fresh.rig.recorder->requests().empty()) << c.what;
    }
}

TEST_F(FlashWriterTest, FailedImageIsRetriedAtTheNextTick) {
    writeList(2);
    ASSERT_TRUE(writer.start());
    // The program is sent at 100 ms and image 0 one second after it, so index 1 is next.
    queue.advance(100 + 1000);  // program, then image 0
    ASSERT_EQ(writer.currentIndex(), 1);
    // Fails the data write of image 1.
    rig.recorder->faults().failAddresses.insert(0xFF01);
    queue.advance(500);
    EXPECT_EQ(writer.currentIndex(), 1);
    // 500 ms gives five failed attempts, one per 100 ms tick, while the index stays at 1.
    EXPECT_EQ(writer.failedAttempts(), 5);
    EXPECT_FALSE(view.done);
    rig.recorder->faults().failAddresses.clear();
    queue.runUntilIdle();
    EXPECT_EQ(writer.state(), FlashWriter::State::Done);
    // A success resets the count of failed attempts.
    EXPECT_EQ(writer.failedAttempts(), 0);
}

TEST_F(FlashWriterTest, RefusedProgramStopsTheSequence) {
    writeList(2);
    // Refusing the program's first write stops the sequence, so its second write is never sent.
    rig.recorder->faults().failAddresses.insert(0xF980);
    ASSERT_TRUE(writer.start());
    queue.runUntilIdle();
    EXPECT_EQ(writer.state(), FlashWriter::State::Stopped);
    EXPECT_FALSE(view.done);
    EXPECT_EQ(writes(), (std::vector<std::uint32_t>{0xF980}));
}

TEST_F(FlashWriterTest, ImageGrownTooLargeIsToldOnceAndStalls) {
    writeList(1);
    ASSERT_TRUE(writer.start());
    queue.advance(100);
    // The image grows past the limit after the program was sent, so the check fails when the
    // image's turn comes.
    WriteAll(rig.local.path() / "image0.bin", Pattern(kFlashImageLimit + 1));
    queue.advance(3000);
    EXPECT_EQ(rig.prompter.texts(), (std::vector<std::string>{"File exceed size limit."}));
    EXPECT_EQ(writer.state(), FlashWriter::State::Running);
    // The writer keeps running and retrying at each tick, but the prompt appears only once.
    EXPECT_GT(writer.failedAttempts(), 10);
}

TEST_F(FlashWriterTest, ClosingStopsTheTimer) {
    writeList(2);
    {
        // The writer lives only in this block. After the block ends, its timer is no longer active
        // and nothing more is sent.
        FlashWriter scoped(queue, rig.prompter, view, rig.local.path());
        ASSERT_TRUE(scoped.start());
        queue.advance(100);
    }
    EXPECT_FALSE(queue.timerActive(kFlashStepTimer));
    queue.runUntilIdle();
    EXPECT_EQ(writes().size(), 2u);  // only the program was sent
}

}  // namespace
}  // namespace vp::firmware
