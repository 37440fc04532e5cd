// The flash list file "voiceparlex.ini": a first line beginning with "[RUD]",
// then up to twelve lines of an image file name and its hexadecimal target
// address. The flash writer sends the images in list order, entry i as flash
// image i.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::firmware {

inline constexpr int kMaxFlashListEntries = 12;
inline constexpr const char* kFlashListName = "voiceparlex.ini";

struct FlashListEntry {
    std::string fileName;
    std::uint32_t targetAddress = 0;
};

// The entries of a list's text, or nothing when the list is invalid. After
// the first line, the text is taken in reads of at most 59 characters (a
// read also ends after a line feed), as the list was always read; each read
// is split into tokens at " ,\t\n\r". A read without tokens is skipped; two
// tokens are a file name and an address ("%06x": at most six hexadecimal
// digits); one token, more than two, or an address that is not hexadecimal
// makes the whole list invalid (an entry without a usable address would
// otherwise flash to address 0). Reading stops after twelve entries.
std::optional<std::vector<FlashListEntry>> ParseFlashList(std::string_view text);

// The same for the file at `path`; nothing when it cannot be read.
std::optional<std::vector<FlashListEntry>> ReadFlashList(const std::filesystem::path& path);

}  // namespace vp::firmware
