#include "platform/x11/AtspiTextAccess.h"

#include <atspi/atspi.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/Log.h"
#include "support/Unicode.h"

namespace tavix {

namespace {

// A search for the focused field looks at no more nodes than this (a large document's tree can
// hold thousands; a text field is near the top of any dialog or form).
constexpr int kSearchNodeLimit = 2000;
// Children of one node looked at in a search (tables and long lists are never text fields).
constexpr int kSearchChildLimit = 200;
// A caller waits this long beyond the time the job's calls may take.
constexpr double kWaitMargin = 0.5;
// An application whose focus nobody announced is looked at no more often than this.
constexpr double kLookAgainAfter = 2.0;
// Calls made without an element's own time-out (searches, the focus events' follow-ups).
constexpr double kDefaultMessagingTimeout = 0.25;
// Turning accessibility on starts the bus launcher, and the first call on that bus the registry;
// each answers well within these on a loaded machine.
constexpr uint64_t kEnableTimeoutMicroseconds = 5'000'000;
constexpr uint64_t kRegistryTimeoutMicroseconds = 5'000'000;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A GError owned for the length of one call.
class CallError {
public:
    ~CallError() { clear(); }
    GError** out() {
        clear();
        return &error_;
    }
    bool failed() const { return error_ != nullptr; }
    std::string message() const {
        return error_ && error_->message ? error_->message : "no reason given";
    }
    AXStatus status() const {
        if (!error_) return AXStatus::success;
        const char* message = error_->message ? error_->message : "";
        if (std::strstr(message, "NoReply") || std::strstr(message, "imeout") ||
            std::strstr(message, "did not receive a reply")) {
            return AXStatus::cannotComplete;
        }
        if (std::strstr(message, "UnknownObject") || std::strstr(message, "ServiceUnknown") ||
            std::strstr(message, "defunct")) {
            return AXStatus::invalidElement;
        }
        if (std::strstr(message, "UnknownMethod") || std::strstr(message, "UnknownInterface")) {
            return AXStatus::attributeUnsupported;
        }
        return AXStatus::failure;
    }

private:
    void clear() {
        if (error_) g_error_free(error_);
        error_ = nullptr;
    }
    GError* error_ = nullptr;
};

std::string takeString(gchar* text) {
    if (!text) return {};
    std::string result(text);
    g_free(text);
    return result;
}

// None when the application gave no states at all: a call that timed out on a busy machine
// leaves the set empty, while any live widget is at least enabled or visible.
std::optional<bool> stateOf(AtspiAccessible* accessible, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states) return std::nullopt;
    std::optional<bool> contained;
    if (!atspi_state_set_is_empty(states)) contained = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return contained;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
    return stateOf(accessible, state).value_or(false);
}

// Wakes the accessibility registry on the bus at `address` and waits for it: libatspi gives up
// on a registry that is slow to start and then aborts the process on its first call.
bool registryAnswers(const char* address, std::string& error) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address);
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    if (r >= 0) {
        sd_bus_set_method_call_timeout(bus, kRegistryTimeoutMicroseconds);
        r = sd_bus_call_method(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                               "org.freedesktop.DBus.Peer", "Ping", &callError, nullptr, "");
    }
    if (r < 0) {
        error = std::string("the accessibility registry does not answer (") +
                (callError.message ? callError.message : std::strerror(-r)) + ")";
    }
    sd_bus_error_free(&callError);
    if (bus) sd_bus_flush_close_unref(bus);
    return r >= 0;
}

// Finds the accessibility bus and turns accessibility on for the session: asking the bus's
// object starts the bus launcher where the desktop has not, and Qt applications expose their
// widgets only when it says enabled at their start. libatspi aborts the process when it finds no
// bus, so it is not started unless this succeeds.
bool prepareAccessibilityBus(std::string& error) {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return true;
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        error = std::string("no session bus (") + std::strerror(-r) + ")";
        return false;
    }
    sd_bus_set_method_call_timeout(bus, kEnableTimeoutMicroseconds);
    sd_bus_error callError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                           &callError, &reply, "");
    if (r < 0) {
        error = std::string("no accessibility bus (") +
                (callError.message ? callError.message : std::strerror(-r)) + ")";
    } else if (const char* address = nullptr; sd_bus_message_read(reply, "s", &address) < 0 ||
                                              !address || !registryAnswers(address, error)) {
        if (error.empty()) error = "the accessibility bus gave no address";
        r = -EIO;
    } else {
        int enabled = 0;
        sd_bus_error_free(&callError);
        int q = sd_bus_get_property_trivial(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status",
                                            "IsEnabled", &callError, 'b', &enabled);
        if (q >= 0 && !enabled) {
            sd_bus_error_free(&callError);
            q = sd_bus_set_property(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Status",
                                    "IsEnabled", &callError, "b", 1);
        }
        if (q < 0) {
            log::info(LogCategory::app,
                      "Accessibility could not be turned on for the session ({}): Qt "
                      "applications' fields are corrected by keystrokes",
                      callError.message ? callError.message : std::strerror(-q));
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&callError);
    sd_bus_flush_close_unref(bus);
    return r >= 0;
}

}  // namespace

