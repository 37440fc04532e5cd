/*
 * Parses the flash list. ParseFlashList checks the signature and drops the first line, then cuts
 * the rest into reads with NextRead. It splits each read into tokens with Tokens and turns the
 * second token into an address with HexAddress. ReadFlashList loads the whole file as text and
 * hands it to the parser.
 */
#include "flash_list.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vp::firmware {
namespace {

constexpr std::string_view kListSignature = "[RUD]";
constexpr std::size_t kReadLimit = 59;  // a 60-byte buffer holds 59 characters and the terminator
constexpr std::string_view kDelimiters = " ,\t\n\r";

// The next read from `rest`: up to 59 characters, ending after a line feed.
std::string_view NextRead(std::string_view& rest) {
    // A line longer than 59 characters is split over several reads that are tokenized separately,
    // so a name and an address on either side of the cut do not pair up.
    std::size_t length = std::min(rest.size(), kReadLimit);
    const std::size_t lineFeed = rest.substr(0, length).find('\n');
    if (lineFeed != std::string_view::npos) {
        length = lineFeed + 1;
    }
    const std::string_view read = rest.substr(0, length);
    rest.remove_prefix(length);
    return read;
}

std::vector<std::string> Tokens(std::string_view read) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while ((at = read.find_first_not_of(kDelimiters, at)) != std::string_view::npos) {
        // find_first_of gives npos when the last token runs to the end of the read; min turns that
        // into the read's size.
        const std::size_t end = std::min(read.find_first_of(kDelimiters, at), read.size());
        tokens.emplace_back(read.substr(at, end - at));
        at = end;
    }
    return tokens;
}

std::optional<std::uint32_t> HexAddress(const std::string& token) {
    unsigned int value = 0;
    // The width 6 reads at most six hexadecimal digits: "1234567" gives 0x123456, and a token such
    // as "zz" fails.
    if (std::sscanf(token.c_str(), "%06x", &value) != 1) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::vector<FlashListEntry>> ParseFlashList(std::string_view text) {
    if (!text.starts_with(kListSignature)) {
        return std::nullopt;
    }
    const std::size_t firstLineEnd = text.find('\n');
    // A signature line with no line feed leaves nothing to read, which gives a valid empty list.
    std::string_view rest =
        firstLineEnd == std::string_view::npos ? std::string_view() : text.substr(firstLineEnd + 1);

    std::vector<FlashListEntry> entries;
    while (!rest.empty() && static_cast<int>(entries.size()) < kMaxFlashListEntries) {
        const std::vector<std::string> tokens = Tokens(NextRead(rest));
        if (tokens.empty()) {
            // NextRead removes at least one character from a non-empty rest, so skipping an empty
            // read still moves forward.
            continue;
        }
        if (tokens.size() != 2) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> address = HexAddress(tokens[1]);
        if (!address) {
            return std::nullopt;
        }
        entries.push_back({tokens[0], *address});
    }
    return entries;
}

std::optional<std::vector<FlashListEntry>> ReadFlashList(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseFlashList(text.str());
}

}  // namespace vp::firmware
