// Names that come from the recorder are untrusted: an Other file's name is
// whatever bytes its information block holds. Before such a name becomes a
// local file name it is made safe, so that a copy lands in the chosen folder
// under a plain name, whatever the device says.
#pragma once

#include <string>
#include <string_view>

namespace vp::transfer {

// The longest name we hand to the file system, in bytes: below the usual
// 255-byte limit with room for the ".partial" a cut-off copy receives.
inline constexpr std::size_t kMaxLocalNameBytes = 240;

// `deviceName` as a single path component: path separators ('/' and '\\') and
// control characters become '_', a name of dots only ("." and ".." included)
// or an empty name becomes `fallback`, and an overlong name is cut at a
// character boundary. A name that is already safe comes back unchanged.
std::string SafeLocalName(std::string_view deviceName, std::string_view fallback);

// The fallback name of Other entry `number` ("Other007").
std::string OtherFallbackName(int number);

// `name` for display on a terminal: control characters become '?'.
std::string PrintableName(std::string_view name);

}  // namespace vp::transfer