// --- The AT-SPI thread -----------------------------------------------------------------------

// libatspi keeps its connection in globals and cannot be set up twice in a process (nor be torn
// down without leaking), so there is one worker per process, started at the first use and kept
// until the process ends.
class AtspiWorker : public std::enable_shared_from_this<AtspiWorker> {
public:
    // The process's worker; nullptr and the reason when the accessibility bus cannot be reached
    // (the same reason from then on: the bus does not come later to a running session).
    static std::shared_ptr<AtspiWorker> shared(std::string& error) {
        static std::mutex lock;
        // Never destroyed: its thread runs until the process ends.
        static auto* worker = new std::shared_ptr<AtspiWorker>();
        static auto* failure = new std::string();
        std::lock_guard guard(lock);
        if (!*worker && failure->empty()) {
            auto started = std::make_shared<AtspiWorker>();
            if (started->start(*failure)) *worker = std::move(started);
        }
        error = *failure;
        return *worker;
    }

    bool start(std::string& error) {
        auto started = std::make_shared<std::promise<std::string>>();
        std::future<std::string> result = started->get_future();
        std::thread thread([this, started] { run(*started); });
        error = result.get();
        if (!error.empty()) {
            thread.join();
            return false;
        }
        thread.detach();
        return true;
    }

    bool onThread() const { return std::this_thread::get_id() == threadID_; }

    // Runs `job` on the AT-SPI thread. False when the thread has ended (the job is dropped).
    bool post(std::function<void()> job) {
        std::lock_guard guard(lock_);
        if (!context_) return false;
        auto* boxed = new std::function<void()>(std::move(job));
        GSource* source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context_);
        g_source_unref(source);
        return true;
    }

    // Runs `job` on the AT-SPI thread and waits up to `waitSeconds` for its answer.
    template <typename T>
    std::optional<T> call(std::function<T()> job, double waitSeconds) {
        if (onThread()) return job();
        struct Slot {
            std::mutex lock;
            std::condition_variable done;
            std::optional<T> value;
        };
        auto slot = std::make_shared<Slot>();
        const bool posted = post([slot, job = std::move(job)] {
            T value = job();
            std::lock_guard guard(slot->lock);
            slot->value = std::move(value);
            slot->done.notify_all();
        });
        if (!posted) return std::nullopt;
        std::unique_lock guard(slot->lock);
        slot->done.wait_for(guard, std::chrono::duration<double>(waitSeconds),
                            [&] { return slot->value.has_value(); });
        return slot->value;
    }

    // AT-SPI thread: every call from now on waits at most `seconds` for the application.
    static void setMessagingTimeout(double seconds) {
        const int milliseconds = std::max(1, static_cast<int>(std::lround(seconds * 1000)));
        // No grace period for applications that have just started: a hung one must not hold
        // the thread for the bus's default 25 seconds.
        atspi_set_timeout(milliseconds, -1);
    }

    // AT-SPI thread: the focused accessible of application `pid` (a new reference), from the
    // focus events or, failing that, a search of its windows.
    AtspiAccessible* focusedAccessible(int pid, AXStatus& status) {
        auto known = focus_.find(pid);
        if (known != focus_.end() && known->second.accessible &&
            hasState(known->second.accessible, ATSPI_STATE_FOCUSED)) {
            status = AXStatus::success;
            return static_cast<AtspiAccessible*>(g_object_ref(known->second.accessible));
        }
        AtspiAccessible* found = search(pid, status);
        if (found) {
            CallError error;
            const bool password =
                atspi_accessible_get_role(found, error.out()) == ATSPI_ROLE_PASSWORD_TEXT;
            noteFocus(pid, found, password);
        } else if (status == AXStatus::noValue) {
            noteFocus(pid, nullptr, false);
        }
        return found;
    }

    // Any thread.
    bool isPasswordFieldFocused(int pid) {
        bool lookNow = false;
        {
            std::lock_guard guard(lock_);
            auto known = passwordFocused_.find(pid);
            if (known != passwordFocused_.end()) return known->second;
            const double now = steadySeconds();
            auto looked = lookedAt_.find(pid);
            if (looked == lookedAt_.end() || now - looked->second >= kLookAgainAfter) {
                lookedAt_[pid] = now;
                lookNow = true;
            }
        }
        if (lookNow) {
            std::weak_ptr<AtspiWorker> weak = weak_from_this();
            post([weak, pid] {
                auto self = weak.lock();
                if (!self) return;
                setMessagingTimeout(kDefaultMessagingTimeout);
                AXStatus status = AXStatus::failure;
                if (AtspiAccessible* found = self->focusedAccessible(pid, status)) {
                    g_object_unref(found);
                }
            });
        }
        return false;
    }

    void setPasswordFocusHandler(std::function<void()> handler) {
        const bool removed = !handler;
        {
            std::lock_guard guard(lock_);
            passwordHandler_ = std::move(handler);
        }
        // A handler that is running now finishes before its owner goes.
        if (removed) call<bool>([] { return true; }, 2.0);
    }

