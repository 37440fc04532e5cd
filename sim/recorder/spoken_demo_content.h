// Spoken recordings for a new simulated recorder: a few short sentences in
// each speech mode, spoken by espeak-ng and coded by the speech encoder when
// the emulator's folder is first filled, so that a newcomer playing from the
// simulated recorder hears speech rather than the noise of random frames.
#pragma once

#include <string>
#include <vector>

#include "recorder_state.h"

namespace vp::sim {

struct SpokenRecording {
    int folder;      // 1..4, A..D
    int deviceMode;  // 1 Speech LP, 2 Speech SP, 3 Speech HQ
    bool locked;
    const char* voice;  // espeak-ng voice
    const char* text;
};

// What AddSpokenDemoRecordings adds, in order: folder A holds one recording in
// each speech mode, folder B three more.
const std::vector<SpokenRecording>& SpokenDemoRecordings();

// Speaks and codes the recordings of SpokenDemoRecordings() and puts them in
// front of their folders of `state` (so they are A001, A002, ... whatever
// the folders held before). All or nothing: false (and `state` unchanged)
// when espeak-ng is not installed or a recording cannot be made; `error`
// then says why. Takes about a second.
bool AddSpokenDemoRecordings(RecorderState& state, std::string& error);

}  // namespace vp::sim
