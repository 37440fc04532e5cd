/*
 * Emulates the recorder as a SCSI target. execute logs each request, applies injected faults and
 * answers standard commands; READ(10) and WRITE(10) are routed by block address to the directory,
 * stream reads, erasing, uploads and firmware flashing. Erase, endUpload and flashCommit save the
 * RecorderState through an optional StateStore and report a hardware error if saving fails. An
 * upload needs begin, data and end on one folder; flashing needs a header and then data for each
 * index before the commit; the last failure's sense stays for REQUEST SENSE.
 */
#include "recorder_emulator.h"

#include <algorithm>
#include <cstring>

#include "recorder_byte_order.h"

namespace vp::sim {
namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kInquiryLength = 36;
// Above this many entries, the oldest logged request is dropped.
constexpr std::size_t kRequestLogLimit = 4096;

// Request codes of the recorder's reserved block addresses.
constexpr std::uint32_t kDirectory = 0xFF00;
constexpr std::uint32_t kStreamNext = 0xE000;
constexpr std::uint32_t kErase = 0x1000;
constexpr std::uint32_t kUploadBegin = 0xF500;
constexpr std::uint32_t kUploadData = 0xF600;
constexpr std::uint32_t kUploadEnd = 0xF700;
constexpr std::uint32_t kFlashHeader = 0xF900;
// Has the same value as kDirectory: as a read address it means the directory, as a write address
// flash data, because executeRead and executeWrite decode addresses separately.
constexpr std::uint32_t kFlashData = 0xFF00;
constexpr std::uint32_t kFlashCommit = 0xFFFF;
constexpr int kFlashWriterIndex = 128;
constexpr int kMaxFlashImages = 12;
// A header length equal to or above this is refused.
constexpr std::size_t kMaxFlashImageLength = 0x3E00;

// Each is a check condition given as sense key, additional sense code and qualifier.
ScsiResult NotReady() { return ScsiResult::checkCondition(0x02, 0x3A, 0x00); }
ScsiResult HardwareError() { return ScsiResult::checkCondition(0x04, 0x44, 0x00); }
ScsiResult BadAddress() { return ScsiResult::checkCondition(0x05, 0x21, 0x00); }
ScsiResult BadOpcode() { return ScsiResult::checkCondition(0x05, 0x20, 0x00); }
ScsiResult BadField() { return ScsiResult::checkCondition(0x05, 0x24, 0x00); }
ScsiResult BadParameters() { return ScsiResult::checkCondition(0x05, 0x26, 0x00); }
ScsiResult WriteProtected() { return ScsiResult::checkCondition(0x07, 0x27, 0x00); }
ScsiResult Full() { return ScsiResult::checkCondition(0x0D, 0x00, 0x00); }


bool IsFlashIndex(int index) { return (index >= 0 && index < kMaxFlashImages) || index == kFlashWriterIndex; }

// Exclusive-or of the image as big-endian 16-bit words; an odd last word takes
// its low byte from the byte after the image, as the writer computes it.
std::uint16_t FlashChecksum(std::span<const std::uint8_t> data, std::size_t length) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < length; i += 2) {
        // For an odd length the last word borrows the next byte of `data`, or 0 past its end; with
        // length 3, the words are bytes 0–1 and bytes 2–3.
        const std::uint8_t low = i + 1 < data.size() ? data[i + 1] : 0;
        sum ^= static_cast<std::uint16_t>((data[i] << 8) | low);
    }
    return sum;
}

void CopyPadded(std::span<std::uint8_t> to, const std::string& text, std::size_t width) {
    // Longer text is cut at `width` and shorter text is padded with spaces.
    for (std::size_t i = 0; i < width && i < to.size(); ++i) {
        to[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    }
}

}  // namespace

RecorderEmulator::RecorderEmulator(RecorderState state) : state_(std::move(state)) {}

