#pragma once
// The command line is a front end of the file engine (files/): its code names the engine's types
// and functions as its own.

namespace hanverto::files {}
namespace hanverto::cli {
using namespace hanverto::files;
}  // namespace hanverto::cli
