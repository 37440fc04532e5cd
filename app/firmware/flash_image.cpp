/*
 * Builds and sends one flash image to the recorder. ReadFlashImage fills a zero-filled buffer and
 * its length. FlashChecksum and FlashHeaderBlock derive the 512-byte header from that buffer.
 * SendFlashImage sends the header, then the data blocks counted by FlashDataBlocks, through one
 * WriteParameterBlock, and SendFlashCommit sends a block of zeros.
 */
#include "flash_image.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "big_endian.h"
#include "dar_commands.h"

namespace vp::firmware {

std::uint16_t FlashChecksum(const FlashImageBuffer& image) {
    std::uint16_t sum = 0;
    // A word is taken at each even offset below length, so an odd length reads one byte past the
    // image, which the zero fill makes 0: bytes 12 34 56 give 0x1234 ^ 0x5600 = 0x4434.
    for (std::size_t i = 0; i < image.length; i += 2) {
        sum ^= static_cast<std::uint16_t>((image.bytes[i] << 8) | image.bytes[i + 1]);
    }
    return sum;
}

std::array<std::uint8_t, 512> FlashHeaderBlock(const FlashImageBuffer& image,
                                               std::uint32_t targetAddress) {
    // The first kFlashHeaderFields bytes are the header's; the image's own follow.
    std::array<std::uint8_t, 512> block{};
    // Copying first and then overwriting bytes 0..9 leaves the image's bytes 10..511 in place; a
    // short image contributes zeros from its buffer.
    std::copy_n(image.bytes.begin(), block.size(), block.begin());
    block[0] = device::DAR_BLOCK_MAGIC[0];
    block[1] = device::DAR_BLOCK_MAGIC[1];
    device::PutBigEndian16(&block[2], FlashChecksum(image));
    device::PutBigEndian16(&block[4], static_cast<std::uint16_t>(image.length));
    device::PutBigEndian32(&block[6], targetAddress);
    return block;
}

int FlashDataBlocks(std::size_t length) {
    // Rounds up: a length of 1000 gives (1000 + 511) / 512 = 2 blocks, and a length of 0 gives 0.
    return static_cast<int>((length + device::DAR_BLOCK_SIZE - 1) / device::DAR_BLOCK_SIZE);
}

FlashImageRead ReadFlashImage(const std::filesystem::path& path, FlashImageBuffer& image) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return FlashImageRead::CannotOpen;
    }
    // The stream was opened at its end, so this position is the file's size.
    const std::streamoff length = in.tellg();
    if (length < 0) {
        return FlashImageRead::CannotOpen;
    }
    if (static_cast<std::uintmax_t>(length) >= kFlashImageLimit) {
        return FlashImageRead::TooLarge;
    }
    // A too-large file has already returned, leaving the buffer as it was; only a size that fits
    // reaches this fill.
    image.bytes.fill(0);
    image.length = static_cast<std::size_t>(length);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(image.bytes.data()), length);
    if (in.gcount() != length) {
        return FlashImageRead::CannotOpen;
    }
    return FlashImageRead::Ok;
}

bool SendFlashImage(int index, const FlashImageBuffer& image, std::uint32_t targetAddress) {
    const auto block = std::make_unique<device::WriteParameterBlock>();
    block->clear();
    const auto header = FlashHeaderBlock(image, targetAddress);
    std::copy(header.begin(), header.end(), block->data().begin());
    const auto i = static_cast<std::uint32_t>(index);
    // The data blocks go only after the header block was accepted.
    if (!block->send(device::DAR_ADDR_FLASH_HEADER + i, 1)) {
        return false;
    }
    std::copy_n(image.bytes.begin(), block->data().size(), block->data().begin());
    return block->send(device::DAR_ADDR_FLASH_DATA + i, FlashDataBlocks(image.length));
}

bool SendFlashCommit() {
    const auto block = std::make_unique<device::WriteParameterBlock>();
    block->clear();
    return block->send(device::DAR_ADDR_FLASH_COMMIT, 1);
}

}  // namespace vp::firmware
