// The data stage of a Bulk-Only, UFI or application sequence: one buffer or
// a scatter list, walked piece by piece until the remaining length is moved.
#pragma once

#include <cstdint>

#include "ubmass98/varon_ub.h"

namespace vp::ubmass {

struct DataPiece {
    std::uint8_t* buffer;
    std::uint32_t length;
};

struct DataStage {
    std::uint8_t* buffer = nullptr;                  // without a scatter list
    const VaronUbScatterElement* scatter = nullptr;  // with one
    std::uint32_t unitSize = 0;
    std::uint32_t scatterIndex = 0;
    std::uint32_t remaining = 0;
    bool toHost = false;

    // The piece to move next; never longer than what remains.
    DataPiece nextPiece() const;
    // Accounts for a piece that moved `moved` of its `asked` bytes. True
    // when another piece follows: a short piece from the device ends the
    // stage, as does the single piece of an unscattered stage.
    bool advance(std::uint32_t asked, std::uint32_t moved);
};

// A scatter list is usable when its elements, taken in order, cover `length`
// bytes before any element of zero bytes turns up.
bool scatterCovers(const VaronUbScatterElement* list, std::uint32_t unitSize, std::uint32_t length);

}  // namespace vp::ubmass
