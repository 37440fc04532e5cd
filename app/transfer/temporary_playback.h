// The folder that holds the temporary playback file (a recording on the
// recorder is copied there to be played). It lies in the shared temporary
// folder, so it is made private: created with mode 0700, and an existing one
// is used only when it is a real folder (not a link) owned by this user.
#pragma once

#include <filesystem>

namespace vp::transfer {

// Creates or checks the folder of TemporaryPlaybackPath(); tightens its mode
// to 0700 when it is ours. False when it cannot be made or is not safe to use.
bool PrepareTemporaryPlaybackFolder();

// Removes the temporary playback file (the application does so when it
// closes). A link in its place is removed, not followed.
void DeleteTemporaryPlaybackFile();

}  // namespace vp::transfer
