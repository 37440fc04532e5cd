/*
 * Uploads local files to the recorder. UploadSelection walks the chosen paths, passes over
 * folders, asks before replacing an Other file of the same name, and calls UploadOneFile for each
 * path. UploadOneFile opens the file, gets its status, runs CheckFile and then SendFile. SendFile
 * sends the information block to the begin address, sends the data through SendData and FillChunk,
 * and sends the end request whenever the begin request was attempted. After each file is attempted
 * the directory is read again, which also makes the cached Other names stale.
 */
#include "upload.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dar_commands.h"
#include "local_file_status.h"
#include "message_text.h"
#include "other_names.h"
#include "platform/texts.h"
#include "recorder_erase.h"
#include "recording_format.h"

namespace vp::transfer {
namespace {

using device::DAR_BLOCK_SIZE;
using device::kFolderOther;

// Caption of the message shown when a file meant for a voice folder yields no device mode from its
// header.
constexpr const char* kNonVoiceCaption = "Voice Parlex!";

// The local file, open for reading while one upload runs.
class LocalFile {
  public:
    // With O_NONBLOCK the open returns at once even for a FIFO; isRegular then refuses anything
    // but an ordinary file, and also a failed open (fd_ < 0).
    explicit LocalFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~LocalFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    int fd() const { return fd_; }
    // Only ordinary files are sent: a pipe or a device would never end.
    bool isRegular() const {
        struct stat status {};
        return fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    }
    // Needed only for Other, whose whole file is streamed from byte 0 after CheckFile has read the
    // header.
    bool rewind() const { return ::lseek(fd_, 0, SEEK_SET) == 0; }

    // Fills `bytes` as far as the file goes; returns the count read.
    std::size_t read(std::span<std::uint8_t> bytes) const {
        std::size_t total = 0;
        while (total < bytes.size()) {
            const ssize_t n = ::read(fd_, bytes.data() + total, bytes.size() - total);
            // An interrupted read is retried; end of file (0) or any other error stops the loop,
            // so a short count means the file ended or could not be read.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            total += static_cast<std::size_t>(n);
        }
        return total;
    }

