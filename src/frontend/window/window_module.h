#pragma once
// Where the program finds the window front-end when it is built as a module
// of its own (window_loader.cpp), and the one function the module exports.
#include <memory>
#include <string>

#include "frontend/program/options.h"
#include "machine/frontend.h"

namespace mv {

class Machine;

inline constexpr const char* kWindowModuleFile = "libmorvanel-window.so";
inline constexpr const char* kWindowModuleEntry = "morvanel_make_window";
// Hands over the front-end it made, or nothing with a one-line reason in error.
using WindowModuleEntry = FrontEnd* (*)(const FrontEndOptions&, Machine&, std::string& error);

}  // namespace mv