private:
    struct Focus {
        AtspiAccessible* accessible = nullptr;  // a reference of ours
        bool password = false;
    };

    void run(std::promise<std::string>& started) {
        threadID_ = std::this_thread::get_id();
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        // Setting up asks the registry for its listeners: let it take its time once.
        atspi_set_timeout(static_cast<int>(kRegistryTimeoutMicroseconds / 1000), -1);
        atspi_init();
        atspi_set_main_context(context);
        if (!atspi_get_a11y_bus()) {
            atspi_exit();
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
            started.set_value("the accessibility bus cannot be reached");
            return;
        }
        AtspiEventListener* listener =
            atspi_event_listener_new(&AtspiWorker::onFocusEvent, this, nullptr);
        CallError error;
        if (!atspi_event_listener_register(listener, "object:state-changed:focused", error.out())) {
            log::error(LogCategory::app, "Focus changes are not heard over AT-SPI: {}",
                       error.message());
        }
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        {
            std::lock_guard guard(lock_);
            context_ = context;
            loop_ = loop;
        }
        started.set_value({});
        g_main_loop_run(loop);
    }

    static void onFocusEvent(AtspiEvent* event, void* data) {
        auto* self = static_cast<AtspiWorker*>(data);
        if (event->source) {
            setMessagingTimeout(kDefaultMessagingTimeout);
            CallError error;
            const int pid =
                static_cast<int>(atspi_accessible_get_process_id(event->source, error.out()));
            if (!error.failed() && pid > 0) {
                if (event->detail1) {
                    const bool password = atspi_accessible_get_role(event->source, error.out()) ==
                                          ATSPI_ROLE_PASSWORD_TEXT;
                    self->noteFocus(pid, event->source, password);
                } else {
                    auto known = self->focus_.find(pid);
                    if (known != self->focus_.end() && known->second.accessible == event->source) {
                        self->noteFocus(pid, nullptr, false);
                    }
                }
            }
        }
        g_boxed_free(atspi_event_get_type(), event);
    }

    // AT-SPI thread.
    void noteFocus(int pid, AtspiAccessible* accessible, bool password) {
        Focus& focus = focus_[pid];
        if (accessible) g_object_ref(accessible);
        if (focus.accessible) g_object_unref(focus.accessible);
        focus.accessible = accessible;
        focus.password = password;
        std::function<void()> handler;
        {
            std::lock_guard guard(lock_);
            auto previous = passwordFocused_.find(pid);
            const bool changed =
                previous == passwordFocused_.end() ? password : previous->second != password;
            passwordFocused_[pid] = password;
            if (changed) handler = passwordHandler_;
        }
        if (handler) handler();
    }

    // AT-SPI thread: the node with the focused state under the application with `pid`, its
    // active windows first.
    AtspiAccessible* search(int pid, AXStatus& status) {
        AtspiAccessible* application = findApplication(pid);
        if (!application) {
            status = AXStatus::failure;
            return nullptr;
        }
        std::vector<AtspiAccessible*> windows;
        CallError error;
        const int count = atspi_accessible_get_child_count(application, error.out());
        for (int i = 0; i < std::min(count, kSearchChildLimit); ++i) {
            AtspiAccessible* window = atspi_accessible_get_child_at_index(application, i, nullptr);
            if (!window) continue;
            if (hasState(window, ATSPI_STATE_ACTIVE)) {
                windows.insert(windows.begin(), window);
            } else {
                windows.push_back(window);
            }
        }
        g_object_unref(application);

        AtspiAccessible* found = nullptr;
        int visited = 0;
        for (AtspiAccessible* window : windows) {
            if (!found) found = searchTree(window, visited);
            g_object_unref(window);
        }
        status = found ? AXStatus::success : AXStatus::noValue;
        return found;
    }

    AtspiAccessible* findApplication(int pid) {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop) return nullptr;
        // libatspi keeps what it once read of the applications, and follows only the changes of
        // the events someone listens to: read them afresh (applications come and go, and the
        // focused state moves).
        atspi_accessible_clear_cache(desktop);
        AtspiAccessible* found = nullptr;
        CallError error;
        const int count = atspi_accessible_get_child_count(desktop, error.out());
        for (int i = 0; i < count && !found; ++i) {
            AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (!application) continue;
            CallError pidError;
            const int candidate =
                static_cast<int>(atspi_accessible_get_process_id(application, pidError.out()));
            if (!pidError.failed() && candidate == pid) {
                found = application;
            } else {
                g_object_unref(application);
            }
        }
        g_object_unref(desktop);
        return found;
    }

    // Depth first; a new reference to the first focused node, or nullptr.
    AtspiAccessible* searchTree(AtspiAccessible* root, int& visited) {
        std::vector<AtspiAccessible*> stack{static_cast<AtspiAccessible*>(g_object_ref(root))};
        AtspiAccessible* found = nullptr;
        while (!stack.empty()) {
            AtspiAccessible* node = stack.back();
            stack.pop_back();
            if (found || ++visited > kSearchNodeLimit) {
                g_object_unref(node);
                continue;
            }
            AtspiStateSet* states = atspi_accessible_get_state_set(node);
            const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
            // Lists and tables that create their rows on demand are no place for a text field.
            const bool manages =
                states && atspi_state_set_contains(states, ATSPI_STATE_MANAGES_DESCENDANTS);
            if (states) g_object_unref(states);
            if (focused) {
                found = node;
                continue;
            }
            if (!manages) {
                CallError error;
                const int count = std::min(atspi_accessible_get_child_count(node, error.out()),
                                           kSearchChildLimit);
                for (int i = count - 1; i >= 0; --i) {
                    if (AtspiAccessible* child =
                            atspi_accessible_get_child_at_index(node, i, nullptr)) {
                        stack.push_back(child);
                    }
                }
            }
            g_object_unref(node);
        }
        return found;
    }

    std::thread::id threadID_;
    std::map<int, Focus> focus_;  // AT-SPI thread only

    std::mutex lock_;  // guards the fields below
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::map<int, bool> passwordFocused_;
    std::map<int, double> lookedAt_;
    std::function<void()> passwordHandler_;
};