  private:
    int fd_;
};

// What CheckFile decides for SendFile: streamLength goes into the information block and also fixes
// how much data follows it.
struct StreamPlan {
    std::uint32_t streamLength = 0;  // the length announced in the information block
    std::uint8_t mode = 1;           // the device mode announced
};

// The checks of one file, in their fixed order; nothing when one fails (the
// user has been told).
std::optional<StreamPlan> CheckFile(const device::RecorderSession& session, Prompter& prompter,
                                    const LocalFile& file, std::uint32_t length, int folder) {
    const device::FolderTable& table = session.table;
    // The checks run in this order and only the first failure is reported: size limit, free space,
    // total file count, count in the folder, then, for voice folders, the header mode.
    if (length >= kUploadSizeLimit) {
        prompter.tell("", "File exceed size limit.");
        return std::nullopt;
    }
    // Free space must exceed the length plus kUploadSpareSpace, widened to 64 bits; e.g. 5000
    // bytes free and a 3976-byte file is refused, since 5000 <= 3976 + 1024.
    if (std::int64_t{table.freeSpace} <= std::int64_t{length} + kUploadSpareSpace) {
        prompter.tell("", Text(TEXT_NO_ENOUGH_SPACE));
        return std::nullopt;
    }
    if (table.totalFiles >= static_cast<unsigned>(kMaxFilesOnRecorder)) {
        prompter.tell("", Text(TEXT_TOTAL_LIMIT_255));
        return std::nullopt;
    }
    if (table.count(folder) >= device::kMaxFileNumber) {
        prompter.tell("", Text(TEXT_FOLDER_LIMIT_100));
        return std::nullopt;
    }
    // The header is read for every folder, which leaves the file position just after it; a voice
    // file's data is therefore streamed from there.
    std::array<std::uint8_t, kRecordingHeaderSize> header{};
    const std::size_t headerBytes = file.read(header);
    if (folder == kFolderOther) {
        if (!file.rewind()) {
            return std::nullopt;
        }
        // An Other file is sent whole from byte 0, and its stream length counts one extra DAR
        // block for the information block that SendFile sends first.
        return StreamPlan{length + DAR_BLOCK_SIZE, 1};
    }
    // For a short file headerBytes is below kRecordingHeaderSize, and the mode is judged only from
    // the bytes actually read.
    const std::optional<int> fileMode = RecordingHeaderMode(std::span(header).first(headerBytes));
    const std::optional<int> deviceMode =
        fileMode ? DeviceModeForFileMode(*fileMode) : std::nullopt;
    if (!deviceMode) {
        prompter.tell(kNonVoiceCaption, Text(TEXT_NON_VOICE_FILE));
        return std::nullopt;
    }
    return StreamPlan{length - static_cast<std::uint32_t>(kRecordingHeaderSize),
                      static_cast<std::uint8_t>(*deviceMode)};
}

// Reads the next `bytes` of the file into the start of the data area and
// clears the rest of the last block; false (with a message) when the file
// ends early.
bool FillChunk(const LocalFile& file, device::WriteParameterBlock& block, std::size_t bytes,
               int blocks, Prompter& prompter, const std::string& name) {
    // The file is read into the start of the block's data area, and the tail up to `blocks` whole
    // DAR blocks is zeroed, so a last chunk ending inside a block goes out padded.
    const std::span<std::uint8_t> data = block.data();
    const std::size_t got = file.read(data.first(bytes));
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(got),
              data.begin() + static_cast<std::ptrdiff_t>(blocks) * DAR_BLOCK_SIZE, 0);
    // On a short read nothing is sent: the caller returns false before block.send.
    if (got < bytes) {
        prompter.tell("", "Can not read file " + Quoted(name) + ".");
        return false;
    }
    return true;
}

// The data requests: full 16 KB chunks, then the remaining blocks.
bool SendData(const LocalFile& file, device::WriteParameterBlock& block, std::uint32_t dataLength,
              int folder, CopyProgress& progress, Prompter& prompter, const std::string& name) {
    // PlanStreamWrite splits dataLength into fullChunks of kWriteChunkBytes, followed by
    // remainderBlocks that hold finalBytes.
    const device::StreamChunks plan = device::PlanStreamWrite(dataLength);
    // The data address, like the begin and end addresses, is its base plus the folder number.
    const std::uint32_t address = device::DAR_ADDR_UPLOAD_DATA + static_cast<std::uint32_t>(folder);
    // The range has one step more than the full chunks, for the remainder, even when the remainder
    // is empty.
    progress.setRange(static_cast<int>(plan.fullChunks + 1));
    for (std::uint32_t k = 1; k <= plan.fullChunks; ++k) {
        PublishChunk(progress, static_cast<int>(k));
        if (!FillChunk(file, block, device::kWriteChunkBytes, device::kWriteChunkBlocks, prompter,
                       name)) {
            return false;
        }
        if (!block.send(address, device::kWriteChunkBlocks)) {
            prompter.tell("", "Transfer Error 2.");
            return false;
        }
    }
    if (plan.remainderBlocks == 0) {
        return true;
    }
    PublishChunk(progress, static_cast<int>(plan.fullChunks + 1));
    const int blocks = static_cast<int>(plan.remainderBlocks);
    if (!FillChunk(file, block, plan.finalBytes, blocks, prompter, name)) {
        return false;
    }
    if (!block.send(address, blocks)) {
        prompter.tell("", "Transfer Error 3.");
        return false;
    }
    return true;
}

UploadResult SendFile(const LocalFile& file, const device::FileStatus& status,
                      const StreamPlan& plan, int folder, CopyProgress& progress,
                      Prompter& prompter) {
    progress.setPosition(0);
    progress.show();
    progress.setFileLine(status.name);

    // The block is cleared before the information block is copied into its start; SendData then
    // reuses the same block for every data chunk.
    const auto block = std::make_unique<device::WriteParameterBlock>();
    block->clear();
    const auto info = device::BuildFileInfoBlock(plan.streamLength, plan.mode, status);
    std::copy(info.begin(), info.end(), block->data().begin());

    const auto f = static_cast<std::uint32_t>(folder);
    bool failed = false;
    if (!block->send(device::DAR_ADDR_UPLOAD_BEGIN + f, 1)) {
        prompter.tell("", "Transfer Error 1.");
        failed = true;
    } else {
        // The information block already was the first block of an Other file's stream.
        const std::uint32_t dataLength =
            plan.streamLength - (folder == kFolderOther ? DAR_BLOCK_SIZE : 0);
        // For an Other file of 3000 bytes the stream length is 3000 + DAR_BLOCK_SIZE, so
        // dataLength is 3000 again; for a voice file dataLength equals the stream length.
        failed = !SendData(file, *block, dataLength, folder, progress, prompter, status.name);
    }
    // The closing request goes out even after a failure, so the recorder ends the upload.
    if (!block->send(device::DAR_ADDR_UPLOAD_END + f, 1)) {
        prompter.tell("", "Transfer Error 4.");
        failed = true;
    }
    // A failure in the begin, data or end request gives TransferFailed, and so does a short read
    // in FillChunk.
    return failed ? UploadResult::TransferFailed : UploadResult::Uploaded;
}

}  // namespace

