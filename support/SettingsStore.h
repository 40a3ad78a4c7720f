// The user's settings: stored values over a layer of registered defaults, persisted as one JSON
// object in $XDG_CONFIG_HOME/tavix/settings.json. Only stored values are written; the defaults
// live in memory and are registered at every launch.
//
// Reads look at the stored value first, then the registered default. Conversions:
//   boolForKey     bool as is; a number is true when non-zero; a string is true when it is
//                  "true", "yes" or "1" (any case); anything else or missing: false.
//   integerForKey  an integer as is (clamped to int64); a finite double truncated towards zero
//                  and clamped; bool 0/1; a string holding a whole decimal integer; otherwise 0.
//   doubleForKey   any number; bool 0/1; a string holding a decimal number; otherwise 0.
//   stringForKey   a string, or a number as decimal text; otherwise nullopt.
//   arrayForKey    an array only when every element is a string; otherwise empty.
//   dictionaryForKey  an object only when every value is an integer (not a bool, not a double
//                  such as 2.0); otherwise empty.
//   objectForKey   the raw value, nullopt when neither stored nor registered.
//
// Every write and removal is saved at once and then announced to the observers. Other processes
// (`tavix defaults`, a text editor) change the same file, so a save never writes this store's
// whole copy: under a lock shared by every process (flock on "<file>.lock"), it re-reads the file,
// applies only the changes this store made since its last successful save, and replaces the file
// (temporary file, fsync, rename). A symbolic link is written through: its target is replaced in
// its own directory. Writers return false when the value could not be saved; it stays in memory
// and goes to disk with the next successful save. Non-finite doubles and values nested more than
// 64 deep are refused (JSON cannot hold the first, the file would be judged damaged with the
// second), and text that is not valid UTF-8 is stored with U+FFFD in place of the bad bytes.
//
// A file that cannot be parsed, is larger than 16 MiB or nests containers more than 64 deep is
// damaged: it is moved aside as "<file>.corrupt-<UTC time>" (under the lock, and only while it is
// still the same file) and the defaults are used. A path that is not a regular file (a FIFO, a
// device, a directory) or cannot be read is refused: the defaults are used, it is left as it is,
// and saves fail until it is repaired. Both are logged with the file's name and the reason.
//
// All members are safe to call from any thread. Observers run on the writing (or reloading)
// thread, after the change, with no lock of the store held (they may read or write the store).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Subscription.h"

namespace tavix {

class SettingsStore {
public:
    using Observer = std::function<void(const std::string& key)>;

    // A store kept in `filePath` (its directory is created on the first write). Whoever wires
    // the application names the file (the user's is Paths::settingsFile()).
    explicit SettingsStore(std::string filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::string& filePath() const { return filePath_; }

    // Merges `defaults` (a JSON object) into the registered layer; later registrations win.
    // Nothing is written and no observer is called.
    void registerDefaults(const nlohmann::json& defaults);

    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::vector<std::string> arrayForKey(std::string_view key) const;
    std::map<std::string, std::int64_t> dictionaryForKey(std::string_view key) const;
    std::optional<nlohmann::json> objectForKey(std::string_view key) const;

    // Only the stored layer: whether the user (or the program) has set this key.
    bool hasStoredValue(std::string_view key) const;
    // Every stored value as one JSON object (what the settings file holds).
    nlohmann::json storedValues() const;

    bool setBool(std::string_view key, bool value);
    bool setInteger(std::string_view key, std::int64_t value);
    bool setDouble(std::string_view key, double value);
    bool setString(std::string_view key, std::string_view value);
    bool setArray(std::string_view key, const std::vector<std::string>& value);
    bool setDictionary(std::string_view key, const std::map<std::string, std::int64_t>& value);
    // Any JSON value; null removes the key.
    bool setObject(std::string_view key, nlohmann::json value);
    // Removal shows the registered default again.
    bool removeObjectForKey(std::string_view key);

    // Re-reads the file (changes made by another process, e.g. `tavix defaults`), keeps this
    // store's unsaved changes on top, then tells the observers about every key whose value
    // changed. SettingsFileWatcher says when to call it.
    void reload();

    Subscription observeChanges(Observer observer);

private:
    struct Observers;

    std::optional<nlohmann::json> lookup(std::string_view key) const;
    bool store(std::string_view key, std::optional<nlohmann::json> value);
    nlohmann::json load();
    bool save(nlohmann::json& merged);
    std::string lockPath() const { return filePath_ + ".lock"; }
    std::vector<std::string> replaceStored(nlohmann::json values);
    void notify(const std::vector<std::string>& keys);

    const std::string filePath_;

    // Lock order: fileMutex_, then the lock file, then mutex_.
    std::mutex fileMutex_;      // serialises this process's loads and saves
    mutable std::mutex mutex_;  // guards the two layers
    nlohmann::json stored_ = nlohmann::json::object();
    nlohmann::json defaults_ = nlohmann::json::object();
    // This store's changes not yet saved, by key (nullopt: removed). A save applies them over
    // what the file holds then; guarded by fileMutex_.
    std::map<std::string, std::optional<nlohmann::json>> pending_;

    std::shared_ptr<Observers> observers_;
};

}  // namespace tavix
