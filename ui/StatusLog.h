// The status item's title in the debug log, for files that cannot include the log's header
// (Qt's `emit` macro rewrites a function of that name there).
#pragma once

#include <string>

namespace tavix {

void logStatusTitle(const std::string& title);

}  // namespace tavix
