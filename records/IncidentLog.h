// The local record of reliability events (tap started, disabled, quarantined, breaker tripped,
// slow callbacks, replacement time-outs, start and quit): one JSON line per incident in
// "incidents.jsonl" under the state directory, rotated to "incidents.1.jsonl" past 1,000,000
// bytes. Nothing here leaves the machine, and details never carry what the user typed.
//
// record() is cheap and may be called from any thread; the file work runs on the log's serial
// queue "com.tavix.incidents", so lines appear in the order record() calls handed them over.
// Every file error is ignored and costs at most the line being written.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/RecordSupport.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class IncidentLog {
public:
    // The raw values are what the file stores under "kind"; they never change.
    enum class Kind {
        appStart,
        appTerminate,
        tapStarted,
        tapStopped,
        tapDisabled,
        tapReenabled,
        tapReenableAttempt,
        tapQuarantined,
        tapReinstalled,
        tapReinstallFailed,
        unguardedClick,
        breakerTripped,
        breakerResumed,
        callbackSlow,
        slowCall,
        blockingWatchdog,
        queueDropped,
        pendingOverflow,
        replacementTimeout,
        forceReset,
        screenLock,
        secureInput,
        switchNotLanded,
        mainStall,
        autoRelaunchSuppressed,
        layoutDesync,
    };
    static constexpr int kKindCount = 26;

    // Only integers, floating-point numbers, Booleans and strings are kept; any other value
    // (null, array, object) is left out. Floating-point values are rounded to two decimals,
    // half away from zero; infinities become "inf" / "-inf" and NaN "nan".
    using Details = std::map<std::string, nlohmann::json>;

    static constexpr std::string_view kFileName = "incidents.jsonl";
    static constexpr std::string_view kRotatedFileName = "incidents.1.jsonl";
    static constexpr std::uint64_t kRotationBytes = 1'000'000;

    // Writes into `directory` (the application passes its state directory). When
    // `mirrorsToUnifiedLog` is set each incident is also logged at error level in the "tap"
    // category, and under a test runner the log records nothing at all. The dispatch must
    // outlive the log.
    IncidentLog(Dispatch& dispatch, std::string directory, bool mirrorsToUnifiedLog);
    // Waits for the lines already handed over, then closes the file.
    ~IncidentLog();
    IncidentLog(const IncidentLog&) = delete;
    IncidentLog& operator=(const IncidentLog&) = delete;

    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view raw);

    // Returns at once; the line is written later on the log's queue.
    void record(Kind kind, const Details& details = {});

    // The last `limit` non-empty lines of the current file, oldest first; empty when the file is
    // missing or not UTF-8. The rotated file is not read. Ordered after every record() that
    // returned before it. Synchronous on the log's queue (inline when already on it).
    std::vector<std::string> recent(std::size_t limit);

    // Waits until every line handed over so far has been written.
    void flush();

    bool suppressed() const { return suppressed_; }
    const std::string& filePath() const { return filePath_; }

private:
    void writeLine(const std::string& line);
    void rotateIfNeeded();
    std::vector<std::string> readRecent(std::size_t limit) const;

    Clock& clock_;
    std::shared_ptr<DispatchQueue> queue_;
    std::string directory_;
    std::string filePath_;
    std::string rotatedPath_;
    double launchedAt_;
    bool suppressed_;
    bool mirrorsToUnifiedLog_;
    std::optional<records::files::AppendHandle> handle_;  // only on queue_
};

}  // namespace tavix
