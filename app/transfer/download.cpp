/*
 * Carries out RecorderDownload's two steps, open and read, plus a helper that chains them for
 * playback. open(), reached from prepare or prepareForPlayback, picks the local name, asks before
 * replacing an existing file, creates the StagedFile and, for a voice folder recording, writes its
 * header. It also stores the folder, number and playback flag that read() depends on. read() then
 * pulls the stream in chunks into the session's last buffer, writes each chunk, and commits.
 * Failures go through stop(), which discards or keeps the part copied. PrepareRecorderPlayback
 * runs both steps and then checks the header.
 */
#include "download.h"

#include <algorithm>
#include <fstream>

#include "dar_commands.h"
#include "message_text.h"
#include "platform/texts.h"
#include "recording_format.h"
#include "safe_local_name.h"
#include "temporary_playback.h"

namespace vp::transfer {
namespace {

using device::DAR_BLOCK_SIZE;
using device::kFolderOther;

// The range from Folder A to Other.
bool IsRecorderFolder(int folder) {
    return folder >= device::kFolderA && folder <= kFolderOther;
}
// Only these folders get a recording header and can be played.
bool IsVoiceFolder(int folder) {
    return folder >= device::kFolderA && folder <= device::kFolderD;
}

}  // namespace

PrepareOutcome RecorderDownload::prepare(int folder, int number,
                                         const std::filesystem::path& localFolder, bool several) {
    return open(folder, number, localFolder, false, several);
}

PrepareOutcome RecorderDownload::prepareForPlayback(int folder, int number) {
    return open(folder, number, TemporaryPlaybackPath().parent_path(), true, false);
}

// Called only from open after the entry was checked, so entry is not null; a voice folder name
// comes from folder, number and mode, and an Other name goes through SafeLocalName with a numbered
// fallback.
std::string RecorderDownload::localName(int folder, int number) {
    device::FolderEntry* entry = session_.table.entry(folder, number);
    if (folder != kFolderOther) {
        return LocalRecordingName(folder, number, entry->mode);
    }
    if (entry->name.empty()) {
        session_.readOtherInformation(
            number);  // not listed yet: its name is in its information block
    }
    return SafeLocalName(entry->name, OtherFallbackName(number));
}

// Yes returns true; Cancel (offered only when several) sets Cancelled, and any other answer sets
// Declined.
bool RecorderDownload::askToReplace(const std::string& name, bool several,
                                    PrepareOutcome& outcome) {
    const std::string text =
        Text(TEXT_FOLDER_CONTAINS_FILE) + Quoted(name) + Text(TEXT_REPLACE_FILE_QUESTION);
    const PromptAnswer answer = prompter_.ask(
        Text(TEXT_CONFIRM), text, several ? PromptButtons::YesNoCancel : PromptButtons::YesNo,
        PromptIcon::Question);
    if (answer == PromptAnswer::Yes) {
        return true;
    }
    outcome = answer == PromptAnswer::Cancel ? PrepareOutcome::Cancelled : PrepareOutcome::Declined;
    return false;
}

PrepareOutcome RecorderDownload::open(int folder, int number,
                                      const std::filesystem::path& localFolder, bool toPlayback,
                                      bool several) {
    const device::FolderEntry* entry = session_.table.entry(folder, number);
    if (!IsRecorderFolder(folder) || entry == nullptr || entry->length <= 0) {
        return PrepareOutcome::Skipped;
    }
    file_.discard();  // a file prepared but never read is not kept
    name_ = localName(folder, number);
    // Cleared so that lastPartialName speaks only of this copy.
    partialName_.clear();

    std::string fileName = name_;
    if (toPlayback) {
        // A playback copy always uses the fixed temporary file name, while name_ still names it on
        // the progress line and in messages.
        fileName = TemporaryPlaybackPath().filename().string();
        if (!PrepareTemporaryPlaybackFolder()) {
            return PrepareOutcome::CannotCreate;
        }
    } else {
        std::error_code ec;
        // symlink_status checks a link itself, so a dangling link still prompts; if the status
        // cannot be read, exists() is false and no question is asked.
        const auto existing = std::filesystem::symlink_status(localFolder / fileName, ec);
        PrepareOutcome refusal = PrepareOutcome::Declined;
        if (std::filesystem::exists(existing) && !askToReplace(name_, several, refusal)) {
            return refusal;
        }
    }
    if (!file_.create(localFolder, fileName)) {
        return PrepareOutcome::CannotCreate;
    }
    // Stored only after create succeeds; after a failed prepare, read() finds no open file and
    // returns Empty.
    folder_ = folder;
    number_ = number;
    toPlayback_ = toPlayback;
    lastPath_ = file_.finalPath();
    progress_.setPosition(0);
    progress_.show();
    progress_.setFileLine(name_);

    // An Other file, or a mode with no file mode, is written as the raw stream without a header.
    const std::optional<int> fileMode = FileModeForDeviceMode(entry->mode);
    if (IsVoiceFolder(folder) && fileMode && !file_.write(MakeRecordingHeader(*fileMode))) {
        file_.discard();
        return PrepareOutcome::CannotCreate;
    }
    return PrepareOutcome::Opened;
}

// Cancelled shows no message; Failed shows, for example, the reason followed by the quoted name,
// plus where the part copied was kept when keepAsPartial gave a name.
ReadOutcome RecorderDownload::stop(ReadOutcome outcome, const std::string& reason) {
    if (toPlayback_) {
        file_.discard();
    } else {
        partialName_ = file_.keepAsPartial();
    }
    if (outcome == ReadOutcome::Failed) {
        std::string text = reason + " " + Quoted(name_) + ".";
        if (!partialName_.empty()) {
            text += "\nThe part copied is kept as " + Quoted(partialName_) + ".";
        }
        prompter_.tell("", text, PromptIcon::Exclamation);
    }
    return outcome;
}

ReadOutcome RecorderDownload::read() {
    const device::FolderEntry* entry = session_.table.entry(folder_, number_);
    if (!file_.isOpen()) {
        return ReadOutcome::Empty;
    }
    // The entry is looked up again here; if it is gone or empty, the prepared file is dropped.
    if (entry == nullptr || entry->length <= 0) {
        file_.discard();
        return ReadOutcome::Empty;
    }
    const auto length = static_cast<std::uint32_t>(entry->length);
    const device::StreamChunks plan = device::PlanStreamRead(length);
    // Positions run from 1 up to the chunk count, one per PublishChunk.
    progress_.setRange(static_cast<int>(plan.fullChunks + 1));

    // The read buffer is also the last device reply kept for the diagnostic dump.
    device::LastBuffer& buffer = session_.lastBuffer;
    buffer.bytes.assign(device::kReadChunkBytes, 0);
    buffer.length = 0;
    // An Other file's stream opens with its information block, which is not part of the file.
    std::uint32_t skip = folder_ == kFolderOther ? DAR_BLOCK_SIZE : 0;
    const std::uint32_t file = device::DarFileAddress(folder_, number_);
    const std::uint32_t next = device::DarFileNextAddress(folder_, number_);

    // With 3 full chunks and 2 remainder blocks this is 4 chunks, and the last one reads 2 blocks.
    const std::uint32_t chunks = plan.fullChunks + (plan.remainderBlocks > 0 ? 1 : 0);
    for (std::uint32_t k = 1; k <= chunks; ++k) {
        const bool full = k <= plan.fullChunks;
        // Cancel is checked only before full chunks, so a final short chunk is always read.
        if (full && progress_.cancelled()) {
            return stop(ReadOutcome::Cancelled, "");
        }
        PublishChunk(progress_, static_cast<int>(k));
        const int blocks = static_cast<int>(full ? device::kReadChunkBlocks : plan.remainderBlocks);
        // The last chunk takes finalBytes rather than whole blocks, so nothing past the stream's
        // end is written.
        const std::uint32_t wanted =
            (k == chunks) ? plan.finalBytes : static_cast<std::uint32_t>(blocks) * DAR_BLOCK_SIZE;
        int transferred = 0;
        // The first chunk is read from the file's address, and the following chunks from the next
        // address.
        const bool ok =
            device::DarReadBlocks(k == 1 ? file : next, blocks, buffer.bytes, transferred);
        // Set even on failure, so the diagnostic dump shows the short reply.
        buffer.length = transferred;
        if (!ok || transferred < static_cast<int>(wanted)) {
            return stop(ReadOutcome::Failed, "Voice Parlex! stopped sending");
        }
        // If the first chunk is shorter than the information block, from equals wanted and an
        // empty span is written rather than underflowing.
        const std::uint32_t from = std::min(skip, wanted);
        skip = 0;
        if (!file_.write(std::span(buffer.bytes).subspan(from, wanted - from))) {
            return stop(ReadOutcome::Failed, "Can not write file");
        }
    }
    // Only here does the file take its final name; a failed commit keeps no partial.
    if (!file_.commit()) {
        prompter_.tell("", "Can not write file " + Quoted(name_) + ".", PromptIcon::Exclamation);
        return ReadOutcome::Failed;
    }
    ++filesDone_;
    return ReadOutcome::Complete;
}

std::optional<RecorderPlayback> PrepareRecorderPlayback(device::RecorderSession& session,
                                                        Prompter& prompter, CopyProgress& progress,
                                                        int folder, int number) {
    // The number must lie in 1..kMaxFileNumber.
    if (!IsVoiceFolder(folder) || number < 1 || number > device::kMaxFileNumber) {
        prompter.tell("", Text(TEXT_SELECT_FILE_FIRST));
        return std::nullopt;
    }
    RecorderDownload download(session, prompter, progress);
    // read() runs only after an Opened prepare; both steps show their own messages.
    if (download.prepareForPlayback(folder, number) != PrepareOutcome::Opened ||
        download.read() != ReadOutcome::Complete) {
        return std::nullopt;
    }
    const std::filesystem::path path = download.lastPath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        prompter.tell("", "Can not open file " + Quoted(path.string()) + ".");
        return std::nullopt;
    }
    std::array<std::uint8_t, kRecordingHeaderSize> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    // Only the bytes actually read are checked, so a file shorter than the header is judged by
    // what it holds.
    if (!RecordingHeaderMode(std::span(header).first(static_cast<std::size_t>(in.gcount())))) {
        prompter.tell("", Text(TEXT_INVALID_FILE_FORMAT));
        return std::nullopt;
    }
    const int deviceMode = session.table.entry(folder, number)->mode;
    // A music recording ends here silently, leaving its temporary copy in place.
    if (deviceMode < kDeviceSpeechLp || deviceMode > kDeviceSpeechHq) {
        return std::nullopt;
    }
    return RecorderPlayback{path, RecorderPlaybackTitle(folder, number, deviceMode)};
}

}  // namespace vp::transfer
