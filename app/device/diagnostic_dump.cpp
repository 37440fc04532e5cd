/*
 * Writes the last reply's bytes to a file and turns the outcome into the message shown to the
 * user.
 */
#include "diagnostic_dump.h"

#include <algorithm>
#include <fstream>

namespace vp::device {

DumpResult WriteDiagnosticDump(const LastBuffer& buffer, const std::filesystem::path& path) {
    // Only the reported length is written, capped by the bytes held: length 36 of a 512-byte
    // buffer writes 36 bytes. A negative length counts as 0 and gives BufferEmpty.
    const std::size_t length = std::min(buffer.bytes.size(), static_cast<std::size_t>(std::max(buffer.length, 0)));
    if (buffer.bytes.empty() || length == 0) {
        return DumpResult::BufferEmpty;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return DumpResult::CreateError;
    }
    out.write(reinterpret_cast<const char*>(buffer.bytes.data()), static_cast<std::streamsize>(length));
    out.close();
    // Checked after close so that a failed write or flush also reports CreateError.
    return out ? DumpResult::Written : DumpResult::CreateError;
}

std::string DumpMessage(DumpResult result) {
    switch (result) {
        case DumpResult::BufferEmpty:
            return "Data buffer empty, can not write data file.";
        case DumpResult::CreateError:
            return "File create error.";
        case DumpResult::Written:
            break;
    }
    return {};
}

}  // namespace vp::device