std::unique_ptr<RecorderEmulator> RecorderEmulator::open(const std::filesystem::path& folder,
                                                         std::string& error) {
    StateStore store(folder);
    std::optional<RecorderState> state = store.load(error);
    // `error` is whatever load reported.
    if (!state) {
        return nullptr;
    }
    auto emulator = std::make_unique<RecorderEmulator>(std::move(*state));
    // Keeping the store lets persist and reloadIfEditedElsewhere reach the folder.
    emulator->store_.emplace(std::move(store));
    const auto faultsFile = folder / "faults";
    std::error_code ec;
    if (std::filesystem::exists(faultsFile, ec)) {
        std::string faultError;
        emulator->faults_ = RecorderFaults::fromFile(faultsFile, faultError);
        // A faults-file error is passed out through `error`, yet the emulator is still returned,
        // so callers judge success by the pointer.
        if (!faultError.empty()) {
            error = faultError;
        }
    }
    return emulator;
}

bool RecorderEmulator::create(const std::filesystem::path& folder, const RecorderState& state,
                              std::string& error) {
    StateStore store(folder);
    if (store.exists()) {
        error = "a simulated recorder already exists in " + folder.string();
        return false;
    }
    RecorderState copy = state;
    if (!store.save(copy)) {
        error = "cannot write the simulated recorder to " + folder.string();
        return false;
    }
    return true;
}

// Without a store the emulator lives only in memory, and saving counts as done.
bool RecorderEmulator::persist() { return !store_ || store_->save(state_); }

void RecorderEmulator::reloadIfEditedElsewhere() {
    // Skipped during an upload so the pending file is not added to a different state; a failed
    // load keeps the current state.
    if (!store_ || upload_ || !store_->changedOnDisk()) {
        return;
    }
    std::string error;
    if (auto fresh = store_->load(error)) {
        state_ = std::move(*fresh);
        // The open stream is dropped because file numbers in the reloaded state may differ.
        stream_.reset();
    }
}

std::array<std::uint8_t, kDirectorySize> RecorderEmulator::directoryImage() const {
    auto image = state_.directoryImage();
    // Only the returned copy is spoiled; the stored state keeps its true directory.
    if (faults_.corruptSignature) {
        image[0] = 0xDE;
        image[1] = 0xAD;
    }
    return image;
}

bool RecorderEmulator::takeInjectedFailure(std::uint32_t address) {
    // The address stays in the set, so each read or write of it fails, not only the first.
    return faults_.failAddresses.contains(address);
}

ScsiResult RecorderEmulator::remember(ScsiResult result) {
    // Success leaves the earlier sense in place until REQUEST SENSE clears it.
    if (!result.good) {
        lastSense_ = result.sense;
    }
    return result;
}

