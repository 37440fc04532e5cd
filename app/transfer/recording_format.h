// Recording files on the computer: an 8-byte header ("KXQDAR", the file mode
// code, 0) followed by the stream exactly as the recorder stores it. Also the
// two sets of mode codes (the recorder's and the file's), the mapping between
// them, local file names and recording times.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace vp::transfer {

inline constexpr std::size_t kRecordingHeaderSize = 8;

// File mode codes (header byte 6).
inline constexpr int kFileSpeechLp = 1;
inline constexpr int kFileSpeechSp = 2;
inline constexpr int kFileMusicLp = 3;
inline constexpr int kFileMusicSp = 4;
inline constexpr int kFileSpeechHq = 5;

// Device mode codes (bits 2-0 of a directory record).
inline constexpr int kDeviceSpeechLp = 1;
inline constexpr int kDeviceSpeechSp = 2;
inline constexpr int kDeviceSpeechHq = 3;
inline constexpr int kDeviceMusicLp = 4;
inline constexpr int kDeviceMusicSp = 5;
inline constexpr int kDeviceUnknown = 6;

// "Speech LP" .. "Unknown"; codes 0 and 7 have no name of their own and show as "Unknown".
const char* DeviceModeName(int deviceMode);
// "LP", "SP", "HQ" for device modes 1-3; "" otherwise.
const char* DeviceModeExtension(int deviceMode);
// 600 x 2^(mode - 1) bytes per second; modes 0 and 7, which have no rate,
// count as "Unknown" (19,200).
int DeviceModeBytesPerSecond(int deviceMode);

// "Speech LP", "Speech SP", "Music LP", "Music SP", "Speech HQ" for 1-5; "" otherwise.
const char* FileModeName(int fileMode);
// 600, 1,200, 1,750, 4,000, 2,400 for 1-5; 0 otherwise.
int FileModeBytesPerSecond(int fileMode);

// Saving to the computer: device 1->1, 2->2, 3->5, 4->4; others are saved
// without a header.
std::optional<int> FileModeForDeviceMode(int deviceMode);
// Copying to a voice folder: file 1->1, 2->2, 5->3; music files are refused.
std::optional<int> DeviceModeForFileMode(int fileMode);

std::array<std::uint8_t, kRecordingHeaderSize> MakeRecordingHeader(int fileMode);

// The file mode of a valid header: "KXQDAR", byte 7 zero, byte 6 in 1..5.
std::optional<int> RecordingHeaderMode(std::span<const std::uint8_t> header);
// The same, reading the first 8 bytes of `path`.
std::optional<int> ReadRecordingHeaderMode(const std::filesystem::path& path);

// "Folder A".."Folder D" for folders 1-4, "Other" for 5: the folder's name in
// the recorder pane, and the local folder a folder copy fills.
std::string FolderName(int folder);

// "A001.SP": the folder letter, the number and the device mode's extension;
// "A001" for the modes without one.
std::string RecordingLabel(int folder, int number, int deviceMode);

// "a001.SP": the same with the folder letter in lower case, as the erase
// question and the player's title write it.
std::string LowerCaseRecordingLabel(int folder, int number, int deviceMode);

// "A001.LP" for device modes 1-3, "D004.dat" for the rest.
std::string LocalRecordingName(int folder, int number, int deviceMode);

// Whole seconds of a stored stream at its device mode's rate.
int RecordingSeconds(std::int64_t storedLength, int deviceMode);

// "%02d:%02d (min:sec)".
std::string MinutesSecondsText(int seconds);

// A name whose extension is exactly two characters, HQ, LP or SP in any case.
bool IsRecordingFileName(const std::string& name);

// What the properties of a local file show when its header is valid: the
// file mode's type name and the recording time text.
struct RecordingProperties {
    std::string type;
    std::string voiceLength;
};
std::optional<RecordingProperties> LocalRecordingProperties(const std::filesystem::path& path);

// The temporary file a recording on the recorder is played from, in a folder
// of the user's own under the system's temporary folder.
std::filesystem::path TemporaryPlaybackPath();

// "[RUD]/Folder A/a001.SP": the player's title for a recording played from the recorder.
std::string RecorderPlaybackTitle(int folder, int number, int deviceMode);

}  // namespace vp::transfer