// --- Elements --------------------------------------------------------------------------------

namespace {

// An accessible we hold a reference to; the reference is given back on the AT-SPI thread, where
// libatspi's caches live.
class HeldAccessible {
public:
    HeldAccessible(std::shared_ptr<AtspiWorker> worker, AtspiAccessible* accessible)
        : worker_(std::move(worker)), accessible_(accessible) {}
    ~HeldAccessible() {
        AtspiAccessible* accessible = accessible_;
        if (worker_->onThread()) {
            g_object_unref(accessible);
        } else {
            worker_->post([accessible] { g_object_unref(accessible); });
        }
    }
    AtspiAccessible* get() const { return accessible_; }

private:
    std::shared_ptr<AtspiWorker> worker_;
    AtspiAccessible* accessible_;
};

template <typename T>
struct Answer {
    AXStatus status = AXStatus::failure;
    T value{};
};

// AT-SPI thread: the text interfaces of an accessible, released at the end of the job.
struct TextInterfaces {
    explicit TextInterfaces(AtspiAccessible* accessible)
        : text(atspi_accessible_get_text_iface(accessible)),
          editable(atspi_accessible_get_editable_text_iface(accessible)) {}
    ~TextInterfaces() {
        if (text) g_object_unref(text);
        if (editable) g_object_unref(editable);
    }
    AtspiText* text;
    AtspiEditableText* editable;
};

class AtspiElement : public AccessibleElement {
public:
    AtspiElement(std::shared_ptr<AtspiWorker> worker, AtspiAccessible* accessible, bool utf16,
                 std::string busName, std::string path)
        : worker_(worker),
          held_(std::make_shared<HeldAccessible>(std::move(worker), accessible)),
          utf16_(utf16),
          busName_(std::move(busName)),
          path_(std::move(path)) {}

