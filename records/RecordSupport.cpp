#include "records/RecordSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <utility>

namespace tavix::records {

std::string isoTimestamp(double unixSeconds, bool withMilliseconds) {
    if (!std::isfinite(unixSeconds)) unixSeconds = 0;
    auto totalMs = static_cast<std::int64_t>(std::floor(unixSeconds * 1000.0));
    std::int64_t seconds = totalMs / 1000;
    std::int64_t millis = totalMs % 1000;
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[48];
    if (withMilliseconds) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                      static_cast<int>(millis));
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    }
    return text;
}

double roundedHalfAwayFromZero(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    // Beyond 2^52 a double has no fractional part left to round.
    if (!std::isfinite(value) || std::fabs(value * scale) >= 4503599627370496.0) return value;
    // Round the shortest decimal text of the value, not its binary expansion, so that 250.005
    // (stored as 250.00499999…) rounds to 250.01 the way a reader of the number expects.
    char text[512];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed);
    if (error != std::errc{}) return std::round(value * scale) / scale;
    std::int64_t digits = 0;
    int fractionDigits = -1;  // -1: before the decimal point
    int firstDropped = 0;
    for (const char* c = text; c != end; ++c) {
        if (*c == '.') {
            fractionDigits = 0;
            continue;
        }
        if (fractionDigits >= decimals) {
            firstDropped = *c - '0';
            break;
        }
        digits = digits * 10 + (*c - '0');
        if (fractionDigits >= 0) ++fractionDigits;
    }
    for (int f = std::max(fractionDigits, 0); f < decimals; ++f) digits *= 10;
    if (firstDropped >= 5) ++digits;
    if (digits == 0) return 0.0;
    double rounded = static_cast<double>(digits) / scale;
    return std::signbit(value) ? -rounded : rounded;
}

std::int64_t wholeNumber(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = 9223372036854774784.0;  // the largest double below 2^63
    if (value >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::string randomUUID() {
    thread_local std::mt19937_64 engine{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    std::uint64_t high = engine();
    std::uint64_t low = engine();
    high = (high & ~0xF000ull) | 0x4000ull;            // version 4
    low = (low & ~(0xC0ull << 56)) | (0x80ull << 56);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

namespace files {

bool createDirectories(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) createDirectories(path.substr(0, slash));
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::uint64_t> size(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool move(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

bool writeFully(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool writeAtomically(const std::string& path, const std::string& contents) {
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = writeFully(fd, contents) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::optional<std::string> readAll(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

AppendHandle::AppendHandle(AppendHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AppendHandle& AppendHandle::operator=(AppendHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::optional<AppendHandle> AppendHandle::open(const std::string& path, bool create) {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return std::nullopt;
    return AppendHandle(fd);
}

bool AppendHandle::append(const std::string& bytes) {
    return fd_ >= 0 && writeFully(fd_, bytes);
}

std::optional<std::uint64_t> AppendHandle::offset() const {
    if (fd_ < 0) return std::nullopt;
    off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) return std::nullopt;
    return static_cast<std::uint64_t>(position);
}

void AppendHandle::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace files
}  // namespace tavix::records
