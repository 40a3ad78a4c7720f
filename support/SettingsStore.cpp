#include "support/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

using nlohmann::json;

struct SettingsStore::Observers {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<const Observer>> byId;
    std::uint64_t nextId = 1;
};

namespace {

// Pretty enough for a person editing the file; invalid UTF-8 cannot reach it (writes sanitise),
// but a replacing dump keeps a serialisation from ever throwing.
std::string serialise(const json& value) {
    return value.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

// Makes a value safe to store: text becomes valid UTF-8; false for a non-finite number.
bool sanitise(json& value) {
    if (value.is_string()) {
        value = toValidUtf8(value.get_ref<const std::string&>());
    } else if (value.is_number_float()) {
        return std::isfinite(value.get<double>());
    } else if (value.is_array()) {
        for (auto& element : value) {
            if (!sanitise(element)) return false;
        }
    } else if (value.is_object()) {
        json clean = json::object();
        for (auto& [key, element] : value.items()) {
            json copy = element;
            if (!sanitise(copy)) return false;
            clean[toValidUtf8(key)] = std::move(copy);
        }
        value = std::move(clean);
    }
    return true;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

template <typename Number>
std::optional<Number> parseWhole(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

std::int64_t clampToInt64(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!std::isfinite(value)) return 0;
    if (value >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> exactInteger(const json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    return std::nullopt;
}

std::string utcTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Renames a damaged settings file to "<file>.corrupt-<UTC time>", never over an existing file.
std::optional<std::string> moveAside(const std::string& path) {
    const std::string base = path + ".corrupt-" + utcTimestamp();
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) continue;
        if (::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
        return std::nullopt;
    }
    return std::nullopt;
}

enum class ReadResult { ok, missing, failed };

ReadResult readWholeFile(const std::string& path, std::string& contents, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file, or a path component that is not a directory: nothing to read (saving will
        // report the path problem).
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::missing;
        error = std::strerror(errno);
        return ReadResult::failed;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            return ReadResult::failed;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::ok;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath)
    : filePath_(std::move(filePath)), observers_(std::make_shared<Observers>()) {
    std::lock_guard fileLock(fileMutex_);
    stored_ = readFile();
}

SettingsStore::~SettingsStore() = default;

// Called with fileMutex_ held. A damaged file is moved aside so the user's data survives and the
// store starts from the defaults.
json SettingsStore::readFile() {
    std::string contents;
    std::string problem;
    const ReadResult result = readWholeFile(filePath_, contents, problem);
    if (result == ReadResult::missing) {
        persistenceDisabled_ = false;
        return json::object();
    }
    json parsed;
    if (result == ReadResult::ok && contents.find('\0') != std::string::npos) {
        // The parser would stop at the NUL byte and quietly drop whatever follows it.
        problem = "the file contains a NUL byte";
    } else if (result == ReadResult::ok) {
        try {
            parsed = json::parse(contents);
            if (!parsed.is_object()) problem = "the top level is not a JSON object";
        } catch (const json::exception& e) {
            problem = e.what();
        }
    }
    if (problem.empty()) {
        persistenceDisabled_ = false;
        for (auto it = parsed.begin(); it != parsed.end();) {
            it = it->is_null() ? parsed.erase(it) : std::next(it);
        }
        return parsed;
    }
    const auto aside = moveAside(filePath_);
    const int moveError = errno;
    if (aside) {
        log::error(LogCategory::app,
                   "Settings file {} is unreadable ({}); moved it to {} and using the defaults",
                   filePath_, problem, *aside);
    } else {
        // Saving now would replace the only copy of the user's settings.
        persistenceDisabled_ = true;
        log::error(LogCategory::app,
                   "Settings file {} is unreadable ({}) and could not be moved aside ({}); using "
                   "the defaults without saving until the file is repaired",
                   filePath_, problem, std::strerror(moveError));
    }
    return json::object();
}

void SettingsStore::registerDefaults(const json& defaults) {
    if (!defaults.is_object()) {
        log::error(LogCategory::app, "Ignoring settings defaults that are not a JSON object");
        return;
    }
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults.items()) defaults_[key] = value;
}

std::optional<json> SettingsStore::lookup(std::string_view key) const {
    const std::string name(key);
    std::lock_guard lock(mutex_);
    if (auto it = stored_.find(name); it != stored_.end()) return *it;
    if (auto it = defaults_.find(name); it != defaults_.end()) return *it;
    return std::nullopt;
}

std::optional<json> SettingsStore::objectForKey(std::string_view key) const {
    return lookup(key);
}

bool SettingsStore::boolForKey(std::string_view key) const {
    const auto value = lookup(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    if (value->is_string()) {
        const std::string text = asciiLower(value->get_ref<const std::string&>());
        return text == "true" || text == "yes" || text == "1";
    }
    return false;
}

std::int64_t SettingsStore::integerForKey(std::string_view key) const {
    const auto value = lookup(key);
    if (!value) return 0;
    if (const auto exact = exactInteger(*value)) return *exact;
    if (value->is_number_unsigned()) return std::numeric_limits<std::int64_t>::max();
    if (value->is_number_float()) return clampToInt64(value->get<double>());
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_string()) {
        return parseWhole<std::int64_t>(value->get_ref<const std::string&>()).value_or(0);
    }
    return 0;
}

double SettingsStore::doubleForKey(std::string_view key) const {
    const auto value = lookup(key);
    if (!value) return 0.0;
    if (value->is_number()) return value->get<double>();
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_string()) {
        const auto parsed = parseWhole<double>(value->get_ref<const std::string&>());
        return parsed && std::isfinite(*parsed) ? *parsed : 0.0;
    }
    return 0.0;
}

std::optional<std::string> SettingsStore::stringForKey(std::string_view key) const {
    const auto value = lookup(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return value->dump();
    return std::nullopt;
}

std::vector<std::string> SettingsStore::arrayForKey(std::string_view key) const {
    const auto value = lookup(key);
    if (!value || !value->is_array()) return {};
    std::vector<std::string> strings;
    strings.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_string()) return {};
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

std::map<std::string, std::int64_t> SettingsStore::dictionaryForKey(std::string_view key) const {
    const auto value = lookup(key);
    if (!value || !value->is_object()) return {};
    std::map<std::string, std::int64_t> integers;
    for (const auto& [name, element] : value->items()) {
        const auto integer = exactInteger(element);
        if (!integer) return {};
        integers.emplace(name, *integer);
    }
    return integers;
}

bool SettingsStore::hasStoredValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return stored_.contains(std::string(key));
}

json SettingsStore::storedValues() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

bool SettingsStore::setBool(std::string_view key, bool value) {
    return store(key, json(value));
}

bool SettingsStore::setInteger(std::string_view key, std::int64_t value) {
    return store(key, json(value));
}

bool SettingsStore::setDouble(std::string_view key, double value) {
    return setObject(key, value);
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
    return setObject(key, json(std::string(value)));
}

bool SettingsStore::setArray(std::string_view key, const std::vector<std::string>& value) {
    return setObject(key, json(value));
}

bool SettingsStore::setDictionary(std::string_view key,
                                  const std::map<std::string, std::int64_t>& value) {
    return setObject(key, json(value));
}

bool SettingsStore::setObject(std::string_view key, json value) {
    if (value.is_null()) return store(key, std::nullopt);
    if (!sanitise(value)) {
        log::error(LogCategory::app, "Refusing to store a non-finite number under {}", key);
        return false;
    }
    return store(key, std::move(value));
}

bool SettingsStore::removeObjectForKey(std::string_view key) {
    return store(key, std::nullopt);
}

bool SettingsStore::store(std::string_view key, std::optional<json> value) {
    const std::string name = toValidUtf8(key);
    bool saved = false;
    {
        // Writers take turns from the change to the rename, so the file always ends up holding
        // the newest state; readers only wait for the short in-memory change.
        std::lock_guard fileLock(fileMutex_);
        std::string text;
        {
            std::lock_guard lock(mutex_);
            if (value) {
                stored_[name] = std::move(*value);
            } else {
                stored_.erase(name);
            }
            text = serialise(stored_);
        }
        saved = persist(text);
    }
    notify({name});
    return saved;
}

// Called with fileMutex_ held.
bool SettingsStore::persist(const std::string& text) {
    if (persistenceDisabled_) {
        log::error(LogCategory::app, "Not saving settings: {} is damaged and still in place",
                   filePath_);
        return false;
    }

    const std::filesystem::path path(filePath_);
    const std::filesystem::path directory = path.parent_path();
    auto fail = [&](const std::string& what, int error, const std::string& temporary) {
        log::error(LogCategory::app, "Could not save settings to {}: {}: {}", filePath_, what,
                   std::strerror(error));
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return false;
    };

    std::error_code ec;
    if (!directory.empty()) std::filesystem::create_directories(directory, ec);
    if (ec) return fail("creating " + directory.string(), ec.value(), {});

    std::string temporary = filePath_ + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail("creating a temporary file", errno, {});
    if (!writeAll(fd, text) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("writing " + temporary, error, temporary);
    }
    if (::close(fd) != 0) return fail("closing " + temporary, errno, temporary);
    if (::rename(temporary.c_str(), filePath_.c_str()) != 0) {
        return fail("renaming " + temporary, errno, temporary);
    }
    // Make the rename itself durable; failing here leaves a complete file either way.
    const std::string directoryName = directory.empty() ? "." : directory.string();
    if (const int dirFd = ::open(directoryName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void SettingsStore::reload() {
    std::vector<std::string> changed;
    {
        std::lock_guard fileLock(fileMutex_);
        json fresh = readFile();
        std::lock_guard lock(mutex_);
        for (const auto& [key, value] : fresh.items()) {
            auto old = stored_.find(key);
            if (old == stored_.end() || *old != value) changed.push_back(key);
        }
        for (const auto& [key, value] : stored_.items()) {
            if (!fresh.contains(key)) changed.push_back(key);
        }
        stored_ = std::move(fresh);
    }
    notify(changed);
}

Subscription SettingsStore::observeChanges(Observer observer) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(observers_->mutex);
        id = observers_->nextId++;
        observers_->byId.emplace(id, std::make_shared<const Observer>(std::move(observer)));
    }
    return Subscription([weak = std::weak_ptr<Observers>(observers_), id] {
        if (const auto observers = weak.lock()) {
            std::lock_guard lock(observers->mutex);
            observers->byId.erase(id);
        }
    });
}

void SettingsStore::notify(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    std::vector<std::shared_ptr<const Observer>> current;
    {
        std::lock_guard lock(observers_->mutex);
        for (const auto& [id, observer] : observers_->byId) current.push_back(observer);
    }
    for (const auto& key : keys) {
        for (const auto& observer : current) (*observer)(key);
    }
}

}  // namespace tavix
