// Marks the C entry points of the speech decoder libraries. Everything else in
// the libraries is built with hidden visibility, so these are the only symbols
// a program can bind to.
#pragma once

#if defined(__GNUC__)
#define VP_SPEECH_EXPORT __attribute__((visibility("default")))
#else
#define VP_SPEECH_EXPORT
#endif
