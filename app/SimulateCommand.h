// `tavix simulate`: the measuring instrument. Every line of standard input is typed, key by key,
// into a fresh simulated desktop running the whole correction pipeline, and what the text field
// holds afterwards is printed (one line, or one JSON object with --json, per input line).
#pragma once

#include <istream>
#include <ostream>

#include "app/Commands.h"

namespace tavix {

// The command on the given streams; the exit code is 0 unless the arguments are wrong (2).
int runSimulateCommand(const Args& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tavix
