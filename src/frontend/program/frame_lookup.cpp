// Linked into the program only when it is linked statically at a fixed
// address (src/frontend/CMakeLists.txt). The C run-time's start of such a
// program registers the program's frame descriptions with the unwinder,
// which then sorts every one of them at the first exception thrown: over a
// millisecond, and a lesson ends by one. The link wraps the registration
// into these, which leave it out; the unwinder then looks frames up in the
// sorted table the linker writes (--eh-frame-hdr), as in a program linked
// dynamically.
extern "C" void __wrap___register_frame_info(const void*, void*) {}
extern "C" void* __wrap___deregister_frame_info(const void*) {
  return nullptr;
}
