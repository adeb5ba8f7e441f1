#pragma once
// What the window does about Xlib's ways of ending the process: a lost
// connection to the server, and an error the server may send at the end of
// a run. Included by the window front-end only.
#include <X11/Xlib.h>
#include <pthread.h>

#include <atomic>
#include <csetjmp>

namespace mv::window {

// A lost connection to the X server (the server ended, or another client
// killed ours, as xkill does) reaches Xlib's I/O error handler, after which
// Xlib ends the process: no exit procedure, no trace. Every SDL call that may
// talk to the server goes through XCall instead: the handler jumps back out
// of Xlib to XCall, which reports the loss, and the window ends the run as
// closing it does. Only SDL's and Xlib's C frames lie between the two (the
// calls handed to XCall hold nothing with a destructor); the display is
// never used again by this program, and the lock Xlib keeps on it is its
// own thread's, which nothing else waits for.
//
// Once the connection is lost no XCall calls SDL again; should SDL still
// reach the dead display by itself, the handler has also replaced the
// display's exit handler (libX11 1.7 and later) with one that returns, so
// that the Xlib call only fails and the run can finish its ending. A first
// loss outside XCall (while the window is opening) ends the process as Xlib
// would, with a line saying why.
struct XConnection {
  std::jmp_buf back;
  bool armed = false;
  std::atomic<bool> lost{false};
  pthread_t thread{};
  decltype(&XSetIOErrorExitHandler) set_exit_handler = nullptr;
};
extern XConnection g_x;

// Takes over Xlib's I/O error handler, when SDL draws through X.
void CatchLostXConnection();
// Lets pass the error a late wake-up of SDL's event wait may bring at the end
// of a run; every other goes on to the handler there was. Call it before SDL
// starts its video.
void PassLateWakeUpErrors();

// Runs SDL calls that may talk to the display; false when the connection is
// lost, in them or before.
template <typename Calls>
bool XCall(const Calls& calls) {
  if (g_x.lost) return false;
  if (setjmp(g_x.back) != 0) return false;
  g_x.armed = true;
  calls();
  g_x.armed = false;
  return true;
}

}  // namespace mv::window
