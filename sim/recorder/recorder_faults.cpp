/*
 * Parses a faults file into a RecorderFaults, keeping every line it can use and adding one message
 * to `error` for each line it cannot. A file that cannot be opened gives no faults and no error.
 */
#include "recorder_faults.h"

#include <fstream>
#include <sstream>

namespace vp::sim {

RecorderFaults RecorderFaults::fromFile(const std::filesystem::path& path, std::string& error) {
    RecorderFaults faults;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        // Blank lines and lines whose first word begins with '#' are skipped.
        if (!(words >> key) || key.starts_with('#')) {
            continue;
        }
        std::string value;
        words >> value;
        try {
            if (key == "fail-request") {
                // Base 0 takes decimal or 0x hex such as 0xF601; a missing or non-numeric value
                // throws and is reported as a bad number.
                faults.failRequest = std::stoull(value, nullptr, 0);
            } else if (key == "fail-address") {
                faults.failAddresses.insert(static_cast<std::uint32_t>(std::stoul(value, nullptr, 0)));
            } else if (key == "unplug-after") {
                faults.unplugAfter = std::stoull(value, nullptr, 0);
            } else if (key == "unplugged") {
                faults.unplugged = true;
            } else if (key == "corrupt-signature") {
                faults.corruptSignature = true;
            } else {
                error += "unknown fault \"" + line + "\"\n";
            }
        } catch (const std::exception&) {
            error += "bad number in fault \"" + line + "\"\n";
        }
    }
    return faults;
}

}  // namespace vp::sim
