// The trained codebooks from a file. The libraries carry only the known rows
// of Codebook8 and Codebook4 and a stand-in for the rest; an owner who has
// the trained tables puts them in a file, which the library reads once, at
// its first initialisation:
//   - the path in the environment variable QM_CODEBOOKS when it is set and
//     not empty, otherwise qm_codebooks.bin in the library's own folder;
//   - exactly 6,144 bytes: Codebook8 (256 rows of 8) then Codebook4 (256 rows
//     of 4), row-major, each value a big-endian signed 16-bit number;
//   - rows 0 to 3 and 255 must hold the known values, which catches a foreign
//     file or one written with the wrong byte order.
// A file that is missing or fails a check is ignored and the built-in tables stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "music_tables.h"

namespace vp::music {

inline constexpr std::size_t kCodebookFileSize = 2 * (kCodebookRows * 8 + kCodebookRows * 4);
inline constexpr const char* kCodebookEnvironmentVariable = "QM_CODEBOOKS";
inline constexpr const char* kCodebookFileName = "qm_codebooks.bin";

enum class CodebookFileStatus {
    Loaded,
    Unreadable,       // missing, not a regular file, or a read error
    WrongSize,        // not exactly kCodebookFileSize bytes
    KnownRowsDiffer,  // rows 0-3 or 255 are not the known values
};

// Decodes a file image into `books`; on any status but Loaded `books` is untouched.
CodebookFileStatus DecodeCodebookImage(std::span<const std::uint8_t> image, Codebooks& books);

// Reads and decodes the file at `path`; on any status but Loaded `books` is untouched.
CodebookFileStatus ReadCodebookFile(const std::string& path, Codebooks& books);

// The file the library at `addressInLibrary` (any function of it) looks for;
// empty when neither the variable is set nor the library's folder known.
std::string CodebookFilePath(const void* addressInLibrary);

// The codebooks of the library that holds `addressInLibrary`: read from the
// file on the first call, the same tables on every later call.
const Codebooks& LibraryCodebooks(const void* addressInLibrary);

}  // namespace vp::music
