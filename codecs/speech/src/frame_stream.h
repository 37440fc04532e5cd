// Cuts a coded byte stream, delivered in calls of any size, into frames of a
// fixed number of bits. Frames need not be whole bytes: a frame can begin in
// the middle of a byte, at the stored bit position.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

namespace vp::speech {

template <int kCapacity>
class FrameStream {
  public:
    // Largest frame the pending buffer can complete from any bit position.
    static constexpr int kMaxFrameBits = 8 * kCapacity - 7;

    void Reset(int frame_bits) {
        assert(frame_bits > 0 && frame_bits <= kMaxFrameBits);
        frame_bits_ = frame_bits;
        bit_position_ = 0;
        pending_count_ = 0;
    }

    int frame_bits() const { return frame_bits_; }
    int bit_position() const { return bit_position_; }
    int pending_count() const { return pending_count_; }

    // Feeds `length` bytes and calls on_frame(first_byte, bit_position) for
    // every frame they complete, in stream order. A frame that began in an
    // earlier call is first completed in the pending buffer. Bytes that do
    // not complete a frame are kept for the next call. Returns the number of
    // frames delivered.
    template <class OnFrame>
    int Feed(const uint8_t* input, int length, OnFrame&& on_frame) {
        int frames = 0;
        int read_position = 0;
        int need = 0;
        if (pending_count_ > 0) {
            need = frame_bits_ + bit_position_ - 8 * pending_count_;
            const int take = (need + 7) / 8;
            if (length < take) {
                Keep(input, length);
                return 0;
            }
            Keep(input, take);
            on_frame(pending_.data(), bit_position_);
            ++frames;
            bit_position_ = (bit_position_ + frame_bits_) % 8;
            // A frame that ends inside a byte shares that byte with the next
            // frame, which reads it again from the input.
            read_position = bit_position_ != 0 ? take - 1 : take;
        }
        const int whole_frames = (8 * length - need) / frame_bits_;
        for (int i = 0; i < whole_frames; ++i) {
            on_frame(input + read_position, bit_position_);
            ++frames;
            const int end_bit = bit_position_ + frame_bits_;
            read_position += end_bit / 8;
            bit_position_ = end_bit % 8;
        }
        pending_count_ = 0;
        Keep(input + read_position, length - read_position);
        return frames;
    }

  private:
    // The arithmetic above keeps fewer bits pending than one frame plus the
    // bit position, which the capacity covers; the clamp is a last guard.
    void Keep(const uint8_t* bytes, int count) {
        assert(pending_count_ + count <= kCapacity);
        count = std::clamp(count, 0, kCapacity - pending_count_);
        std::copy(bytes, bytes + count, pending_.data() + pending_count_);
        pending_count_ += count;
    }

    int frame_bits_ = 8;
    int bit_position_ = 0;
    int pending_count_ = 0;
    std::array<uint8_t, kCapacity> pending_{};
};

}  // namespace vp::speech
