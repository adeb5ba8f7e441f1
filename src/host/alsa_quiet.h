#pragma once
// ALSA's library reports a missing sound card on standard error by itself,
// eight lines of its own configuration's internals, before SDL can say that
// there is no device. The window says what matters in one line, and only when
// asked to (--verbose); so ALSA's own reports are turned off for the run.
// Linux only; elsewhere there is no ALSA to quieten.
#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace mv {

#if defined(__linux__)
namespace alsa_detail {
// The shape of ALSA's error handler (snd_lib_error_handler_t).
extern "C" inline void IgnoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}
}  // namespace alsa_detail
#endif

// Before SDL opens audio. The library stays loaded: SDL loads the same one.
inline void QuietenAlsa() {
#if defined(__linux__)
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(&alsa_detail::IgnoreAlsaReport);
#endif
}

}  // namespace mv
