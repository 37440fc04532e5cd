// The diagnostic dump: the data of the last device reply written to a file
// (conventionally *.dsk) for a service engineer to read.
#pragma once

#include <filesystem>
#include <string>

#include "recorder_session.h"

namespace vp::device {

inline constexpr const char* kDumpFilter = "DISK Files (*.dsk)|*.dsk|All Files (*.*)|*.*||";
inline constexpr const char* kDumpExtension = ".dsk";

enum class DumpResult { Written, BufferEmpty, CreateError };

DumpResult WriteDiagnosticDump(const LastBuffer& buffer, const std::filesystem::path& path);

// The message for a result that is not Written: "Data buffer empty, can not
// write data file." or "File create error.".
std::string DumpMessage(DumpResult result);

}  // namespace vp::device
