#include "support/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Larger files and deeper nesting are damage, not settings: every copy, comparison and dump of a
// value recurses once per level, so a hostile file could otherwise exhaust the stack or memory.
// The top-level object counts as the first level.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;
constexpr int kMaxNesting = 64;

// Makes a value safe to store: text becomes valid UTF-8. Returns why it cannot be stored, or
// nullptr. `level` is the nesting level the value would have in the file.
const char* sanitise(json& value, int level) {
    if (value.is_string()) {
        value = toValidUtf8(value.get_ref<const std::string&>());
    } else if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) return "a non-finite number";
    } else if (value.is_array() || value.is_object()) {
        // The file must stay readable: a deeper value would get the whole file moved aside.
        if (level > kMaxNesting) return "a value nested too deep";
        if (value.is_array()) {
            for (auto& element : value) {
                if (const char* problem = sanitise(element, level + 1)) return problem;
            }
        } else {
            json clean = json::object();
            for (auto& [key, element] : value.items()) {
                json copy = element;
                if (const char* problem = sanitise(copy, level + 1)) return problem;
                clean[toValidUtf8(key)] = std::move(copy);
            }
            value = std::move(clean);
        }
    }
    return nullptr;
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
    errno = EEXIST;
    return std::nullopt;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The lock every process holds while it reads, changes and replaces the settings file (and while
// it moves a damaged one aside). Its own file, because the settings file itself is replaced.
class ProcessLock {
public:
    bool acquire(const std::string& path, std::string& error) {
        // O_NONBLOCK: a FIFO put in its place must not stall the open.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error = "opening the lock file " + path + ": " + std::strerror(errno);
            return false;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error = "locking " + path + ": " + std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        return true;
    }
    ~ProcessLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }

private:
    int fd_ = -1;
};

// Follows symbolic links from `path` to the file they lead to, which may not exist yet. Only the
// last component matters: the settings file is replaced in the directory that holds the target.
std::optional<std::string> resolveLinks(const std::string& path, std::string& error) {
    std::filesystem::path current(path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return current.string();
            error = current.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) return current.string();
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) {
            error = "reading the link " + current.string() + ": " + ec.message();
            return std::nullopt;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    error = "too many levels of symbolic links";
    return std::nullopt;
}

std::string fileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

struct TooDeep {};

json parseSettings(const std::string& contents) {
    return json::parse(contents, [](int depth, json::parse_event_t event, json&) {
        // `depth` counts the containers around this one.
        const bool opens =
            event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && depth >= kMaxNesting) throw TooDeep{};
        return true;
    });
}

// What the settings path holds.
struct DiskState {
    enum class Kind {
        missing,  // no file: the defaults, and a save creates it
        valid,    // `values` holds its settings
        damaged,  // a regular file that is not a settings object: moved aside
        refused,  // not a regular file, or unreadable: left alone and never written over
    };
    Kind kind = Kind::missing;
    json values = json::object();
    std::string problem;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
};

DiskState readDisk(const std::string& path) {
    DiskState state;
    auto refuse = [&](std::string problem) {
        state.kind = DiskState::Kind::refused;
        state.problem = std::move(problem);
        return state;
    };
    auto damage = [&](std::string problem) {
        state.kind = DiskState::Kind::damaged;
        state.problem = std::move(problem);
        return state;
    };

    // O_NONBLOCK: opening a FIFO for reading would wait for a writer for ever.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        // No file, or a path component that is not a directory: nothing to read (saving will
        // report the path problem).
        if (errno == ENOENT || errno == ENOTDIR) return state;
        return refuse(std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return refuse(std::strerror(errno));
    state.device = status.st_dev;
    state.inode = status.st_ino;
    state.mode = status.st_mode;
    if (!S_ISREG(status.st_mode)) {
        return refuse("it is " + fileKind(status.st_mode) + ", not a regular file");
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMaxFileSize) {
        return damage("it is larger than 16 MiB");
    }

    std::string contents;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return refuse(std::strerror(errno));
        }
        contents.append(buffer, static_cast<std::size_t>(n));
        // It may still be growing.
        if (contents.size() > kMaxFileSize) return damage("it is larger than 16 MiB");
    }
    if (contents.find('\0') != std::string::npos) {
        // The parser would stop at the NUL byte and quietly drop whatever follows it.
        return damage("the file contains a NUL byte");
    }
    json parsed;
    try {
        parsed = parseSettings(contents);
    } catch (const json::exception& e) {
        return damage(e.what());
    } catch (const TooDeep&) {
        return damage("it nests more than " + std::to_string(kMaxNesting) + " levels deep");
    }
    if (!parsed.is_object()) return damage("the top level is not a JSON object");
    for (auto it = parsed.begin(); it != parsed.end();) {
        it = it->is_null() ? parsed.erase(it) : std::next(it);
    }
    state.kind = DiskState::Kind::valid;
    state.values = std::move(parsed);
    return state;
}

