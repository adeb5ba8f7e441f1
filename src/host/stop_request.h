#pragma once
// A request from outside the module to end the run: SIGINT, SIGTERM or SIGHUP,
// or a front-end that lost what it shows the run on. Every front-end ends the
// run at its next input poll when one is pending, the way closing the window
// does: the exit procedures run and the status is 255, so nothing is exported
// or saved, and the trace and the recording are written whole.
#include <string>

namespace mv {

// Makes SIGINT, SIGTERM and SIGHUP request the stop instead of killing the
// process, and ignores SIGPIPE and SIGXFSZ, so that a closed standard error
// or a file-size limit makes writes fail instead of ending the run. Once per
// process, before any library that installs handlers of its own (SDL leaves
// these alone then).
void InstallStopSignals();

// Asks for the end of the run; safe to call from any thread. The reason, when
// given, is told on standard error once, when the run ends for it.
void RequestStop(const char* reason = nullptr);

bool StopRequested();

// The reason given with the request, or empty.
std::string StopReason();

// Forgets a pending request (a new run in the same process starts clean).
void ClearStopRequest();

}  // namespace mv
