/*
 * Turns recorder-supplied names into single local path components and terminal-safe text by
 * replacing bytes one at a time, then cuts the length on a UTF-8 boundary.
 */
#include "safe_local_name.h"

#include <cstdio>

namespace vp::transfer {
namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool IsUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Cuts `name` to at most `limit` bytes without splitting a UTF-8 sequence.
void CutAtCharacterBoundary(std::string& name, std::size_t limit) {
    if (name.size() <= limit) {
        return;
    }
    std::size_t end = limit;
    // Backs up from the byte at limit to the start of its character. If a 3-byte character begins
    // at 239, name[240] is a continuation byte, so the cut is at 239.
    while (end > 0 && IsUtf8Continuation(static_cast<unsigned char>(name[end]))) {
        --end;
    }
    name.resize(end);
}

}  // namespace

std::string SafeLocalName(std::string_view deviceName, std::string_view fallback) {
    std::string name;
    name.reserve(deviceName.size());
    for (const char c : deviceName) {
        const bool separator = c == '/' || c == '\\';
        // Bytes from 0x80 up are kept, so UTF-8 text survives; "../x" becomes ".._x", which is
        // then kept.
        name += separator || IsControl(static_cast<unsigned char>(c)) ? '_' : c;
    }
    CutAtCharacterBoundary(name, kMaxLocalNameBytes);
    if (name.find_first_not_of('.') == std::string::npos) {
        return std::string(fallback);  // empty, ".", ".." and other names of dots only
    }
    return name;
}

std::string OtherFallbackName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "Other%03d", number);
    return name;
}

std::string PrintableName(std::string_view name) {
    std::string printable(name);
    for (char& c : printable) {
        if (IsControl(static_cast<unsigned char>(c))) {
            c = '?';
        }
    }
    return printable;
}

}  // namespace vp::transfer