UploadResult UploadOneFile(device::RecorderSession& session, Prompter& prompter,
                           CopyProgress& progress, const std::filesystem::path& path, int folder) {
    // The bare file name is used in messages and for the status; the full path is used only to
    // open the file.
    const std::string name = path.filename().string();
    const LocalFile file(path);
    if (!file.isRegular()) {
        prompter.tell("", "Can not open file " + Quoted(name) + ".");
        return UploadResult::Refused;
    }
    // status->size is the length that CheckFile tests and plans the stream with.
    const std::optional<device::FileStatus> status = LocalFileStatus(file.fd(), name);
    if (!status) {
        prompter.tell("", "Can not get infomation of file " + Quoted(name) + ".");
        return UploadResult::Refused;
    }
    const std::optional<StreamPlan> plan = CheckFile(session, prompter, file, status->size, folder);
    if (!plan) {
        return UploadResult::Refused;
    }
    return SendFile(file, *status, *plan, folder, progress, prompter);
}

std::vector<UploadItemOutcome> UploadSelection(device::RecorderSession& session, Prompter& prompter,
                                               CopyProgress& progress, int folder,
                                               const std::vector<std::filesystem::path>& items) {
    // Every item starts as NotReached, so the items after any break keep that outcome.
    std::vector<UploadItemOutcome> outcomes(items.size(), UploadItemOutcome::NotReached);
    // Tested once for the whole selection; when it fails, nothing is tried and every outcome stays
    // NotReached.
    if (session.table.freeSpace <= 0) {
        prompter.tell("", Text(TEXT_NO_ENOUGH_SPACE));
        return outcomes;
    }
    // Any folder outside kFolderA..kFolderOther, such as the value given when no folder is open,
    // is refused before any file is touched.
    if (folder < device::kFolderA || folder > kFolderOther) {
        prompter.tell("", Text(TEXT_SELECT_DESTINATION_FIRST));
        return outcomes;
    }
    progress.setCancelEnabled(items.size() >= 2);
    progress.show();

    // Other names are read from the recorder and forgotten by every directory
    // read; they are read again before each name comparison that needs them,
    // so a second file of the same name in one selection is noticed too.
    bool namesCurrent = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::error_code ec;
        // When is_directory reports an error it returns false, so a path that cannot be examined
        // goes on to UploadOneFile, which refuses it unless it opens as an ordinary file.
        if (std::filesystem::is_directory(items[i], ec)) {
            outcomes[i] = UploadItemOutcome::Directory;
            continue;
        }
        if (folder == kFolderOther) {
            if (!namesCurrent) {
                ReadOtherNames(session);
                namesCurrent = true;
            }
            const std::string name = items[i].filename().string();
            // FindOtherEntry gives 0 for no match; a non-zero value is the entry that EraseOneFile
            // removes if the user answers Yes.
            if (const int existing = FindOtherEntry(session.table, name); existing != 0) {
                const PromptAnswer answer = prompter.ask(
                    Text(TEXT_CONFIRM),
                    Text(TEXT_RUD_CONTAINS_FILE) + Quoted(name) + Text(TEXT_RUD_REPLACE_QUESTION),
                    PromptButtons::YesNoCancel, PromptIcon::Question);
                // No marks the item Declined and goes on to the next one; Cancel marks it too and
                // ends the selection.
                if (answer != PromptAnswer::Yes) {
                    outcomes[i] = UploadItemOutcome::Declined;
                    if (answer == PromptAnswer::Cancel) {
                        break;
                    }
                    continue;
                }
                // The old entry is erased before the upload, and the directory is read again so
                // that the checks in CheckFile see the freed space and count.
                EraseOneFile(session, kFolderOther, existing);
                session.readDirectory();
                namesCurrent = false;
            }
        }
        const UploadResult result = UploadOneFile(session, prompter, progress, items[i], folder);
        // A refused file stops the whole selection; a transfer failure does not.
        if (result == UploadResult::Refused) {
            outcomes[i] = UploadItemOutcome::Refused;
            break;
        }
        outcomes[i] = result == UploadResult::Uploaded ? UploadItemOutcome::Uploaded
                                                       : UploadItemOutcome::TransferFailed;
        session.readDirectory();
        namesCurrent = false;
        // Cancel is looked at only here, after a file is finished and the directory is read again,
        // never in the middle of a file.
        if (progress.cancelled()) {
            break;
        }
    }
    return outcomes;
}

}  // namespace vp::transfer
