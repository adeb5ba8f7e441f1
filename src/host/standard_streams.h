#pragma once
// The three standard descriptors as the program may count on them.

namespace mv {

// Points whichever of descriptors 0, 1 and 2 is closed at /dev/null. Run
// before anything is opened: a file opened while one is closed takes its
// number, and what is meant for standard error would then land in it.
void OpenClosedStandardStreams();

}  // namespace mv
