/*
 * Converts between the recorder's device mode codes and the local file's mode codes, and builds
 * and checks the 8-byte header of local recording files. It also derives names, labels and playing
 * times from folder, number and mode. Device modes drive labels, extensions and the rate used for
 * recordings on the recorder. File modes, read from a header, drive the rate and type shown for
 * local files. The two code sets differ: Speech HQ is device 3 but file 5.
 */
#include "recording_format.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "dar_commands.h"

namespace vp::transfer {
namespace {

constexpr char kSignature[] = "KXQDAR";
constexpr std::size_t kSignatureLength = 6;
constexpr const char* kTemporaryName = "kxvtmp01.kxv";

bool IsKnownDeviceMode(int mode) {
    return mode >= 1 && mode <= 6;
}

}  // namespace

const char* DeviceModeName(int deviceMode) {
    switch (deviceMode) {
        case 1:
            return "Speech LP";
        case 2:
            return "Speech SP";
        case 3:
            return "Speech HQ";
        case 4:
            return "Music LP";
        case 5:
            return "Music SP";
        // Code 6 falls here too and reads "Unknown", the same as 0 and 7.
        default:
            return "Unknown";
    }
}

const char* DeviceModeExtension(int deviceMode) {
    switch (deviceMode) {
        case 1:
            return "LP";
        case 2:
            return "SP";
        case 3:
            return "HQ";
        default:
            return "";
    }
}

int DeviceModeBytesPerSecond(int deviceMode) {
    const int mode = IsKnownDeviceMode(deviceMode) ? deviceMode : kDeviceUnknown;
    // The rate doubles per mode step: mode 1 gives 600 and mode 3 gives 600 << 2 = 2400. An
    // unknown code is treated as 6, giving 19,200.
    return 600 << (mode - 1);
}

const char* FileModeName(int fileMode) {
    switch (fileMode) {
        case 1:
            return "Speech LP";
        case 2:
            return "Speech SP";
        case 3:
            return "Music LP";
        case 4:
            return "Music SP";
        case 5:
            return "Speech HQ";
        default:
            return "";
    }
}

int FileModeBytesPerSecond(int fileMode) {
    switch (fileMode) {
        case 1:
            return 600;
        case 2:
            return 1200;
        case 3:
            return 1750;
        case 4:
            return 4000;
        case 5:
            return 2400;
        default:
            return 0;
    }
}

std::optional<int> FileModeForDeviceMode(int deviceMode) {
    switch (deviceMode) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 5;
        case 4:
            return 4;
        default:
            return std::nullopt;
    }
}

std::optional<int> DeviceModeForFileMode(int fileMode) {
    switch (fileMode) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 5:
            return 3;
        default:
            return std::nullopt;
    }
}

std::array<std::uint8_t, kRecordingHeaderSize> MakeRecordingHeader(int fileMode) {
    std::array<std::uint8_t, kRecordingHeaderSize> header{};
    std::memcpy(header.data(), kSignature, kSignatureLength);
    // Byte 6 carries the file mode; byte 7 stays zero, which RecordingHeaderMode requires.
    header[6] = static_cast<std::uint8_t>(fileMode);
    header[7] = 0;
    return header;
}

std::optional<int> RecordingHeaderMode(std::span<const std::uint8_t> header) {
    // The signature, a zero byte 7 and a mode of 1..5 must all hold; anything else, including a
    // span shorter than 8 bytes, is not a recording header.
    if (header.size() < kRecordingHeaderSize ||
        std::memcmp(header.data(), kSignature, kSignatureLength) != 0 || header[7] != 0 ||
        header[6] < 1 || header[6] > 5) {
        return std::nullopt;
    }
    return header[6];
}

std::optional<int> ReadRecordingHeaderMode(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<std::uint8_t, kRecordingHeaderSize> header{};
    // A file shorter than 8 bytes fails the read and yields nothing.
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return std::nullopt;
    }
    return RecordingHeaderMode(header);
}

std::string FolderName(int folder) {
    if (folder == device::kFolderOther) {
        return "Other";
    }
    return std::string("Folder ") + device::FolderLetter(folder);
}

std::string RecordingLabel(int folder, int number, int deviceMode) {
    char label[16];
    // Example: folder 1, number 7 gives "A007"; numbers of four digits or more print in full.
    std::snprintf(label, sizeof label, "%c%03d", device::FolderLetter(folder), number);
    const std::string extension = DeviceModeExtension(deviceMode);
    return extension.empty() ? label : label + ("." + extension);
}

std::string LowerCaseRecordingLabel(int folder, int number, int deviceMode) {
    std::string label = RecordingLabel(folder, number, deviceMode);
    label[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[0])));
    return label;
}

std::string LocalRecordingName(int folder, int number, int deviceMode) {
    // Names without an extension get ".dat"; for example folder 4, number 4, mode 4 gives
    // "D004.dat".
    const bool hasExtension = *DeviceModeExtension(deviceMode) != '\0';
    return RecordingLabel(folder, number, deviceMode) + (hasExtension ? "" : ".dat");
}

int RecordingSeconds(std::int64_t storedLength, int deviceMode) {
    // Example: 48,000 bytes at mode 2 (1,200 per second) give 40; a negative length gives 0.
    return static_cast<int>(std::max<std::int64_t>(storedLength, 0) /
                            DeviceModeBytesPerSecond(deviceMode));
}

std::string MinutesSecondsText(int seconds) {
    char text[48];
    // Example: 125 gives "02:05 (min:sec)".
    std::snprintf(text, sizeof text, "%02d:%02d (min:sec)", seconds / 60, seconds % 60);
    return text;
}

bool IsRecordingFileName(const std::string& name) {
    const auto dot = name.rfind('.');
    // Only the text after the last dot counts, and it must be two characters: "a.sp" passes, while
    // "x.SPX" and "sp" do not.
    if (dot == std::string::npos || name.size() - dot - 1 != 2) {
        return false;
    }
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return extension == "HQ" || extension == "LP" || extension == "SP";
}

std::optional<RecordingProperties> LocalRecordingProperties(const std::filesystem::path& path) {
    const std::optional<int> mode = ReadRecordingHeaderMode(path);
    std::error_code ec;
    const auto length = std::filesystem::file_size(path, ec);
    if (!mode || ec) {
        return std::nullopt;
    }
    // The stream is what follows the header: 24,008 bytes of file mode 5 (2,400 per second) give
    // 10 seconds. The mode is 1..5 here, so the rate is never zero.
    const auto streamLength =
        static_cast<std::int64_t>(length) - static_cast<std::int64_t>(kRecordingHeaderSize);
    const int seconds = static_cast<int>(streamLength / FileModeBytesPerSecond(*mode));
    return RecordingProperties{FileModeName(*mode), MinutesSecondsText(seconds)};
}

std::filesystem::path TemporaryPlaybackPath() {
    // A folder of this user's own inside the shared temporary folder, so that
    // nobody else can plant a file or link under the fixed name.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        // Without a usable system temporary folder, /tmp is used; the per-user folder itself is
        // not created here.
        folder = "/tmp";
    }
    return folder / ("voiceparlex-" + std::to_string(::getuid())) / kTemporaryName;
}

std::string RecorderPlaybackTitle(int folder, int number, int deviceMode) {
    return "[RUD]/" + FolderName(folder) + "/" +
           LowerCaseRecordingLabel(folder, number, deviceMode);
}

}  // namespace vp::transfer
