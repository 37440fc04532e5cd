/*
 * Loads the two trained codebooks from a file of big-endian 16-bit words, accepting it only when
 * its size is exact and its known rows match the compiled-in ones. ReadCodebookFile reads the
 * bytes through ReadSmallRegularFile and passes them to DecodeCodebookImage, which writes the
 * caller's tables only on success. CodebookFilePath picks the file, and LibraryCodebooks runs all
 * of this once per process on top of the built-in tables, so a rejected file leaves those tables
 * in use.
 */
#include "codebook_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace vp::music {

namespace {

// `index` counts words, not bytes: word n is bytes 2n (high) and 2n+1 (low), so bytes 0x01 0x02
// give 258.
Word16 BigEndianWord(std::span<const std::uint8_t> image, std::size_t index) {
    const auto high = static_cast<std::uint16_t>(image[2 * index]);
    const auto low = static_cast<std::uint16_t>(image[2 * index + 1]);
    return static_cast<Word16>(static_cast<std::uint16_t>((high << 8) | low));
}

bool KnownRowsMatch(const Codebooks& books) {
    // Both codebooks must match at all five known rows, so a file written with swapped byte order
    // fails here.
    for (std::size_t k = 0; k < kKnownCodebookRows.size(); ++k) {
        const int row = kKnownCodebookRows[k];
        if (books.codebook8[row] != KnownCodebook8Rows[k] ||
            books.codebook4[row] != KnownCodebook4Rows[k]) {
            return false;
        }
    }
    return true;
}

// Reads the whole of a regular file of at most `capacity` - 1 bytes; returns
// the byte count, or -1 when it cannot be read. One byte more than the
// expected size is asked for so that a longer file shows as such.
long ReadSmallRegularFile(const std::string& path, std::uint8_t* buffer, std::size_t capacity) {
    // O_NONBLOCK keeps a FIFO given by mistake from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    long total = -1;
    // Anything but a regular file, or a failed fstat, returns -1 without reading.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        total = 0;
        while (static_cast<std::size_t>(total) < capacity) {
            const ssize_t got =
                ::read(fd, buffer + total, capacity - static_cast<std::size_t>(total));
            // A read interrupted by a signal is retried; any other error discards what was read.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                total = -1;
                break;
            }
            // End of file: a short file returns its true length, which the size check then
            // rejects.
            if (got == 0) {
                break;
            }
            total += got;
        }
    }
    ::close(fd);
    return total;
}

}  // namespace

CodebookFileStatus DecodeCodebookImage(std::span<const std::uint8_t> image, Codebooks& books) {
    if (image.size() != kCodebookFileSize) {
        return CodebookFileStatus::WrongSize;
    }
    // Decoding into a local copy keeps `books` unchanged when the known-row check fails.
    Codebooks decoded;
    std::size_t index = 0;
    for (Codebook8Row& row : decoded.codebook8) {
        for (Word16& value : row) {
            value = BigEndianWord(image, index++);
        }
    }
    // Codebook4 continues the same word count: it starts at word 2048, byte 4096, after the 256 x
    // 8 words of Codebook8.
    for (Codebook4Row& row : decoded.codebook4) {
        for (Word16& value : row) {
            value = BigEndianWord(image, index++);
        }
    }
    if (!KnownRowsMatch(decoded)) {
        return CodebookFileStatus::KnownRowsDiffer;
    }
    books = decoded;
    return CodebookFileStatus::Loaded;
}

CodebookFileStatus ReadCodebookFile(const std::string& path, Codebooks& books) {
    std::array<std::uint8_t, kCodebookFileSize + 1> image;
    const long size = ReadSmallRegularFile(path, image.data(), image.size());
    if (size < 0) {
        return CodebookFileStatus::Unreadable;
    }
    // A file of kCodebookFileSize + 1 bytes or more arrives here one byte too long and is reported
    // as WrongSize.
    return DecodeCodebookImage(std::span(image.data(), static_cast<std::size_t>(size)), books);
}

std::string CodebookFilePath(const void* addressInLibrary) {
    const char* fromEnvironment = std::getenv(kCodebookEnvironmentVariable);
    // A set, non-empty variable wins and is returned without checking that the file exists.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    Dl_info info{};
    if (::dladdr(addressInLibrary, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::string library = info.dli_fname;
    const std::size_t slash = library.rfind('/');
    if (slash == std::string::npos) {
        return {};  // loaded by bare name: its folder is not known
    }
    // The slash is kept, so a library at /a/b/libqma.so yields /a/b/qm_codebooks.bin.
    return library.substr(0, slash + 1) + kCodebookFileName;
}

const Codebooks& LibraryCodebooks(const void* addressInLibrary) {
    // The function-local static is initialised on the first call only, so the address given on
    // later calls is ignored and every caller gets the same tables.
    static const Codebooks books = [addressInLibrary] {
        Codebooks loaded = BuiltInCodebooks();
        const std::string path = CodebookFilePath(addressInLibrary);
        if (!path.empty()) {
            // The status is ignored because on any failure `loaded` still holds the built-in
            // tables.
            ReadCodebookFile(path, loaded);
        }
        return loaded;
    }();
    return books;
}

}  // namespace vp::music
