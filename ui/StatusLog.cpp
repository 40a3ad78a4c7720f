#include "ui/StatusLog.h"

#include "support/Log.h"

namespace tavix {

void logStatusTitle(const std::string& title) {
    log::debug(LogCategory::app, "Status: {}", title);
}

}  // namespace tavix
