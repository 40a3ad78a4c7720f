// Small pieces shared by the local records (incident log, statistics log): time stamps, number
// rounding, record identifiers and the file operations whose errors the records ignore.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/dispatch/Dispatch.h"

namespace tavix::records {

// "2024-05-01T12:34:56.789Z" (withMilliseconds) or "2024-05-01T12:34:56Z": UTC, truncated.
std::string isoTimestamp(double unixSeconds, bool withMilliseconds);

// Rounds to `decimals` places (0 to 6), half away from zero, as the value reads in decimal:
// 0.125 → 0.13, 250.005 → 250.01, -1.234 → -1.23. Values too large to carry a fraction and
// values that are not finite come back unchanged.
double roundedHalfAwayFromZero(double value, int decimals);

// Truncates toward zero and clamps to the 64-bit range; NaN gives 0. Durations handed to the
// records may be huge or not finite after a stall, and must not make a record invalid.
std::int64_t wholeNumber(double value);

// A fresh random UUID (version 4) as 36 upper-case characters.
std::string randomUUID();

// File operations for the record writers. Every failure is reported as false / nullopt and
// left to the caller to ignore.
namespace files {

// Creates the directory and its parents (mode 0700 for the ones it creates).
bool createDirectories(const std::string& path);
bool exists(const std::string& path);
std::optional<std::uint64_t> size(const std::string& path);
bool remove(const std::string& path);
bool move(const std::string& from, const std::string& to);
// Writes the whole file through a temporary file in the same directory and a rename, so a
// reader never sees a half-written file. Fails when the directory does not exist.
bool writeAtomically(const std::string& path, const std::string& contents);
std::optional<std::string> readAll(const std::string& path);

// An append-only descriptor (O_APPEND, mode 0600 when created). Moves, never copies.
class AppendHandle {
public:
    AppendHandle() = default;
    AppendHandle(const AppendHandle&) = delete;
    AppendHandle& operator=(const AppendHandle&) = delete;
    AppendHandle(AppendHandle&& other) noexcept;
    AppendHandle& operator=(AppendHandle&& other) noexcept;
    ~AppendHandle() { close(); }

    // Opens an existing file, or creates it when `create` is set.
    static std::optional<AppendHandle> open(const std::string& path, bool create);
    bool append(const std::string& bytes);
    // The current offset, which after an append is the end of the file.
    std::optional<std::uint64_t> offset() const;
    void close();

private:
    explicit AppendHandle(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace files
}  // namespace tavix::records