ScsiResult RecorderEmulator::execute(const ScsiCommand& command) {
    // Empty command blocks count here but are not logged.
    ++requestCount_;
    if (command.cdb.empty()) {
        return remember(BadOpcode());
    }
    const std::uint8_t opcode = command.cdb[0];
    const bool isBlockCommand = (opcode == 0x28 || opcode == 0x2A) && command.cdb.size() >= 10;
    // Non-block commands are logged with address 0 and 0 blocks.
    RecordedRequest record{opcode, 0, 0, true};
    if (isBlockCommand) {
        record.address = BigEndian32(&command.cdb[2]);
        record.blocks = BigEndian16(&command.cdb[7]);
    }
    auto finish = [&](ScsiResult result) {
        record.good = result.good;
        requests_.push_back(record);
        if (requests_.size() > kRequestLogLimit) {
            requests_.pop_front();
        }
        return remember(result);
    };

    if (faults_.unplugAfter) {
        // A countdown: with unplugAfter at 2, two more requests go through and the third finds the
        // recorder unplugged, which lasts for every later request.
        if (*faults_.unplugAfter == 0) {
            faults_.unplugged = true;
            faults_.unplugAfter.reset();
        } else {
            --*faults_.unplugAfter;
        }
    }
    if (faults_.unplugged) {
        return finish(NotReady());
    }
    // A value of 1 fails this request and 3 fails the third from now; the countdown then ends.
    if (faults_.failRequest && --*faults_.failRequest == 0) {
        faults_.failRequest.reset();
        return finish(HardwareError());
    }

    switch (opcode) {
        case 0x00:  // TEST UNIT READY
            return finish(ScsiResult::ok(0));
        case 0x03: {  // REQUEST SENSE
            // Returns the last failure's sense and clears it, so a second REQUEST SENSE gets
            // zeros.
            const std::size_t n = std::min(command.dataIn.size(), lastSense_.size());
            std::copy_n(lastSense_.begin(), n, command.dataIn.begin());
            lastSense_ = {};
            return finish(ScsiResult::ok(n));
        }
        case 0x12:
            return finish(inquiry(command.cdb.size() > 4 ? command.cdb[4] : 0, command.dataIn));
        case 0x1A: {  // MODE SENSE(6): a header without pages, not write protected
            // The first byte, 3, is the number of header bytes after it; byte 2 is zero, so there
            // is no write protection.
            const std::array<std::uint8_t, 4> header{3, 0, 0, 0};
            const std::size_t n = std::min(command.dataIn.size(), header.size());
            std::copy_n(header.begin(), n, command.dataIn.begin());
            return finish(ScsiResult::ok(n));
        }
        case 0x1B:  // START STOP UNIT
        case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
            return finish(ScsiResult::ok(0));
        case 0x25: {  // READ CAPACITY(10)
            if (command.dataIn.size() < 8) {
                return finish(BadField());
            }
            // Capacity under one block still reports one block; for example, 1 MiB is 2,048
            // blocks, so the last address is 2,047.
            const auto blocks = static_cast<std::uint32_t>(std::max<std::int64_t>(state_.capacity / kBlock, 1));
            const std::uint32_t last = blocks - 1;
            std::array<std::uint8_t, 8> reply{0, 0, 0, 0, 0, 0, 2, 0};  // 512-byte blocks
            PutBigEndian(reply.data(), last, 4);
            std::copy(reply.begin(), reply.end(), command.dataIn.begin());
            return finish(ScsiResult::ok(8));
        }
        case 0x28:
        case 0x2A: {
            if (!isBlockCommand) {
                return finish(BadField());
            }
            // Only the first blocks × 512 bytes of the buffer are passed on; a longer buffer is
            // allowed.
            const std::size_t bytes = std::size_t{record.blocks} * kBlock;
            // Injected failures are checked before buffer sizes, so they fire even for malformed
            // transfers.
            if (takeInjectedFailure(record.address)) {
                return finish(HardwareError());
            }
            if (opcode == 0x28) {
                if (command.dataIn.size() < bytes) {
                    return finish(BadField());
                }
                return finish(executeRead(record.address, record.blocks, command.dataIn.first(bytes)));
            }
            if (command.dataOut.size() < bytes) {
                return finish(BadField());
            }
            return finish(executeWrite(record.address, record.blocks, command.dataOut.first(bytes)));
        }
        default:
            return finish(BadOpcode());
    }
}

ScsiResult RecorderEmulator::inquiry(std::uint8_t allocationLength, std::span<std::uint8_t> data) const {
    std::array<std::uint8_t, kInquiryLength> reply{};
    reply[0] = 0x00;  // direct-access block device
    reply[1] = identity_.removable ? 0x80 : 0x00;
    reply[2] = 0x02;
    reply[3] = identity_.responseFormat;
    reply[4] = kInquiryLength - 5;
    CopyPadded(std::span(reply).subspan(8), identity_.vendor, 8);
    CopyPadded(std::span(reply).subspan(16), identity_.product, 16);
    CopyPadded(std::span(reply).subspan(32), identity_.revision, 4);
    const std::size_t n = std::min({std::size_t{allocationLength}, data.size(), reply.size()});
    std::copy_n(reply.begin(), n, data.begin());
    return ScsiResult::ok(n);
}