    AXStatus role(std::string& out) const override {
        return ask<std::string>(
            [](AtspiAccessible* accessible, bool) {
                CallError error;
                const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
                if (error.failed()) return Answer<std::string>{error.status(), {}};
                // Qt and GTK give single-line fields the role "text" too (Qt without saying
                // single-line; multi-line ones say so).
                const bool singleLine =
                    role == ATSPI_ROLE_TEXT && !hasState(accessible, ATSPI_STATE_MULTI_LINE);
                return Answer<std::string>{AXStatus::success,
                                           singleLine ? "AXTextField" : roleName(role)};
            },
            out);
    }

    AXStatus subrole(std::string& out) const override {
        return ask<std::string>(
            [](AtspiAccessible* accessible, bool) {
                CallError error;
                const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
                if (error.failed()) return Answer<std::string>{error.status(), {}};
                if (role != ATSPI_ROLE_PASSWORD_TEXT) {
                    return Answer<std::string>{AXStatus::noValue, {}};
                }
                return Answer<std::string>{AXStatus::success, "AXSecureTextField"};
            },
            out);
    }

    AXStatus selectedRange(TextRange& out) const override {
        return ask<TextRange>(
            [](AtspiAccessible* accessible, bool utf16) {
                TextInterfaces interfaces(accessible);
                if (!interfaces.text) return Answer<TextRange>{AXStatus::attributeUnsupported};
                CallError error;
                std::optional<std::pair<int, int>> native = selection(interfaces.text, error);
                if (!native) return Answer<TextRange>{error.status()};
                std::optional<int64_t> start = toUnits(interfaces.text, native->first, utf16);
                std::optional<int64_t> end = toUnits(interfaces.text, native->second, utf16);
                if (!start || !end) return Answer<TextRange>{AXStatus::failure};
                return Answer<TextRange>{AXStatus::success, TextRange{*start, *end - *start}};
            },
            out);
    }

    AXStatus setSelectedRange(TextRange range) override {
        if (range.location < 0 || range.length < 0) return AXStatus::illegalArgument;
        bool done = false;
        return ask<bool>(
            [range](AtspiAccessible* accessible, bool utf16) {
                TextInterfaces interfaces(accessible);
                if (!interfaces.text) return Answer<bool>{AXStatus::attributeUnsupported};
                std::optional<int> start = toNative(interfaces.text, range.location, utf16);
                std::optional<int> end =
                    toNative(interfaces.text, range.location + range.length, utf16);
                if (!start || !end) return Answer<bool>{AXStatus::illegalArgument};
                CallError error;
                const int selections = atspi_text_get_n_selections(interfaces.text, error.out());
                if (error.failed()) return Answer<bool>{error.status()};
                if (*start == *end) {
                    if (selections > 0) atspi_text_remove_selection(interfaces.text, 0, nullptr);
                    atspi_text_set_caret_offset(interfaces.text, *start, error.out());
                } else if (selections > 0) {
                    atspi_text_set_selection(interfaces.text, 0, *start, *end, error.out());
                } else {
                    atspi_text_add_selection(interfaces.text, *start, *end, error.out());
                }
                if (error.failed()) return Answer<bool>{error.status()};
                return Answer<bool>{AXStatus::success, true};
            },
            done);
    }

    AXStatus selectedText(std::u16string& out) const override {
        return ask<std::u16string>(
            [](AtspiAccessible* accessible, bool) {
                TextInterfaces interfaces(accessible);
                if (!interfaces.text) return Answer<std::u16string>{AXStatus::attributeUnsupported};
                CallError error;
                std::optional<std::pair<int, int>> native = selection(interfaces.text, error);
                if (!native) return Answer<std::u16string>{error.status()};
                std::string text = takeString(atspi_text_get_text(interfaces.text, native->first,
                                                                  native->second, error.out()));
                if (error.failed()) return Answer<std::u16string>{error.status()};
                return Answer<std::u16string>{AXStatus::success, utf8ToUtf16(text)};
            },
            out);
    }

