// Appends statistics records as JSON lines to "vexa-stats.jsonl" in the state directory,
// rotating it past 5 MiB into "vexa-stats.1.jsonl" (newest) … "vexa-stats.3.jsonl" (oldest).
// All file work runs on the serial queue "com.tavix.stats-logger"; every file error is ignored
// and costs at most the record being written. The files may hold typed words, so they are
// created readable by the user only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "records/RecordSupport.h"
#include "records/StatisticsRecords.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class StatisticsFileLogger {
public:
    static constexpr std::string_view kFileName = "vexa-stats.jsonl";
    static constexpr std::uint64_t kMaxFileSize = 5'242'880;
    static constexpr int kMaxRotatedFiles = 3;

    // The dispatch must outlive the logger.
    StatisticsFileLogger(Dispatch& dispatch, std::string logDir);
    // Waits for the records already handed over, then closes the file.
    ~StatisticsFileLogger();
    StatisticsFileLogger(const StatisticsFileLogger&) = delete;
    StatisticsFileLogger& operator=(const StatisticsFileLogger&) = delete;

    // Asynchronous: creates the directory (the application calls it at launch when statistics
    // are on, and when they are switched on).
    void prepareDirectory();
    // Asynchronous: rotates when needed and appends one line.
    void write(StatisticsRecord record);
    // Synchronous: closes the file (when statistics are switched off, and at termination).
    void closeFile();
    // Waits until every record handed over so far has been written.
    void flush();

    const std::string& logDir() const { return logDir_; }
    const std::string& logFile() const { return logFile_; }
    // "vexa-stats.<n>.jsonl"
    std::string rotatedFile(int n) const;

private:
    void writeOnQueue(const StatisticsRecord& record);
    void rotateIfNeeded();

    std::shared_ptr<DispatchQueue> queue_;
    std::string logDir_;
    std::string logFile_;
    std::optional<records::files::AppendHandle> fileHandle_;  // only on queue_
};

}  // namespace tavix
