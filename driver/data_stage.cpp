/*
 * Walks a DataStage. nextPiece gives the whole buffer, or the current scatter element clipped to
 * what remains; advance subtracts the bytes moved and steps the element index; scatterCovers
 * checks a list before a stage uses it.
 */
#include "data_stage.h"

#include <algorithm>

namespace vp::ubmass {

namespace {

std::uint64_t elementBytes(const VaronUbScatterElement& element, std::uint32_t unitSize) {
    // The product is computed in 64 bits, so two large 32-bit values cannot wrap.
    return std::uint64_t{element.count} * unitSize;
}

}  // namespace

DataPiece DataStage::nextPiece() const {
    if (scatter == nullptr)
        return DataPiece{buffer, remaining};
    const VaronUbScatterElement& element = scatter[scatterIndex];
    auto length = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(elementBytes(element, unitSize), remaining));
    return DataPiece{static_cast<std::uint8_t*>(element.buffer), length};
}

bool DataStage::advance(std::uint32_t asked, std::uint32_t moved) {
    // The min keeps `remaining` from wrapping if more bytes moved than remained.
    remaining -= std::min(moved, remaining);
    if (scatter == nullptr)
        return false;
    ++scatterIndex;
    if (toHost && moved < asked)
        return false;
    return remaining > 0;
}

bool scatterCovers(const VaronUbScatterElement* list, std::uint32_t unitSize,
                   std::uint32_t length) {
    if (list == nullptr)
        return length == 0;
    std::uint64_t covered = 0;
    // The loop stops once `length` is covered, so later elements are never read. A length of 0 is
    // true at once.
    for (std::uint32_t i = 0; covered < length; ++i) {
        std::uint64_t bytes = elementBytes(list[i], unitSize);
        if (bytes == 0 || list[i].buffer == nullptr)
            return false;
        covered += bytes;
    }
    return true;
}

}  // namespace vp::ubmass