    AXStatus setSelectedText(const std::u16string& replacement) override {
        bool done = false;
        const std::string utf8 = utf16ToUtf8(replacement);
        return ask<bool>(
            [utf8, replacement](AtspiAccessible* accessible, bool utf16) {
                TextInterfaces interfaces(accessible);
                if (!interfaces.text || !interfaces.editable) {
                    return Answer<bool>{AXStatus::attributeUnsupported};
                }
                CallError error;
                std::optional<std::pair<int, int>> native = selection(interfaces.text, error);
                if (!native) return Answer<bool>{error.status()};
                const auto [start, end] = *native;
                if (end > start && !atspi_editable_text_delete_text(interfaces.editable, start, end,
                                                                    error.out())) {
                    return Answer<bool>{error.failed() ? error.status() : AXStatus::failure};
                }
                // Qt takes the length in UTF-16 units, GTK in bytes.
                const int length = static_cast<int>(utf16 ? replacement.size() : utf8.size());
                if (!atspi_editable_text_insert_text(interfaces.editable, start, utf8.c_str(),
                                                     length, error.out())) {
                    return Answer<bool>{error.failed() ? error.status() : AXStatus::failure};
                }
                const int after =
                    start + static_cast<int>(utf16 ? replacement.size() : codePoints(utf8));
                atspi_text_set_caret_offset(interfaces.text, after, nullptr);
                return Answer<bool>{AXStatus::success, true};
            },
            done);
    }

    AXStatus stringForRange(TextRange range, std::u16string& out) const override {
        if (range.location < 0 || range.length < 0) return AXStatus::illegalArgument;
        return ask<std::u16string>(
            [range](AtspiAccessible* accessible, bool utf16) {
                TextInterfaces interfaces(accessible);
                if (!interfaces.text) return Answer<std::u16string>{AXStatus::attributeUnsupported};
                std::optional<int> start = toNative(interfaces.text, range.location, utf16);
                std::optional<int> end =
                    toNative(interfaces.text, range.location + range.length, utf16);
                if (!start || !end) return Answer<std::u16string>{AXStatus::illegalArgument};
                CallError error;
                std::string text =
                    takeString(atspi_text_get_text(interfaces.text, *start, *end, error.out()));
                if (error.failed()) return Answer<std::u16string>{error.status()};
                return Answer<std::u16string>{AXStatus::success, utf8ToUtf16(text)};
            },
            out);
    }

    AXStatus numberOfCharacters(int64_t& out) const override {
        return ask<int64_t>(
            [](AtspiAccessible* accessible, bool utf16) {
                TextInterfaces interfaces(accessible);
                if (!interfaces.text) return Answer<int64_t>{AXStatus::attributeUnsupported};
                CallError error;
                const int count = atspi_text_get_character_count(interfaces.text, error.out());
                if (error.failed()) return Answer<int64_t>{error.status()};
                if (utf16) return Answer<int64_t>{AXStatus::success, count};
                std::optional<int64_t> units = toUnits(interfaces.text, count, utf16);
                if (!units) return Answer<int64_t>{AXStatus::failure};
                return Answer<int64_t>{AXStatus::success, *units};
            },
            out);
    }

    AXStatus isSettable(AXAttribute attribute, bool& out) const override {
        if (attribute == AXAttribute::focusedElement) {
            out = false;
            return AXStatus::success;
        }
        return ask<bool>(
            [](AtspiAccessible* accessible, bool) {
                TextInterfaces interfaces(accessible);
                if (!interfaces.text || !interfaces.editable)
                    return Answer<bool>{AXStatus::success, false};
                // libatspi keeps the states it was told of, and right after the focus moves a
                // busy application's field may be cached without EDITABLE: asked afresh.
                atspi_accessible_clear_cache(accessible);
                // Unknown is no answer: a field taken for read-only would not be written.
                const std::optional<bool> editable = stateOf(accessible, ATSPI_STATE_EDITABLE);
                if (!editable) return Answer<bool>{AXStatus::failure};
                return Answer<bool>{AXStatus::success, *editable};
            },
            out);
    }

    void setMessagingTimeout(double seconds) override {
        if (seconds > 0 && std::isfinite(seconds)) timeout_ = seconds;
    }