// The file at `target` as seen through the settings path: its state, with the link named in the
// problem when the path is a link.
DiskState readThrough(const std::string& filePath, std::string& target) {
    std::string error;
    const auto resolved = resolveLinks(filePath, error);
    if (!resolved) {
        target = filePath;
        DiskState state;
        state.kind = DiskState::Kind::refused;
        state.problem = error;
        return state;
    }
    target = *resolved;
    DiskState state = readDisk(target);
    if (!state.problem.empty() && target != filePath) {
        state.problem = "it links to " + target + ": " + state.problem;
    }
    return state;
}

// Moves the damaged file aside, but only while `target` is still the file that was judged: a
// writer that ignores the lock may have put a good one in its place since.
bool moveDamagedAside(const std::string& filePath, const std::string& target,
                      const DiskState& state) {
    struct stat now {};
    if (::lstat(target.c_str(), &now) != 0 || now.st_dev != state.device ||
        now.st_ino != state.inode) {
        log::error(LogCategory::app,
                   "Settings file {} is unreadable ({}) but was replaced while being checked; "
                   "leaving it in place for the next read",
                   filePath, state.problem);
        return false;
    }
    const auto aside = moveAside(target);
    if (!aside) {
        log::error(LogCategory::app,
                   "Settings file {} is unreadable ({}) and could not be moved aside ({}); using "
                   "the defaults without saving until the file is repaired",
                   filePath, state.problem, std::strerror(errno));
        return false;
    }
    log::error(LogCategory::app,
               "Settings file {} is unreadable ({}); moved it to {} and using the defaults",
               filePath, state.problem, *aside);
    return true;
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

// Replaces `target` with `text` so that a reader sees either the old file or the whole new one.
// `mode`: the permissions to keep (0: a new file, private to the user).
bool replaceFile(const std::string& target, const std::string& text, mode_t mode,
                 std::string& error) {
    auto fail = [&](const std::string& what, int code, const std::string& temporary) {
        error = what + ": " + std::strerror(code);
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return false;
    };
    std::string temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail("creating a temporary file beside " + target, errno, {});
    if (mode != 0) ::fchmod(fd, mode & 07777);
    if (!writeAll(fd, text) || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail("writing " + temporary, code, temporary);
    }
    if (::close(fd) != 0) return fail("closing " + temporary, errno, temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail("renaming " + temporary, errno, temporary);
    }
    // Make the rename itself durable; failing here leaves a complete file either way.
    const std::filesystem::path directory = std::filesystem::path(target).parent_path();
    const std::string directoryName = directory.empty() ? "." : directory.string();
    if (const int dirFd = ::open(directoryName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void applyChanges(json& values, const std::map<std::string, std::optional<json>>& changes) {
    for (const auto& [key, value] : changes) {
        if (value) {
            values[key] = *value;
        } else {
            values.erase(key);
        }
    }
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath)
    : filePath_(std::move(filePath)), observers_(std::make_shared<Observers>()) {
    std::lock_guard fileLock(fileMutex_);
    stored_ = load();
}

SettingsStore::~SettingsStore() = default;

// Called with fileMutex_ held. What the file holds, or nothing when it cannot be used.
json SettingsStore::load() {
    std::string target;
    DiskState state = readThrough(filePath_, target);
    if (state.kind == DiskState::Kind::damaged) {
        // Another process may be putting a good file in place right now: judge again under the
        // lock before moving anything.
        ProcessLock lock;
        std::string error;
        if (!lock.acquire(lockPath(), error)) {
            log::error(LogCategory::app,
                       "Settings file {} is unreadable ({}); using the defaults and leaving it in "
                       "place ({})",
                       filePath_, state.problem, error);
            return json::object();
        }
        state = readThrough(filePath_, target);
        if (state.kind == DiskState::Kind::damaged) moveDamagedAside(filePath_, target, state);
    }
    if (state.kind == DiskState::Kind::refused) {
        log::error(LogCategory::app,
                   "Settings file {} cannot be used ({}); using the defaults and leaving it as it "
                   "is",
                   filePath_, state.problem);
    }
    return state.kind == DiskState::Kind::valid ? std::move(state.values) : json::object();
}

// Called with fileMutex_ held: reads the file under the lock, applies pending_ and replaces it.
// `merged` receives what was written.
bool SettingsStore::save(json& merged) {
    auto fail = [&](const std::string& why) {
        log::error(LogCategory::app, "Could not save settings to {}: {}", filePath_, why);
        return false;
    };
    const std::filesystem::path directory = std::filesystem::path(filePath_).parent_path();
    std::error_code ec;
    if (!directory.empty()) std::filesystem::create_directories(directory, ec);
    if (ec) return fail("creating " + directory.string() + ": " + ec.message());

    ProcessLock lock;
    std::string error;
    if (!lock.acquire(lockPath(), error)) return fail(error);

    std::string target;
    DiskState state = readThrough(filePath_, target);
    switch (state.kind) {
        case DiskState::Kind::refused:
            return fail(state.problem + "; leaving it as it is");
        case DiskState::Kind::damaged:
            if (!moveDamagedAside(filePath_, target, state)) return false;
            state.values = json::object();
            state.mode = 0;
            break;
        case DiskState::Kind::missing:
        case DiskState::Kind::valid:
            break;
    }
    applyChanges(state.values, pending_);
    if (!replaceFile(target, serialise(state.values), state.mode, error)) return fail(error);
    merged = std::move(state.values);
    return true;
}

// Makes `values` the stored layer; returns the keys whose values changed.
std::vector<std::string> SettingsStore::replaceStored(json values) {
    std::vector<std::string> changed;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values.items()) {
        const auto old = stored_.find(key);
        if (old == stored_.end() || *old != value) changed.push_back(key);
    }
    for (const auto& [key, value] : stored_.items()) {
        if (!values.contains(key)) changed.push_back(key);
    }
    stored_ = std::move(values);
    return changed;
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
    // The value sits inside the file's top-level object.
    if (const char* problem = sanitise(value, 2)) {
        log::error(LogCategory::app, "Refusing to store {} under {}", problem, key);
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
    std::vector<std::string> changed;
    {
        // Writers take turns from the change to the rename, so the file always ends up holding
        // the newest state; readers only wait for the short in-memory change.
        std::lock_guard fileLock(fileMutex_);
        pending_[name] = std::move(value);
        json merged;
        saved = save(merged);
        if (saved) {
            pending_.clear();
        } else {
            merged = storedValues();
            applyChanges(merged, {{name, pending_[name]}});
        }
        // A save also brings in what other processes changed meanwhile.
        changed = replaceStored(std::move(merged));
    }
    // The written key first, even when its value did not change.
    std::erase(changed, name);
    changed.insert(changed.begin(), name);
    notify(changed);
    return saved;
}

void SettingsStore::reload() {
    std::vector<std::string> changed;
    {
        std::lock_guard fileLock(fileMutex_);
        json fresh = load();
        applyChanges(fresh, pending_);  // unsaved changes still stand
        changed = replaceStored(std::move(fresh));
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
