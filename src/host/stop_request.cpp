// The stop request's POSIX signal handlers.
#include "host/stop_request.h"

#include <signal.h>

#include <atomic>

namespace mv {

namespace {

// Lock-free, so the signal handler may set it.
std::atomic<bool> stop_requested{false};
std::atomic<const char*> stop_reason{nullptr};

extern "C" void OnStopSignal(int) {
  stop_requested.store(true);
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls keep a blocking read or wait from failing half-way; the
  // run looks at the flag at its next poll anyway.
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A write past the file-size limit then fails with EFBIG, which the
  // writer reports, instead of ending the run with its replacement left.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void RequestStop(const char* reason) {
  if (reason) {
    const char* none = nullptr;
    stop_reason.compare_exchange_strong(none, reason);
  }
  stop_requested.store(true);
}

bool StopRequested() {
  return stop_requested.load();
}

std::string StopReason() {
  const char* reason = stop_reason.load();
  return reason ? reason : "";
}

void ClearStopRequest() {
  stop_requested.store(false);
  stop_reason.store(nullptr);
}

}  // namespace mv