    bool isSameElement(const AccessibleElement& other) const override {
        const auto* element = dynamic_cast<const AtspiElement*>(&other);
        return element && element->busName_ == busName_ && element->path_ == path_;
    }

    // AT-SPI thread.
    static std::optional<std::pair<int, int>> selection(AtspiText* text, CallError& error) {
        const int selections = atspi_text_get_n_selections(text, error.out());
        if (error.failed()) return std::nullopt;
        if (selections > 0) {
            AtspiRange* range = atspi_text_get_selection(text, 0, error.out());
            if (range) {
                std::pair<int, int> found{std::min(range->start_offset, range->end_offset),
                                          std::max(range->start_offset, range->end_offset)};
                g_free(range);
                if (found.second > found.first) return found;
            }
            if (error.failed()) return std::nullopt;
        }
        const int caret = atspi_text_get_caret_offset(text, error.out());
        if (error.failed() || caret < 0) return std::nullopt;
        return std::pair<int, int>{caret, caret};
    }

private:
    template <typename T, typename Job>
    AXStatus ask(Job job, T& out) const {
        std::shared_ptr<HeldAccessible> held = held_;
        const double timeout = timeout_;
        const bool utf16 = utf16_;
        std::optional<Answer<T>> answer = worker_->call<Answer<T>>(
            [held, job, timeout, utf16] {
                AtspiWorker::setMessagingTimeout(timeout);
                return job(held->get(), utf16);
            },
            timeout * 4 + kWaitMargin);
        if (!answer) return AXStatus::cannotComplete;
        if (answer->status == AXStatus::success) out = std::move(answer->value);
        return answer->status;
    }

    static std::string roleName(AtspiRole role) {
        switch (role) {
            case ATSPI_ROLE_ENTRY:
            case ATSPI_ROLE_PASSWORD_TEXT:
            case ATSPI_ROLE_SPIN_BUTTON:
                return "AXTextField";
            case ATSPI_ROLE_TEXT:
            case ATSPI_ROLE_PARAGRAPH:
            case ATSPI_ROLE_DOCUMENT_TEXT:
            case ATSPI_ROLE_TERMINAL:
                return "AXTextArea";
            default:
                return "AXUnknown";
        }
    }

    static size_t codePoints(const std::string& utf8) {
        size_t count = 0;
        for (char c : utf8) {
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
        }
        return count;
    }

    // AT-SPI thread: the toolkit's offset of `units` UTF-16 units into the text. Nothing when
    // the offset falls inside a character or beyond the text.
    static std::optional<int> toNative(AtspiText* text, int64_t units, bool utf16) {
        if (utf16 || units <= 0) return static_cast<int>(units);
        // The first `units` characters hold at least `units` UTF-16 units.
        const std::u16string head =
            utf8ToUtf16(takeString(atspi_text_get_text(text, 0, static_cast<int>(units), nullptr)));
        int64_t consumed = 0;
        int characters = 0;
        while (consumed < units && consumed < static_cast<int64_t>(head.size())) {
            const char16_t unit = head[static_cast<size_t>(consumed)];
            consumed += (unit >= 0xD800 && unit <= 0xDBFF) ? 2 : 1;
            ++characters;
        }
        if (consumed != units) return std::nullopt;
        return characters;
    }

    // AT-SPI thread: the UTF-16 units of the first `native` characters.
    static std::optional<int64_t> toUnits(AtspiText* text, int native, bool utf16) {
        if (utf16 || native <= 0) return native;
        CallError error;
        const std::string head = takeString(atspi_text_get_text(text, 0, native, error.out()));
        if (error.failed()) return std::nullopt;
        return static_cast<int64_t>(utf8ToUtf16(head).size());
    }

    std::shared_ptr<AtspiWorker> worker_;
    std::shared_ptr<HeldAccessible> held_;
    bool utf16_;
    std::string busName_;
    std::string path_;
    double timeout_ = kDefaultMessagingTimeout;
};

// AT-SPI thread: what an element needs to know of its accessible.
struct ElementFacts {
    bool utf16 = false;
    std::string busName;
    std::string path;
};

ElementFacts factsOf(AtspiAccessible* accessible) {
    ElementFacts facts;
    CallError error;
    // Asked of the application's root: Qt answers it there only.
    std::string toolkit;
    if (AtspiAccessible* application = atspi_accessible_get_application(accessible, error.out())) {
        toolkit = takeString(atspi_accessible_get_toolkit_name(application, error.out()));
        g_object_unref(application);
    }
    facts.utf16 = toolkit.size() >= 2 && g_ascii_strncasecmp(toolkit.c_str(), "qt", 2) == 0;
    const AtspiObject* object = &accessible->parent;
    if (object->app && object->app->bus_name) facts.busName = object->app->bus_name;
    if (object->path) facts.path = object->path;
    return facts;
}

}  // namespace