ScsiResult RecorderEmulator::executeRead(std::uint32_t address, std::uint16_t blocks,
                                         std::span<std::uint8_t> data) {
    // Zeroed first, so anything past the directory or the end of a stream reads as zeros.
    std::fill(data.begin(), data.end(), 0);
    if (address == kDirectory) {
        reloadIfEditedElsewhere();
        const auto image = directoryImage();
        // The directory ignores the block count and fills as much of the buffer as it can.
        std::copy_n(image.begin(), std::min(data.size(), image.size()), data.begin());
        return ScsiResult::ok(data.size());
    }
    // The address is read as 0xKFNN, with the kind in the top nibble, the folder next and the file
    // number in the low byte; 0xE203 means continuing file 3 of folder 2.
    const int folder = static_cast<int>((address >> 8) & 0x0F);
    const int number = static_cast<int>(address & 0xFF);
    const std::uint32_t kind = address & 0xF000;
    if (address > 0xFFFF || folder < 1 || folder > kFolderCount || blocks == 0) {
        return BadAddress();
    }
    if (kind == 0x0000) {
        return readStream(folder, number, false, data);
    }
    if (kind == kStreamNext) {
        return readStream(folder, number, true, data);
    }
    if (kind == kErase) {
        return erase(folder, number, data);
    }
    return BadAddress();
}

ScsiResult RecorderEmulator::readStream(int folder, int number, bool continuation,
                                        std::span<std::uint8_t> data) {
    auto& files = state_.folder(folder);
    // File numbers start at 1.
    if (number < 1 || number > static_cast<int>(files.size())) {
        return BadAddress();
    }
    if (continuation) {
        if (!stream_ || stream_->folder != folder || stream_->number != number) {
            return BadAddress();  // a continuation belongs to the stream begun last
        }
    } else {
        // A plain read always restarts the stream at offset 0.
        stream_ = OpenStream{folder, number, 0};
    }
    const auto& stream = files[static_cast<std::size_t>(number - 1)].stream;
    if (stream_->offset < stream.size()) {
        const std::size_t n = std::min(data.size(), stream.size() - stream_->offset);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(stream_->offset), n, data.begin());
    }
    // The offset moves on by the whole buffer even past the end, so later continuations return
    // zeros.
    stream_->offset += data.size();
    return ScsiResult::ok(data.size());
}

ScsiResult RecorderEmulator::erase(int folder, int number, std::span<std::uint8_t> data) {
    auto& files = state_.folder(folder);
    // Any erase ends the open stream, since numbering may change.
    stream_.reset();
    if (number == 0) {
        files.clear();  // the owner agreed to lose locked files too when a folder goes
    } else {
        if (number > static_cast<int>(files.size())) {
            return BadAddress();
        }
        // Locked files are protected everywhere except in the Other folder.
        if (files[static_cast<std::size_t>(number - 1)].locked && folder != kOtherFolder) {
            return WriteProtected();
        }
        files.erase(files.begin() + (number - 1));  // later files move up by one
    }
    // If saving fails, the erase stays in memory even though a hardware error is returned.
    if (!persist()) {
        return HardwareError();
    }
    return ScsiResult::ok(data.size());
}

ScsiResult RecorderEmulator::executeWrite(std::uint32_t address, std::uint16_t blocks,
                                          std::span<const std::uint8_t> data) {
    // Tested before masking, since 0xFFFF masked to 0xFF00 would otherwise be flash data for index
    // 255.
    if (address == kFlashCommit) {
        return flashCommit();
    }
    // For uploads the low byte is the folder; for flashing it is the image index.
    const int low = static_cast<int>(address & 0xFF);
    switch (address & 0xFF00) {
        case kUploadBegin:
            return blocks == 1 ? beginUpload(low, data) : BadField();
        case kUploadData:
            return uploadData(low, data);
        case kUploadEnd:
            return endUpload(low);
        case kFlashHeader:
            return blocks == 1 ? flashHeader(low, data) : BadField();
        case kFlashData:
            return flashData(low, data);
        default:
            return BadAddress();
    }
}

