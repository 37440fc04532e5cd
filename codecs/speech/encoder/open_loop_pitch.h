// Open-loop pitch estimate: where the closed-loop search of a frame's first
// subframe starts looking.
#pragma once

namespace vp::speech {

// The lag in [min_lag, max_lag] at which x[0..length) correlates best with
// its own past (x[-max_lag - 1..-1] must be readable). When a whole fraction
// of it (a half, a third, ...) correlates nearly as well, that shorter lag is
// taken, so that the estimate follows the pitch period rather than a multiple.
int OpenLoopPitch(const double* x, int length, int min_lag, int max_lag);

}  // namespace vp::speech
