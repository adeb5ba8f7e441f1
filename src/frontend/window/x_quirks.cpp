#include "frontend/window/x_quirks.h"

#include <SDL.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdio>
#include <string_view>

namespace mv::window {

XConnection g_x;

namespace {

void GoOnWithoutTheDisplay(Display* /*display*/, void* /*data*/) {}

int OnXConnectionLost(Display* display) {
  const bool first = !g_x.lost.exchange(true);
  if (g_x.set_exit_handler) g_x.set_exit_handler(display, &GoOnWithoutTheDisplay, nullptr);
  if (g_x.armed && pthread_equal(pthread_self(), g_x.thread)) {
    g_x.armed = false;
    std::longjmp(g_x.back, 1);
  }
  if (first) std::fputs("morvanel: the connection to the display was lost\n", stderr);
  return 0;
}

// SDL wakes its own event wait with a message to the window sent over a
// second connection to the server; the server may take that message after the
// window is gone, at the end of a run, and Xlib's default answer to the error
// is to end the process with status 1. That one error is let pass; any other
// goes on to the handler there was before. Set before SDL starts its video,
// so that SDL keeps it under its own and puts it back when it ends.
XErrorHandler g_previous_x_error_handler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_previous_x_error_handler ? g_previous_x_error_handler(display, error) : 0;
}

}  // namespace

// Takes over Xlib's I/O error handler, when SDL draws through X. Xlib's
// functions are looked up at run time: the window program links nothing more,
// and a build whose SDL draws otherwise needs no Xlib to run.
void CatchLostXConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  auto set = reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  if (!set) return;
  g_x.thread = pthread_self();
  g_x.set_exit_handler =
      reinterpret_cast<decltype(g_x.set_exit_handler)>(dlsym(x11, "XSetIOErrorExitHandler"));
  set(&OnXConnectionLost);
}

void PassLateWakeUpErrors() {
  if (!SDL_getenv("DISPLAY")) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  auto set =
      x11 ? reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(x11, "XSetErrorHandler")) : nullptr;
  if (set) g_previous_x_error_handler = set(&OnXError);
}

}  // namespace mv::window
