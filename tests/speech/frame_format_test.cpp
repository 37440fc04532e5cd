// Bit reading, the frame layout and the cutting of a byte stream into frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bit_reader.h"
#include "frame_fields.h"
#include "frame_stream.h"
#include "speech_test_support.h"

namespace vp::speech {
namespace {

using test::BitWriter;

TEST(BitReader, ReadsMostSignificantBitFirstAcrossBytes) {
    const std::vector<uint8_t> bytes = {0b10110011, 0b01011100, 0b11110000};
    // Bit position 0 starts at the top bit of the first byte; 3, 9, 4, 1 and 7 bits split the 24
    // bits as 101 | 100110101 | 1100 | 1 | 1110000.
    BitReader reader(bytes.data(), 0);
    EXPECT_EQ(reader.Read(3), 0b101u);
    EXPECT_EQ(reader.Read(9), 0b100110101u);  // straddles the first byte boundary
    EXPECT_EQ(reader.Read(4), 0b1100u);       // ends exactly on a byte boundary
    EXPECT_EQ(reader.Read(1), 1u);
    EXPECT_EQ(reader.Read(7), 0b1110000u);
}

TEST(BitReader, StartsAtABitPositionInsideTheFirstByte) {
    const std::vector<uint8_t> bytes = {0b11100101, 0b10000000};
    // Position 5 skips the top five bits, so the read takes 101 from byte 0 and 1 from byte 1.
    BitReader reader(bytes.data(), 5);
    EXPECT_EQ(reader.Read(4), 0b1011u);
}

TEST(FrameBits, MatchTheFrameSizesOfEachMode) {
    EXPECT_EQ(FrameBits<NarrowBand>(2), 96);  // "Speech LP", 12 bytes
    EXPECT_EQ(FrameBits<WideBand>(2), 192);   // "Speech SP", 24 bytes
    EXPECT_EQ(FrameBits<WideBand>(6), 384);   // "Speech HQ", 48 bytes
    for (int s = 1; s <= kMaxStages; ++s) {
        // Narrow: 24 bits, 24 per stage, then 24; wide: 40, 48 per stage, then 56. At two stages
        // that is 96 and 192 bits, 12 and 24 bytes.
        EXPECT_EQ(FrameBits<NarrowBand>(s), 24 + 24 * s + 24) << s;
        EXPECT_EQ(FrameBits<WideBand>(s), 40 + 48 * s + 56) << s;
    }
}

TEST(FrameBits, StageCountIsKeptWithinTheFramesRoom) {
    // Counts below 1 become 1 and counts above kMaxStages become kMaxStages; 32767 tries the top
    // of a short.
    EXPECT_EQ(ClampStages(-5), 1);
    EXPECT_EQ(ClampStages(0), 1);
    EXPECT_EQ(ClampStages(6), 6);
    EXPECT_EQ(ClampStages(11), kMaxStages);
    EXPECT_EQ(ClampStages(32767), kMaxStages);
}

// Writes a frame whose every field holds a distinct value (its position in
// the layout, cut to the field's width), reads it back and checks each field
// landed where the layout puts it.
template <class Band>
void ExpectFieldsInLayoutOrder(int stages) {
    BitWriter writer;
    unsigned serial = 0;
    auto next = [&](int width) {
        // Field n holds (37n + 5) cut to the field width, so neighbouring fields differ: field 0
        // gives 5, field 1 gives 42, which is 10 in a 5-bit field.
        const unsigned value = (serial++ * 37u + 5u) & ((1u << width) - 1u);
        writer.Write(value, width);
        return value;
    };
    FrameFields<Band> expected;
    for (int j = 0; j < Band::kOrder; ++j) {
        expected.lsf_index[j] = static_cast<uint16_t>(next(Band::kLsfBits[j]));
    }
    for (int s = 0; s < Band::kSubframes; ++s) {
        SubframeFields& sub = expected.subframes[s];
        sub.lag_index =
            static_cast<uint16_t>(next(s == 0 ? Band::kFirstLagBits : Band::kLaterLagBits));
        sub.pitch_gain_index = static_cast<uint16_t>(next(Band::kPitchGainBits));
        for (int j = 0; j < stages; ++j) {
            sub.stages[j].position_index = static_cast<uint16_t>(next(5));
            sub.stages[j].sign_field = static_cast<uint16_t>(next(4));
            sub.stages[j].gain_index = static_cast<uint16_t>(next(j > 0 ? 3 : (s == 0 ? 5 : 4)));
        }
    }
    // The written widths must add up to FrameBits, so the field list and the frame size agree
    // before anything is read back.
    ASSERT_EQ(writer.bit_count(), FrameBits<Band>(stages));

    FrameFields<Band> read;
    BitReader reader(writer.bytes().data(), 0);
    ReadFrameFields<Band>(reader, stages, read);
    EXPECT_EQ(read.lsf_index, expected.lsf_index);
    for (int s = 0; s < Band::kSubframes; ++s) {
        EXPECT_EQ(read.subframes[s].lag_index, expected.subframes[s].lag_index) << s;
        EXPECT_EQ(read.subframes[s].pitch_gain_index, expected.subframes[s].pitch_gain_index);
        for (int j = 0; j < stages; ++j) {
            const StageFields& got = read.subframes[s].stages[j];
            const StageFields& want = expected.subframes[s].stages[j];
            EXPECT_EQ(got.position_index, want.position_index) << s << "/" << j;
            EXPECT_EQ(got.sign_field, want.sign_field) << s << "/" << j;
            EXPECT_EQ(got.gain_index, want.gain_index) << s << "/" << j;
        }
    }
}

TEST(FrameLayout, NarrowBandFieldsComeInTransmissionOrder) {
    ExpectFieldsInLayoutOrder<NarrowBand>(2);
    ExpectFieldsInLayoutOrder<NarrowBand>(kMaxStages);
}

TEST(FrameLayout, WideBandFieldsComeInTransmissionOrder) {
    ExpectFieldsInLayoutOrder<WideBand>(2);
    ExpectFieldsInLayoutOrder<WideBand>(6);
}

// The frames a FrameStream delivers, each as its string of bits.
class FrameCollector {
  public:
    // Reset sets the frame size in bits, before any Feed.
    explicit FrameCollector(int frame_bits) : frame_bits_(frame_bits) { stream_.Reset(frame_bits); }

