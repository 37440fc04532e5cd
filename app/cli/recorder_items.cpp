/*
 * Turns command-line words into recorder items and checks them against the folder table.
 * ParseRecorderItem tries, in order, "all", a folder name, "Other/NAME" and a recording such as
 * A005. It gives one item per folder for "all", and one or none otherwise. ResolveRecorderItem
 * then checks that the item exists and, for an Other file, looks up and stores its entry number.
 * Parsing needs only whether Other is present; resolving needs the table, with Other names already
 * read for Other files.
 */
#include "recorder_items.h"

#include <cctype>

#include "dar_commands.h"
#include "other_names.h"

namespace vp::cli {
namespace {

constexpr std::string_view kOther = "other";

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Maps A to D, in either case, to 1 to 4; any other character gives nothing.
std::optional<int> VoiceFolderLetter(char c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper < 'A' || upper > 'D') {
        return std::nullopt;
    }
    return upper - 'A' + 1;
}

// "A005", "a5", "A005.SP": a voice folder letter, 1 to 3 digits, an optional extension.
std::optional<RecorderItem> ParseRecording(std::string_view text) {
    // Everything from the first dot on is dropped, so "A005.SP" and "A005" parse alike. The stem
    // must be one letter and 1 to 3 digits: "a5" gives folder 1, number 5.
    const std::string_view stem = text.substr(0, text.find('.'));
    if (stem.size() < 2 || stem.size() > 4) {
        return std::nullopt;
    }
    const std::optional<int> folder = VoiceFolderLetter(stem[0]);
    int number = 0;
    for (const char c : stem.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    if (!folder || number < 1 || number > device::kMaxFileNumber) {
        return std::nullopt;
    }
    // typed keeps the whole text, extension included, for error messages.
    return RecorderItem{RecorderItem::Kind::File, *folder, number, {}, std::string(text)};
}

}  // namespace

std::optional<int> ParseFolderName(std::string_view text) {
    // A single character can only be a voice folder letter; longer text matches only "other" in
    // any case.
    if (text.size() == 1) {
        return VoiceFolderLetter(text[0]);
    }
    if (SameIgnoringCase(text, kOther)) {
        return device::kFolderOther;
    }
    return std::nullopt;
}

std::vector<RecorderItem> ParseRecorderItem(std::string_view text, bool otherPresent) {
    const std::string typed(text);
    if (SameIgnoringCase(text, "all")) {
        std::vector<RecorderItem> folders;
        const int last = otherPresent ? device::kFolderOther : device::kFolderD;
        for (int folder = device::kFolderA; folder <= last; ++folder) {
            folders.push_back({RecorderItem::Kind::Folder, folder, 0, {}, typed});
        }
        return folders;
    }
    // A folder name is tried before a recording, so a lone letter such as "A" means the whole
    // folder.
    if (const std::optional<int> folder = ParseFolderName(text)) {
        return std::vector{RecorderItem{RecorderItem::Kind::Folder, *folder, 0, {}, typed}};
    }
    const std::size_t slash = text.find('/');
    // "Other/" with nothing after the slash matches no rule here, and its stem is too long for a
    // recording, so it gives no items.
    if (slash != std::string_view::npos && SameIgnoringCase(text.substr(0, slash), kOther) &&
        slash + 1 < text.size()) {
        return std::vector{RecorderItem{RecorderItem::Kind::OtherFile, device::kFolderOther, 0,
                                        std::string(text.substr(slash + 1)), typed}};
    }
    if (std::optional<RecorderItem> recording = ParseRecording(text)) {
        return std::vector{*recording};
    }
    return {};
}

std::string ResolveRecorderItem(const device::FolderTable& table, RecorderItem& item) {
    // An item in Other fails here, whatever its kind, when the recorder has no such area.
    if (item.folder == device::kFolderOther && !table.otherPresent) {
        return "the recorder has no area Other";
    }
    switch (item.kind) {
        case RecorderItem::Kind::Folder:
            return "";
        case RecorderItem::Kind::File:
            // Parsing accepted any number up to kMaxFileNumber; here it must also be within the
            // folder's current count.
            return item.number <= table.count(item.folder)
                       ? ""
                       : "there is no " + item.typed + " on the recorder";
        case RecorderItem::Kind::OtherFile:
            // FindOtherEntry's 0 means not found. Any other value is stored in the item, which is
            // why the item is passed non-const.
            item.number = transfer::FindOtherEntry(table, item.name);
            return item.number != 0 ? "" : "there is no " + item.typed + " on the recorder";
    }
    return "";
}

std::string CommandLineFolderName(int folder) {
    return folder == device::kFolderOther ? "Other" : std::string(1, device::FolderLetter(folder));
}

}  // namespace vp::cli
