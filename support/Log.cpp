#include "support/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#ifdef TAVIX_HAVE_SYSTEMD
#include <systemd/sd-journal.h>
#endif

namespace tavix {
namespace {

constexpr std::size_t kCategoryCount = 4;

struct Sinks {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<const LogSink>> byId;
    std::uint64_t nextId = 1;
};

struct LoggerState {
    std::array<std::atomic<int>, kCategoryCount> levels;
    std::atomic<LogOutput> output{LogOutput::automatic};
    // Shared so a Subscription outliving the process-wide state at exit stays harmless.
    std::shared_ptr<Sinks> sinks = std::make_shared<Sinks>();

    LoggerState() {
        for (auto& level : levels) level = static_cast<int>(LogLevel::info);
    }
};

LoggerState& state() {
    static LoggerState* instance = new LoggerState();  // never destroyed: logging may run at exit
    return *instance;
}

std::size_t indexOf(LogCategory category) {
    return static_cast<std::size_t>(category);
}

bool journalAvailable() {
#ifdef TAVIX_HAVE_SYSTEMD
    static const bool available = ::access("/run/systemd/journal/socket", F_OK) == 0;
    return available;
#else
    return false;
#endif
}

void writeToJournal([[maybe_unused]] LogCategory category, [[maybe_unused]] LogLevel level,
                    [[maybe_unused]] std::string_view message) {
#ifdef TAVIX_HAVE_SYSTEMD
    int priority = LOG_INFO;
    switch (level) {
        case LogLevel::debug:
            priority = LOG_DEBUG;
            break;
        case LogLevel::info:
            priority = LOG_INFO;
            break;
        case LogLevel::notice:
            priority = LOG_NOTICE;
            break;
        case LogLevel::error:
            priority = LOG_ERR;
            break;
        case LogLevel::fault:
            priority = LOG_CRIT;
            break;
    }
    const std::string_view name = logCategoryName(category);
    sd_journal_send("MESSAGE=%.*s", static_cast<int>(message.size()), message.data(), "PRIORITY=%d",
                    priority, "SYSLOG_IDENTIFIER=tavix", "TAVIX_CATEGORY=%.*s",
                    static_cast<int>(name.size()), name.data(), nullptr);
#endif
}

spdlog::logger& standardErrorLogger(LogCategory category) {
    static const auto loggers = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        sink->set_pattern("%Y-%m-%d %H:%M:%S.%e tavix[%P] %n %l: %v");
        std::array<std::shared_ptr<spdlog::logger>, kCategoryCount> made;
        for (std::size_t i = 0; i < kCategoryCount; ++i) {
            made[i] = std::make_shared<spdlog::logger>(
                std::string(logCategoryName(static_cast<LogCategory>(i))), sink);
            made[i]->set_level(spdlog::level::trace);  // filtering happens before formatting
        }
        return new std::array<std::shared_ptr<spdlog::logger>, kCategoryCount>(made);
    }();
    return *(*loggers)[indexOf(category)];
}

void writeToStandardError(LogCategory category, LogLevel level, std::string_view message) {
    spdlog::level::level_enum spdLevel = spdlog::level::info;
    switch (level) {
        case LogLevel::debug:
            spdLevel = spdlog::level::debug;
            break;
        case LogLevel::info:
            spdLevel = spdlog::level::info;
            break;
        case LogLevel::notice:
            spdLevel = spdlog::level::warn;
            break;
        case LogLevel::error:
            spdLevel = spdlog::level::err;
            break;
        case LogLevel::fault:
            spdLevel = spdlog::level::critical;
            break;
    }
    standardErrorLogger(category).log(spdLevel, "{}", message);
}

}  // namespace

std::string_view logCategoryName(LogCategory category) {
    switch (category) {
        case LogCategory::tap:
            return "tap";
        case LogCategory::pipeline:
            return "pipeline";
        case LogCategory::replace:
            return "replace";
        case LogCategory::app:
            return "app";
    }
    return "app";
}

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::notice:
            return "notice";
        case LogLevel::error:
            return "error";
        case LogLevel::fault:
            return "fault";
    }
    return "info";
}

namespace log {

void setLevel(LogCategory category, LogLevel level) {
    state().levels[indexOf(category)] = static_cast<int>(level);
}

void setLevel(LogLevel level) {
    for (auto& stored : state().levels) stored = static_cast<int>(level);
}

LogLevel level(LogCategory category) {
    return static_cast<LogLevel>(state().levels[indexOf(category)].load());
}

bool isEnabled(LogCategory category, LogLevel level) {
    return static_cast<int>(level) >= state().levels[indexOf(category)].load();
}

void setOutput(LogOutput output) {
    state().output = output;
}

Subscription addSink(LogSink sink) {
    const auto sinks = state().sinks;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(sinks->mutex);
        id = sinks->nextId++;
        sinks->byId.emplace(id, std::make_shared<const LogSink>(std::move(sink)));
    }
    return Subscription([weak = std::weak_ptr<Sinks>(sinks), id] {
        if (const auto owner = weak.lock()) {
            std::lock_guard lock(owner->mutex);
            owner->byId.erase(id);
        }
    });
}

void write(LogCategory category, LogLevel level, std::string_view message) {
    if (!isEnabled(category, level)) return;
    LogOutput output = state().output;
    if (output == LogOutput::automatic) {
        output = journalAvailable() ? LogOutput::journal : LogOutput::standardError;
    }
    if (output == LogOutput::journal && !journalAvailable()) output = LogOutput::standardError;
    if (output == LogOutput::journal) writeToJournal(category, level, message);
    if (output == LogOutput::standardError) writeToStandardError(category, level, message);

    std::vector<std::shared_ptr<const LogSink>> sinks;
    {
        const auto& shared = state().sinks;
        std::lock_guard lock(shared->mutex);
        sinks.reserve(shared->byId.size());
        for (const auto& [id, sink] : shared->byId) sinks.push_back(sink);
    }
    if (sinks.empty()) return;
    const std::string text(message);
    for (const auto& sink : sinks) (*sink)(category, level, text);
}

}  // namespace log
}  // namespace tavix
