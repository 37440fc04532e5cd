// The recorder as a SCSI logical unit: it answers INQUIRY as the recorder does
// and takes READ(10) and WRITE(10) at its reserved block addresses as requests
// (directory, file streams, uploads, erase, flash images and the flash end).
// Its content lives in a RecorderState, saved to the recorder's folder after
// every change when the emulator was opened on one.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recorder_faults.h"
#include "recorder_state.h"
#include "scsi_target.h"

namespace vp::sim {

struct InquiryIdentity {
    std::string vendor = "Vortane ";          // 8 characters
    std::string product = "RUD Recorder    ";  // 16 characters
    std::string revision = "1000";            // 4 characters
    bool removable = true;                    // byte 1 = 0x80
    std::uint8_t responseFormat = 1;          // byte 3
};

struct FlashImage {
    std::uint32_t targetAddress = 0;
    std::uint16_t checksum = 0;
    std::vector<std::uint8_t> bytes;
};

// One request as the recorder saw it, for tests that check request order.
struct RecordedRequest {
    std::uint8_t opcode = 0;
    std::uint32_t address = 0;
    std::uint16_t blocks = 0;
    bool good = true;
};

class RecorderEmulator : public ScsiTarget {
public:
    // A recorder that lives only in memory.
    explicit RecorderEmulator(RecorderState state = {});

    // The recorder kept in `folder`; nothing when the folder holds none or it
    // cannot be read (the reason is in `error`). Reads the folder's "faults"
    // file too, when there is one.
    static std::unique_ptr<RecorderEmulator> open(const std::filesystem::path& folder, std::string& error);

    // Makes a new, empty recorder in `folder` (refused when one is there).
    static bool create(const std::filesystem::path& folder, const RecorderState& state, std::string& error);

    ScsiResult execute(const ScsiCommand& command) override;

    RecorderState& state() { return state_; }
    const RecorderState& state() const { return state_; }
    // Saves the state after a change made through state(); true without a folder.
    bool persist();

    RecorderFaults& faults() { return faults_; }
    InquiryIdentity& identity() { return identity_; }
    bool plugged() const { return !faults_.unplugged; }
    void setPlugged(bool plugged) { faults_.unplugged = !plugged; }

    // The directory as the recorder serves it now (faults applied).
    std::array<std::uint8_t, kDirectorySize> directoryImage() const;

    const std::deque<RecordedRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    std::uint64_t requestCount() const { return requestCount_; }

    // The last flash image taken under each flash index (0..11, 128).
    const std::map<int, FlashImage>& flashImages() const { return flashImages_; }
    int formatCount() const { return formatCount_; }

private:
    struct PendingUpload {
        int folder = 0;
        std::uint8_t mode = 1;
        std::uint32_t streamLength = 0;
        std::vector<std::uint8_t> stream;
    };
    struct OpenStream {
        int folder = 0;
        int number = 0;
        std::size_t offset = 0;
    };
    struct PendingFlashHeader {
        std::uint16_t checksum = 0;
        std::uint16_t length = 0;
        std::uint32_t targetAddress = 0;
    };

    ScsiResult executeRead(std::uint32_t address, std::uint16_t blocks, std::span<std::uint8_t> data);
    ScsiResult executeWrite(std::uint32_t address, std::uint16_t blocks, std::span<const std::uint8_t> data);
    ScsiResult inquiry(std::uint8_t allocationLength, std::span<std::uint8_t> data) const;
    ScsiResult readStream(int folder, int number, bool continuation, std::span<std::uint8_t> data);
    ScsiResult erase(int folder, int number, std::span<std::uint8_t> data);
    ScsiResult beginUpload(int folder, std::span<const std::uint8_t> block);
    ScsiResult uploadData(int folder, std::span<const std::uint8_t> data);
    ScsiResult endUpload(int folder);
    ScsiResult flashHeader(int index, std::span<const std::uint8_t> block);
    ScsiResult flashData(int index, std::span<const std::uint8_t> data);
    ScsiResult flashCommit();
    bool takeInjectedFailure(std::uint32_t address);
    void reloadIfEditedElsewhere();
    ScsiResult remember(ScsiResult result);

    RecorderState state_;
    std::optional<StateStore> store_;
    RecorderFaults faults_;
    InquiryIdentity identity_;
    std::optional<PendingUpload> upload_;
    std::optional<OpenStream> stream_;
    std::map<int, PendingFlashHeader> flashHeaders_;
    std::map<int, FlashImage> flashImages_;
    int formatCount_ = 0;
    SenseData lastSense_{};
    std::deque<RecordedRequest> requests_;
    std::uint64_t requestCount_ = 0;
};

}  // namespace vp::sim
