/*
 * Writes and reads a small binary file naming the local pane's folder. The layout is the
 * signature, a 0 byte, a length byte, the text, a 0 byte and the length again. LoadLocalFolder
 * checks each of these parts before it uses the text. Saving shortens long paths so the length
 * reads back as a positive signed byte, and loading turns a folder that no longer exists into
 * kMyComputer.
 */
#include "saved_local_folder.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace vp::ui {
namespace {

constexpr char kSignature[] = "VRTCFG";
constexpr std::size_t kSignatureLength = 6;
constexpr std::size_t kLongestText = 127;  // the length byte is read back as a signed byte

// The nearest enclosing folder of `text` (which ends in "/") no longer than
// the layout can carry; "/" always fits.
std::string FittingFolder(std::string text) {
    // Example: for a 130-character text ending "/long/", the trailing "/" is dropped and
    // everything after the previous "/" is erased. That leaves the parent folder, and the loop
    // repeats until the text fits. A text with no slash becomes empty and gives "/".
    while (text.size() > kLongestText) {
        text.pop_back();  // the trailing separator
        const auto slash = text.rfind('/');
        text.erase(slash == std::string::npos ? 0 : slash + 1);
        if (text.empty()) {
            return "/";
        }
    }
    return text;
}

bool FolderStillExists(const std::string& text) {
    // The text ends in its separator; the root "/" is its own folder.
    std::string path = text.size() > 1 ? text.substr(0, text.size() - 1) : text;
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

std::filesystem::path DefaultSavedFolderFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    // An empty XDG_CONFIG_HOME counts as unset. Without HOME, the folder is "./.config" relative
    // to the working folder.
    if (config != nullptr && *config != '\0') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::filesystem::path(home != nullptr ? home : ".") / ".config";
    }
    return folder / "voiceparlex" / kSavedFolderFileName;
}

void SaveLocalFolder(const std::filesystem::path& file, const std::string& folderText) {
    // kMyComputer is not a path, so it is written as it is.
    const std::string text = folderText == kMyComputer ? folderText : FittingFolder(folderText);
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return;
    }
    // After fitting, the size is at most 127, so it stays positive when read back as a signed
    // char.
    const auto length = static_cast<char>(text.size());
    out.write(kSignature, kSignatureLength);
    out.put('\0');
    out.put(length);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.put('\0');
    out.put(length);
}

std::optional<std::string> LoadLocalFolder(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::array<char, 8> head{};
    // The eight header bytes are the six signature bytes, the 0 byte and the length.
    if (!in.read(head.data(), head.size()) || std::string(head.data(), kSignatureLength) != kSignature ||
        head[6] != 0) {
        return std::nullopt;
    }
    const auto length = static_cast<signed char>(head[7]);
    // Lengths of 1 or less give nothing, and that includes lengths of 128 or more, which read back
    // as negative.
    if (length <= 1) {
        return std::nullopt;
    }
    // The buffer holds the text, the closing 0 byte and the repeated length, all three checked
    // below.
    std::vector<char> rest(static_cast<std::size_t>(length) + 2);
    if (!in.read(rest.data(), static_cast<std::streamsize>(rest.size())) || rest[rest.size() - 2] != 0 ||
        static_cast<signed char>(rest.back()) != length) {
        return std::nullopt;
    }
    std::string text(rest.data(), static_cast<std::size_t>(length));
    if (!FolderStillExists(text)) {
        return std::string(kMyComputer);
    }
    return text;
}

}  // namespace vp::ui
