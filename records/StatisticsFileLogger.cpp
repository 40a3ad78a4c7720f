#include "records/StatisticsFileLogger.h"

#include <utility>

namespace tavix {

StatisticsFileLogger::StatisticsFileLogger(Dispatch& dispatch, std::string logDir)
    : queue_(dispatch.makeSerialQueue("com.tavix.stats-logger", QualityOfService::utility)),
      logDir_(std::move(logDir)),
      logFile_(logDir_ + "/" + std::string(kFileName)) {}

StatisticsFileLogger::~StatisticsFileLogger() {
    flush();
    fileHandle_.reset();
}

std::string StatisticsFileLogger::rotatedFile(int n) const {
    return logDir_ + "/vexa-stats." + std::to_string(n) + ".jsonl";
}

void StatisticsFileLogger::prepareDirectory() {
    queue_->async([this] { records::files::createDirectories(logDir_); });
}

void StatisticsFileLogger::write(StatisticsRecord record) {
    queue_->async([this, record = std::move(record)] { writeOnQueue(record); });
}

void StatisticsFileLogger::closeFile() {
    if (queue_->isCurrent())
        fileHandle_.reset();
    else
        queue_->sync([this] { fileHandle_.reset(); });
}

void StatisticsFileLogger::flush() {
    if (!queue_->isCurrent()) queue_->sync([] {});
}

void StatisticsFileLogger::writeOnQueue(const StatisticsRecord& record) {
    rotateIfNeeded();
    // Text that is not UTF-8 is repaired (U+FFFD) rather than costing the record.
    std::string line =
        toJson(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    if (records::files::exists(logFile_)) {
        if (!fileHandle_) fileHandle_ = records::files::AppendHandle::open(logFile_, false);
        if (!fileHandle_) return;
        fileHandle_->append(line);
        return;
    }
    // A new file (first record, after a rotation, or after the file was deleted). The
    // directory is created here too, so a directory removed while running costs nothing.
    fileHandle_.reset();
    records::files::createDirectories(logDir_);
    records::files::writeAtomically(logFile_, line);
}

void StatisticsFileLogger::rotateIfNeeded() {
    auto size = records::files::size(logFile_);
    if (!size || *size < kMaxFileSize) return;
    fileHandle_.reset();
    records::files::remove(rotatedFile(kMaxRotatedFiles));
    for (int n = kMaxRotatedFiles - 1; n >= 1; --n)
        records::files::move(rotatedFile(n), rotatedFile(n + 1));
    records::files::move(logFile_, rotatedFile(1));
}

}  // namespace tavix