    int Feed(const uint8_t* bytes, int count) {
        // Returns the frames completed by this call; the callback gets the bytes and the bit
        // offset of the frame start, since a frame can begin inside a byte.
        return stream_.Feed(bytes, count, [&](const uint8_t* frame, int bit_position) {
            std::string bits;
            for (int b = 0; b < frame_bits_; ++b) {
                const int at = bit_position + b;
                // Bit at lies in byte at / 8, at bit 7 - at % 8 counted from the bottom, which
                // reads the most significant bit first, as BitReader does.
                bits += ((frame[at / 8] >> (7 - at % 8)) & 1) ? '1' : '0';
            }
            frames_.push_back(bits);
        });
    }
    const std::vector<std::string>& frames() const { return frames_; }
    int pending() const { return stream_.pending_count(); }

  private:
    int frame_bits_;
    FrameStream<84> stream_;
    std::vector<std::string> frames_;
};

// Reference cut: frames back to back from bit 0, dropping a tail shorter than a frame. 600 bytes
// at 577 bits give 8 frames, 4616 of the 4800 bits.
std::vector<std::string> FramesOf(const std::vector<uint8_t>& bytes, int frame_bits) {
    std::vector<std::string> frames;
    for (std::size_t start = 0; start + frame_bits <= 8 * bytes.size(); start += frame_bits) {
        std::string bits;
        for (int b = 0; b < frame_bits; ++b) {
            const std::size_t at = start + b;
            bits += ((bytes[at / 8] >> (7 - at % 8)) & 1) ? '1' : '0';
        }
        frames.push_back(bits);
    }
    return frames;
}

TEST(FrameStream, AnySplitDeliversTheSameFramesAsOneCall) {
    // Frames that are whole bytes and frames that end inside a byte.
    const std::vector<uint8_t> stream = test::RandomBytes(600, 11);
    // 96 and 192 bits are whole bytes (12 and 24); 13, 61 and 577 end inside a byte.
    for (int frame_bits : {96, 192, 13, 61, 577}) {
        const std::vector<std::string> expected = FramesOf(stream, frame_bits);
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            FrameCollector collector(frame_bits);
            std::size_t at = 0;
            // Odd seeds cut pieces of at most 7 bytes, even seeds at most 120.
            for (int piece : test::RandomPieces(stream.size(), seed % 2 ? 7 : 120, seed)) {
                const int count =
                    static_cast<int>(std::min<std::size_t>(piece, stream.size() - at));
                collector.Feed(stream.data() + at, count);
                at += count;
            }
            EXPECT_EQ(collector.frames(), expected) << frame_bits << " bits, seed " << seed;
        }
    }
}

TEST(FrameStream, ShortCallKeepsItsBytesUntilTheFrameIsComplete) {
    const std::vector<uint8_t> stream = test::RandomBytes(24, 3);
    FrameCollector collector(96);
    // Five bytes make no 96-bit frame, so the stream keeps them pending.
    EXPECT_EQ(collector.Feed(stream.data(), 5), 0);
    EXPECT_EQ(collector.pending(), 5);
    // A zero-byte call changes nothing.
    EXPECT_EQ(collector.Feed(stream.data() + 5, 0), 0);
    EXPECT_EQ(collector.pending(), 5);
    EXPECT_EQ(collector.Feed(stream.data() + 5, 6), 0);
    EXPECT_EQ(collector.pending(), 11);
    // One more byte completes the first frame; the next 12 the second.
    EXPECT_EQ(collector.Feed(stream.data() + 11, 13), 2);
    EXPECT_EQ(collector.pending(), 0);
    EXPECT_EQ(collector.frames(), FramesOf(stream, 96));
}

TEST(FrameStream, FrameEndingInsideAByteSharesItWithTheNext) {
    // 13-bit frames: the first ends in bit 4 of byte 1, which the second
    // frame starts from.
    const std::vector<uint8_t> stream = {0xA5, 0x3C, 0xF0, 0x0F};
    FrameCollector collector(13);
    // Two bytes are 16 bits, enough for one 13-bit frame; byte 1 stays pending because the next
    // frame starts inside it.
    EXPECT_EQ(collector.Feed(stream.data(), 2), 1);
    EXPECT_EQ(collector.pending(), 1);
    // The pending byte's last 3 bits plus 16 new bits make 19, enough for one more frame, with 6
    // bits left over.
    EXPECT_EQ(collector.Feed(stream.data() + 2, 2), 1);
    EXPECT_EQ(collector.frames(), FramesOf(stream, 13));
}

}  // namespace
}  // namespace vp::speech
