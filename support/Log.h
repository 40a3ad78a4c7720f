// Logging by category and level. Messages go to the systemd journal when it runs (with the
// category in the TAVIX_CATEGORY field and SYSLOG_IDENTIFIER=tavix), otherwise to standard error.
// Levels are per category and may change at any time from any thread.
//
//     log::info(LogCategory::app, "Launch at login {} failed: {}", what, why);
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "support/Subscription.h"

namespace tavix {

enum class LogCategory { tap, pipeline, replace, app };

// `notice` is the default level of the system log; `warning` is another name for it.
enum class LogLevel { debug, info, notice, warning = notice, error, fault };

// Where messages go besides the sinks: `automatic` picks the journal when its socket exists.
// `none` leaves only the sinks (tests that capture everything).
enum class LogOutput { automatic, journal, standardError, none };

std::string_view logCategoryName(LogCategory category);  // "tap", "pipeline", "replace", "app"
std::string_view logLevelName(LogLevel level);  // "debug", "info", "notice", "error", "fault"

// Receives every message that passes its category's level, on the logging thread, with no lock
// of the logger held.
using LogSink = std::function<void(LogCategory, LogLevel, const std::string& message)>;

namespace log {

// Messages below a category's level are dropped before they are formatted. Default: info.
void setLevel(LogCategory category, LogLevel level);
void setLevel(LogLevel level);  // every category
LogLevel level(LogCategory category);
bool isEnabled(LogCategory category, LogLevel level);

void setOutput(LogOutput output);
Subscription addSink(LogSink sink);

void write(LogCategory category, LogLevel level, std::string_view message);

template <typename... Args>
void emit(LogCategory category, LogLevel level, fmt::format_string<Args...> format,
          Args&&... args) {
    if (!isEnabled(category, level)) return;
    write(category, level, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void debug(LogCategory category, fmt::format_string<Args...> format, Args&&... args) {
    emit(category, LogLevel::debug, format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(LogCategory category, fmt::format_string<Args...> format, Args&&... args) {
    emit(category, LogLevel::info, format, std::forward<Args>(args)...);
}
template <typename... Args>
void notice(LogCategory category, fmt::format_string<Args...> format, Args&&... args) {
    emit(category, LogLevel::notice, format, std::forward<Args>(args)...);
}
template <typename... Args>
void warning(LogCategory category, fmt::format_string<Args...> format, Args&&... args) {
    emit(category, LogLevel::warning, format, std::forward<Args>(args)...);
}
template <typename... Args>
void error(LogCategory category, fmt::format_string<Args...> format, Args&&... args) {
    emit(category, LogLevel::error, format, std::forward<Args>(args)...);
}
template <typename... Args>
void fault(LogCategory category, fmt::format_string<Args...> format, Args&&... args) {
    emit(category, LogLevel::fault, format, std::forward<Args>(args)...);
}

}  // namespace log
}  // namespace tavix
