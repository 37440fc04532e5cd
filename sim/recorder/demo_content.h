// Content for a new simulated recorder, so that a first look at the
// application shows folders with recordings in them and a file under Other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recorder_state.h"

namespace vp::sim {

// An Other file as the recorder stores it: the 512-byte information block
// (name, size, times) followed by the file's bytes.
StoredFile MakeOtherFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                         std::uint32_t modifiedTime);

// Adds the demonstration content to `state`: AddCodedFrameRecordings, then
// AddDemoExtras. Tests use it as a recorder with a bit of everything.
void AddDemoContent(RecorderState& state);

// A few recordings in each speech mode across folders A and B (one locked).
// They are reproducible coded frames, not speech: what a new recorder gets
// when spoken recordings cannot be made.
void AddCodedFrameRecordings(RecorderState& state);

// A music recording in D (which the player refuses) and a text file under Other.
void AddDemoExtras(RecorderState& state);

}  // namespace vp::sim
