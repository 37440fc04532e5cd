// Codebook files for the tests: a full set of tables different from the
// built-in stand-in (as trained tables would be), its 6,144-byte file image,
// and a scratch folder to put files in.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music_tables.h"

namespace vp::music::testing {

// Known rows as they must be; every other value a different pattern than
// the stand-in, inside the trained tables' ranges.
inline Codebooks TrainedStandInCodebooks() {
    Codebooks books = BuiltInCodebooks();
    for (int row = 0; row < kCodebookRows; ++row) {
        if (row <= 3 || row == 255) {
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            books.codebook8[row][k] = static_cast<Word16>(((row * 37 + k * 101) % 4001) - 2000);
        }
        for (int k = 0; k < 4; ++k) {
            books.codebook4[row][k] = static_cast<Word16>(((row * 53 + k * 211) % 3001) - 1500);
        }
    }
    return books;
}

inline std::vector<std::uint8_t> CodebookImage(const Codebooks& books) {
    std::vector<std::uint8_t> image;
    const auto put = [&image](Word16 value) {
        const auto bits = static_cast<std::uint16_t>(value);
        image.push_back(static_cast<std::uint8_t>(bits >> 8));
        image.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    };
    for (const Codebook8Row& row : books.codebook8) {
        for (Word16 value : row) {
            put(value);
        }
    }
    for (const Codebook4Row& row : books.codebook4) {
        for (Word16 value : row) {
            put(value);
        }
    }
    return image;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed with its content.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace vp::music::testing
