// Hostile input from outside the program: an Other file's information block
// as the recorder could send it, made into a local file name, and a flash
// list file. The name must always be one plain path component; the list
// parser must never read out of bounds nor take more than twelve entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "file_info_block.h"
#include "flash_list.h"
#include "safe_local_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vp::device::OtherFileInfo info = vp::device::ParseOtherInfoBlock(std::span(data, size));
    const std::string name = vp::transfer::SafeLocalName(info.name, "Other001");
    const std::string direct =
        vp::transfer::SafeLocalName(std::string_view(reinterpret_cast<const char*>(data), size), "Other001");
    for (const std::string& local : {name, direct}) {
        const bool plain = !local.empty() && local != "." && local != ".." &&
                           local.find('/') == std::string::npos && local.find('\0') == std::string::npos &&
                           local.size() <= vp::transfer::kMaxLocalNameBytes;
        if (!plain) {
            std::abort();
        }
    }
    const auto list = vp::firmware::ParseFlashList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (list && list->size() > static_cast<std::size_t>(vp::firmware::kMaxFlashListEntries)) {
        std::abort();
    }
    return 0;
}
