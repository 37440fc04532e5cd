// Open-loop pitch estimate: where the closed-loop search of a frame's first
// subframe starts looking.
#pragma once

namespace vp::speech {

// The lag in [min_lag, max_lag] at which x[0..length) correlates best with
// its own past (x[-max_lag..-1] must be readable). A lag whose half, third or
// quarter correlates nearly as well gives way to that shorter lag, so that the
// estimate follows the pitch period rather than a multiple of it.
int OpenLoopPitch(const double* x, int length, int min_lag, int max_lag);

}  // namespace vp::speech
