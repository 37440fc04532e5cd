// Formatting the recorder: only while it is connected, only after the user
// agreed, and only when it answers the identity test as the recorder does
// (removable medium, response format 1). The flash writer then rewrites the
// recorder, and the directory is read again.
#pragma once

#include <functional>

#include "platform/prompter.h"
#include "recorder_session.h"

namespace vp::transfer {

inline constexpr int kInquiryLength = 36;

enum class FormatOutcome {
    NotConnected,    // told "Voice Parlex! not connected."
    Declined,        // the user answered No
    WrongIdentity,   // the identity test failed; told the not-connected message
    FlashWriterRan,  // the flash writer ran (see its own result) and the directory was read again
};

// Runs the flash writer to its end (the window runs it modally, the
// command-line front end drives its ticks).
using RunFlashWriter = std::function<void()>;

FormatOutcome FormatRecorder(device::RecorderSession& session, Prompter& prompter,
                             const RunFlashWriter& runFlashWriter);

}  // namespace vp::transfer
