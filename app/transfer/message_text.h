// Small helpers for putting messages together from the pieces of the message
// table.
#pragma once

#include <string>
#include <string_view>

namespace vp::transfer {

inline std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// `left` and `right` joined by one blank, as the "%s %s" of the message
// formats does. Several pieces of the table already end in a blank; the join
// then adds none, so the English texts read "Would you delete the 3 files ?"
// and not with a double blank.
inline std::string Spaced(std::string_view left, std::string_view right) {
    const bool blankThere =
        (!left.empty() && left.back() == ' ') || (!right.empty() && right.front() == ' ');
    return std::string(left) + (blankThere ? "" : " ") + std::string(right);
}

}  // namespace vp::transfer