ScsiResult RecorderEmulator::beginUpload(int folder, std::span<const std::uint8_t> block) {
    // Any earlier pending upload and open stream are discarded, even when this request then fails.
    upload_.reset();
    stream_.reset();
    if (folder < 1 || folder > kFolderCount || (folder == kOtherFolder && !state_.otherPresent)) {
        return BadAddress();
    }
    if (block.size() < kBlock || block[0] != 0xC1 || block[1] != 0xB7) {
        return BadParameters();
    }
    const std::uint32_t streamLength = BigEndian32(&block[2]);
    // A stream in Other must hold at least its 512-byte information block.
    if (streamLength > kMaxStoredLength || (folder == kOtherFolder && streamLength < kBlock)) {
        return BadParameters();
    }
    if (state_.folder(folder).size() >= kMaxFilesPerFolder || state_.totalFiles() >= kMaxFilesInAll) {
        return Full();
    }
    if (static_cast<std::int64_t>(streamLength) > state_.freeSpace()) {
        return Full();
    }
    // Byte 6 is the mode; outside Other the begin block is not part of the stream.
    PendingUpload upload{folder, block[6], streamLength, {}};
    upload.stream.reserve(streamLength);
    if (folder == kOtherFolder) {
        upload.stream.assign(block.begin(), block.begin() + kBlock);  // the block opens the stream
    }
    upload_ = std::move(upload);
    return ScsiResult::ok(0);
}

ScsiResult RecorderEmulator::uploadData(int folder, std::span<const std::uint8_t> data) {
    if (!upload_ || upload_->folder != folder) {
        return BadAddress();
    }
    // Room is the number of bytes still expected; with streamLength 1000 and 512 held, a 512-byte
    // write keeps 488 and drops the rest while still reporting 512.
    const std::size_t room = upload_->streamLength - std::min<std::size_t>(upload_->streamLength, upload_->stream.size());
    const std::size_t n = std::min(room, data.size());
    upload_->stream.insert(upload_->stream.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    return ScsiResult::ok(data.size());
}

ScsiResult RecorderEmulator::endUpload(int folder) {
    if (!upload_ || upload_->folder != folder) {
        return BadAddress();
    }
    // The stream is stored as received, even when it is shorter than the announced length.
    StoredFile file;
    file.mode = upload_->mode;
    file.stream = std::move(upload_->stream);
    state_.folder(folder).push_back(std::move(file));
    upload_.reset();
    if (!persist()) {
        // The file is taken back out if saving fails; the pending upload is already gone, so it
        // must be sent again.
        state_.folder(folder).pop_back();
        return HardwareError();
    }
    return ScsiResult::ok(0);
}

ScsiResult RecorderEmulator::flashHeader(int index, std::span<const std::uint8_t> block) {
    if (!IsFlashIndex(index)) {
        return BadAddress();
    }
    if (block[0] != 0xC1 || block[1] != 0xB7) {
        return BadParameters();
    }
    const PendingFlashHeader header{BigEndian16(&block[2]), BigEndian16(&block[4]), BigEndian32(&block[6])};
    if (header.length >= kMaxFlashImageLength) {
        return BadParameters();
    }
    // A later header for the same index replaces the earlier one.
    flashHeaders_[index] = header;
    return ScsiResult::ok(0);
}

ScsiResult RecorderEmulator::flashData(int index, std::span<const std::uint8_t> data) {
    const auto header = flashHeaders_.find(index);
    if (!IsFlashIndex(index) || header == flashHeaders_.end()) {
        return BadAddress();
    }
    const std::size_t length = header->second.length;
    // Data must be exactly the header length rounded up to whole blocks; for example, length 1000
    // needs 1,024 bytes.
    const std::size_t expectedBlocks = (length + kBlock - 1) / kBlock;
    if (data.size() != expectedBlocks * kBlock || FlashChecksum(data, length) != header->second.checksum) {
        return BadParameters();
    }
    FlashImage image{header->second.targetAddress, header->second.checksum,
                     std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length))};
    flashImages_[index] = std::move(image);
    // The header is used up, so sending the data again needs a new header.
    flashHeaders_.erase(header);
    return ScsiResult::ok(data.size());
}

ScsiResult RecorderEmulator::flashCommit() {
    // The flash end rewrites the recorder: every folder comes back empty.
    for (auto& files : state_.folders) {
        files.clear();
    }
    upload_.reset();
    stream_.reset();
    flashHeaders_.clear();
    ++formatCount_;
    if (!persist()) {
        return HardwareError();
    }
    return ScsiResult::ok(0);
}

}  // namespace vp::sim