// --- The service -----------------------------------------------------------------------------

AtspiTextAccess::AtspiTextAccess(std::shared_ptr<AtspiWorker> worker)
    : worker_(std::move(worker)) {}

std::unique_ptr<AtspiTextAccess> AtspiTextAccess::open(std::string& error) {
    if (!prepareAccessibilityBus(error)) return nullptr;
    std::shared_ptr<AtspiWorker> worker = AtspiWorker::shared(error);
    if (!worker) return nullptr;
    return std::unique_ptr<AtspiTextAccess>(new AtspiTextAccess(std::move(worker)));
}

AtspiTextAccess::~AtspiTextAccess() {
    worker_->setPasswordFocusHandler(nullptr);
}

bool AtspiTextAccess::isProcessTrusted(bool) {
    return true;
}

std::shared_ptr<AccessibleElement> AtspiTextAccess::focusedElement(int pid, double messagingTimeout,
                                                                   AXStatus& status) {
    const double timeout = messagingTimeout > 0 ? messagingTimeout : kDefaultMessagingTimeout;
    std::shared_ptr<AtspiWorker> worker = worker_;
    struct Found {
        AXStatus status = AXStatus::failure;
        std::shared_ptr<AccessibleElement> element;
    };
    // The element is made on the AT-SPI thread: its facts come from there.
    std::optional<Found> found = worker->call<Found>(
        [worker, pid, timeout] {
            AtspiWorker::setMessagingTimeout(timeout);
            Found result;
            AtspiAccessible* accessible = worker->focusedAccessible(pid, result.status);
            if (!accessible) return result;
            ElementFacts facts = factsOf(accessible);
            auto element = std::make_shared<AtspiElement>(worker, accessible, facts.utf16,
                                                          facts.busName, facts.path);
            element->setMessagingTimeout(timeout);
            result.element = std::move(element);
            return result;
        },
        // A search may make many calls; the caller's budget decides whether it was worth it.
        timeout * 8 + kWaitMargin);
    if (!found) {
        status = AXStatus::cannotComplete;
        return nullptr;
    }
    status = found->status;
    return found->element;
}

std::optional<TextAccessService::Rect> AtspiTextAccess::caretBounds(int pid) {
    std::shared_ptr<AtspiWorker> worker = worker_;
    std::optional<std::optional<Rect>> bounds = worker->call<std::optional<Rect>>(
        [worker, pid]() -> std::optional<Rect> {
            AtspiWorker::setMessagingTimeout(kDefaultMessagingTimeout);
            AXStatus status = AXStatus::failure;
            AtspiAccessible* accessible = worker->focusedAccessible(pid, status);
            if (!accessible) return std::nullopt;
            std::optional<Rect> result;
            if (AtspiText* text = atspi_accessible_get_text_iface(accessible)) {
                CallError error;
                const int caret = atspi_text_get_caret_offset(text, error.out());
                if (!error.failed() && caret >= 0) {
                    AtspiRect* rect = atspi_text_get_character_extents(
                        text, caret, ATSPI_COORD_TYPE_SCREEN, error.out());
                    if (rect && !error.failed() && rect->height > 0) {
                        result = Rect{static_cast<double>(rect->x), static_cast<double>(rect->y),
                                      static_cast<double>(rect->width),
                                      static_cast<double>(rect->height)};
                    }
                    if (rect) g_free(rect);
                }
                g_object_unref(text);
            }
            g_object_unref(accessible);
            return result;
        },
        kDefaultMessagingTimeout * 4 + kWaitMargin);
    return bounds ? *bounds : std::nullopt;
}

bool AtspiTextAccess::isPasswordFieldFocused(int pid) {
    return worker_->isPasswordFieldFocused(pid);
}

void AtspiTextAccess::setPasswordFocusHandler(std::function<void()> handler) {
    worker_->setPasswordFocusHandler(std::move(handler));
}

}  // namespace tavix
