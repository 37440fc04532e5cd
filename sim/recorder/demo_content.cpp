/*
 * Fills a simulated recorder with fixed demonstration content. It adds coded-frame recordings
 * generated from a seeded linear congruential generator, so each new recorder gets identical
 * bytes, plus a recording in folder 4 and, when the Other folder is present, a text file wrapped
 * by MakeOtherFile in a 512-byte information block. Every call appends, so running AddDemoContent
 * twice duplicates each file.
 */
#include "demo_content.h"

#include <algorithm>

#include "recorder_byte_order.h"

namespace vp::sim {
namespace {

// Reproducible frame bytes (a linear congruential generator), so that every
// new demo recorder holds the same content.
std::vector<std::uint8_t> FrameBytes(std::size_t length, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t x = seed;
    for (auto& byte : bytes) {
        x = x * 1664525u + 1013904223u;
        // The top byte is kept because the low bits of this kind of generator repeat in short
        // cycles.
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

StoredFile Recording(std::uint8_t mode, std::size_t length, std::uint32_t seed, bool locked = false) {
    StoredFile file;
    file.mode = mode;
    file.locked = locked;
    file.stream = FrameBytes(length, seed);
    return file;
}

constexpr const char* kWelcomeText =
    "Welcome to the simulated RUD recorder.\n"
    "\n"
    "This recorder lives in a folder on your computer. Everything you copy,\n"
    "erase or format here happens to that folder, so you can try every\n"
    "command without a recorder plugged in.\n";

}  // namespace

StoredFile MakeOtherFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                         std::uint32_t modifiedTime) {
    std::vector<std::uint8_t> block(512, 0);
    // The stream length counts the 512-byte block as well, so a 10-byte file gives 522.
    const auto streamLength = static_cast<std::uint32_t>(bytes.size() + 512);
    // These are the two signature bytes that the emulator's beginUpload checks.
    block[0] = 0xC1;
    block[1] = 0xB7;
    PutBigEndian(&block[2], streamLength, 4);
    block[6] = 1;
    PutLittleEndian32(&block[16], modifiedTime);
    PutLittleEndian32(&block[20], modifiedTime);
    PutLittleEndian32(&block[24], modifiedTime);
    PutLittleEndian32(&block[28], static_cast<std::uint32_t>(bytes.size()));
    block[32] = 0x20;  // archive
    // The name is capped at 259 bytes and ends by byte 293, inside the block; the rest stays zero,
    // so a shorter name ends in a zero byte.
    const std::size_t nameLength = std::min<std::size_t>(name.size(), 259);
    std::copy_n(name.begin(), nameLength, block.begin() + 34);

    StoredFile file;
    file.mode = 1;
    file.stream.resize(block.size() + bytes.size());
    std::copy(block.begin(), block.end(), file.stream.begin());
    std::copy(bytes.begin(), bytes.end(), file.stream.begin() + static_cast<std::ptrdiff_t>(block.size()));
    return file;
}

void AddCodedFrameRecordings(RecorderState& state) {
    // Lengths are whole seconds at each mode's rate (600, 1,200, 2,400 bytes a second).
    state.folder(1).push_back(Recording(2, 12 * 1200, 1));
    state.folder(1).push_back(Recording(3, 8 * 2400, 2));
    state.folder(1).push_back(Recording(1, 20 * 600, 3, /*locked=*/true));
    state.folder(2).push_back(Recording(2, 30 * 1200, 4));
    state.folder(2).push_back(Recording(1, 45 * 600, 5));
}

void AddDemoContent(RecorderState& state) {
    AddCodedFrameRecordings(state);
    AddDemoExtras(state);
}

void AddDemoExtras(RecorderState& state) {
    state.folder(4).push_back(Recording(4, 5 * 4800, 6));
    // The text file is added only when the Other folder exists, just as the emulator refuses
    // uploads to Other when it is absent.
    if (state.otherPresent) {
        const std::string text = kWelcomeText;
        state.folder(5).push_back(
            MakeOtherFile("Welcome.txt", std::vector<std::uint8_t>(text.begin(), text.end()), 1767225600));
    }
}

}  // namespace vp::sim
