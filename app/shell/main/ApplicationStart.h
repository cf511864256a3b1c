#pragma once

#include <memory>

#include "appkit/Application.h"

namespace shell {

// The desktop application of the program, with what it takes from Qt set up before any window:
// the name the desktop shows for windows without a title of their own (alerts) and the decoder
// of answers' images. None when no desktop can be used (said on standard error). The entry point
// and the benchmarks that run the program in a process of their own start it so.
std::unique_ptr<appkit::Application> startApplication(int& argc, char** argv);

}  // namespace shell
