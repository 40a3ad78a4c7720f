#include "platform/x11/X11InputSources.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbregistry.h>

#include <cstdarg>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/Notice.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Injector.h"
#include "support/Log.h"

namespace tavix {
namespace {

// A setxkbmap or a desktop's layout change arrives as several notices within a few
// milliseconds (the new keymap, its names, then the rules property): the keymap is read again
// once they have settled, and never later than kLongestReloadWait after the first.
constexpr double kReloadSettle = 0.15;
constexpr double kLongestReloadWait = 1.0;

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        items.push_back(first == std::string::npos ? std::string()
                                                   : item.substr(first, last - first + 1));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

void silentRegistryLog(rxkb_context*, rxkb_log_level, const char*, va_list) {}

// The xkb registry both ways: layout name ("de(nodeadkeys)") to description and back. A
// description is the name the layout's symbols give their group ("German (no dead keys)"); the
// first layout wins when two share one.
struct Registry {
    std::unordered_map<std::string, std::string> descriptionOf;
    std::unordered_map<std::string, std::string> layoutOf;
};

const Registry& registry() {
    static const Registry loaded = [] {
        Registry names;
        rxkb_context* context = rxkb_context_new(static_cast<rxkb_context_flags>(
            RXKB_CONTEXT_NO_DEFAULT_INCLUDES | RXKB_CONTEXT_LOAD_EXOTIC_RULES));
        if (context == nullptr) return names;
        rxkb_context_set_log_fn(context, silentRegistryLog);
        if (rxkb_context_include_path_append_default(context) &&
            rxkb_context_parse(context, "evdev")) {
            for (rxkb_layout* layout = rxkb_layout_first(context); layout != nullptr;
                 layout = rxkb_layout_next(layout)) {
                const char* name = rxkb_layout_get_name(layout);
                const char* variant = rxkb_layout_get_variant(layout);
                const char* description = rxkb_layout_get_description(layout);
                if (name == nullptr || description == nullptr) continue;
                std::string id = name;
                if (variant != nullptr && *variant != '\0') id += std::string("(") + variant + ")";
                names.descriptionOf.emplace(id, description);
                names.layoutOf.emplace(description, std::move(id));
            }
        }
        rxkb_context_unref(context);
        return names;
    }();
    return loaded;
}

// Whether the property's layout may be the group's: a layout the registry describes otherwise
// than the keymap names the group is left from an earlier keymap of as many groups.
bool mayNameGroup(const std::string& id, const std::string& groupName) {
    if (id.empty()) return false;
    const auto& descriptions = registry().descriptionOf;
    auto known = descriptions.find(id);
    return known == descriptions.end() || groupName.empty() || known->second == groupName;
}

std::string layoutOfGroupName(const std::string& groupName) {
    const auto& layouts = registry().layoutOf;
    auto it = layouts.find(groupName);
    return it == layouts.end() ? std::string() : it->second;
}

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

}  // namespace

std::vector<std::string> layoutIDsOfGroups(const XkbGroupNames& names) {
    const std::size_t count = names.groupNames.size();
    std::vector<std::string> ids;
    std::vector<std::string> layouts, variants;
    if (names.rulesLayouts) layouts = splitList(*names.rulesLayouts);
    if (names.rulesVariants) variants = splitList(*names.rulesVariants);
    const bool rulesFit = layouts.size() == count;
    variants.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string id;
        if (rulesFit) {
            id = layouts[i];
            if (!id.empty() && !variants[i].empty()) id += "(" + variants[i] + ")";
        }
        if (!mayNameGroup(id, names.groupNames[i])) {
            if (std::string named = layoutOfGroupName(names.groupNames[i]); !named.empty()) {
                id = std::move(named);
            }
        }
        ids.push_back(std::move(id));
    }
    return ids;
}

X11InputSource::X11InputSource(std::string id, std::string localizedName,
                               std::shared_ptr<const XkbKeyLayout> layout)
    : id_(std::move(id)), localizedName_(std::move(localizedName)), layout_(std::move(layout)) {}

// The state the service shares with the blocks on the notice loop. The keymap connection is
// used under queryMutex from any thread; the notice connection only on the notice loop.
struct X11InputSources::Shared : std::enable_shared_from_this<Shared> {
    struct Group {
        int index = 0;
        std::shared_ptr<const X11InputSource> source;
        bool operator==(const Group&) const = default;
    };

    Shared(Dispatch& dispatch, RunLoop& loop) : dispatch(dispatch), loop(loop) {}

    Dispatch& dispatch;
    RunLoop& loop;

    std::mutex queryMutex;
    std::unique_ptr<X11Display> queries;
    xcb_connection_t* xcb = nullptr;
    int32_t deviceID = -1;
    xcb_window_t root = 0;
    xcb_atom_t rulesNamesAtom = XCB_ATOM_NONE;
    std::unique_ptr<xkb_context, ContextDeleter> context;

    std::unique_ptr<X11Display> notices;
    int xkbEventBase = 0;
    Atom rulesNamesProperty = None;

    mutable std::mutex mutex;
    // The enabled sources in group order (groups without a name left out), and how many
    // groups the keymap has.
    std::vector<Group> groups;
    int groupCount = 0;

    // Used on the notice loop only (and by create before the loop sees the connection).
    InputSourceRef announcedCurrent;
    SourceToken reloadTimer;
    double reloadPendingSince = 0;

    Notice<> enabledChanged{dispatch};
    Notice<> selectedChanged{dispatch};

    // The source of a locked group. The server keeps the locked group when a keymap with fewer
    // groups comes; keys then wrap it into range, and so does this.
    std::shared_ptr<const X11InputSource> sourceOfGroup(int index) const {
        std::lock_guard guard(mutex);
        if (groupCount > 0) index = ((index % groupCount) + groupCount) % groupCount;
        for (const Group& group : groups) {
            if (group.index == index) return group.source;
        }
        return nullptr;
    }

    XkbGroupNames readGroupNames() {
        XkbGroupNames names;
        std::lock_guard guard(queryMutex);
        std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(xkb_x11_keymap_new_from_device(
            context.get(), xcb, deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap) {
            log::error(LogCategory::app, "Cannot read the X server's keymap");
            return names;
        }
        for (xkb_layout_index_t i = 0; i < xkb_keymap_num_layouts(keymap.get()); ++i) {
            const char* name = xkb_keymap_layout_get_name(keymap.get(), i);
            names.groupNames.emplace_back(name ? name : "");
        }
        xcb_get_property_cookie_t cookie =
            xcb_get_property(xcb, 0, root, rulesNamesAtom, XCB_ATOM_STRING, 0, 1024);
        xcb_generic_error_t* error = nullptr;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(xcb, cookie, &error);
        free(error);
        if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8) {
            // rules, model, layout, variant, options: each ended by a NUL.
            const char* data = static_cast<const char*>(xcb_get_property_value(reply));
            const int length = xcb_get_property_value_length(reply);
            std::vector<std::string> fields;
            std::string field;
            for (int i = 0; i < length; ++i) {
                if (data[i] == '\0') {
                    fields.push_back(std::move(field));
                    field.clear();
                } else {
                    field += data[i];
                }
            }
            if (!field.empty()) fields.push_back(std::move(field));
            if (fields.size() > 2) names.rulesLayouts = fields[2];
            if (fields.size() > 3) names.rulesVariants = fields[3];
        }
        free(reply);
        return names;
    }

    // Reads the layouts again; true when the enabled sources changed. A source whose id and
    // name stay is kept as the same object.
    bool reload() {
        const XkbGroupNames names = readGroupNames();
        if (names.groupNames.empty()) return false;
        const std::vector<std::string> ids = layoutIDsOfGroups(names);
        std::vector<Group> old;
        {
            std::lock_guard guard(mutex);
            old = groups;
        }
        std::vector<Group> fresh;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string& id = ids[i];
            const std::string& groupName = names.groupNames[i];
            if (id.empty()) {
                log::notice(LogCategory::app, "Keyboard group {} (\"{}\") has no xkb layout name",
                            i + 1, groupName);
                continue;
            }
            bool duplicate = false;
            for (const Group& group : fresh) duplicate = duplicate || group.source->id() == id;
            if (duplicate) {
                log::notice(LogCategory::app, "Keyboard group {} repeats the layout {}", i + 1, id);
                continue;
            }
            std::shared_ptr<const X11InputSource> source;
            for (const Group& group : old) {
                if (group.source->id() == id &&
                    (groupName.empty() || group.source->localizedName() == groupName)) {
                    source = group.source;
                }
            }
            if (!source) {
                auto layout = XkbKeyLayout::load(id);  // compiles a keymap: not under a lock
                if (!layout) log::notice(LogCategory::app, "xkb cannot load the layout {}", id);
                std::string shown = !groupName.empty() ? groupName
                                    : layout           ? layout->displayName()
                                                       : id;
                source =
                    std::make_shared<const X11InputSource>(id, std::move(shown), std::move(layout));
            }
            fresh.push_back(Group{static_cast<int>(i), std::move(source)});
        }
        std::lock_guard guard(mutex);
        groupCount = static_cast<int>(ids.size());
        if (fresh == groups) return false;
        groups = std::move(fresh);
        return true;
    }

    std::optional<int> queryLockedGroup() {
        std::lock_guard guard(queryMutex);
        XkbStateRec state{};
        if (XkbGetState(queries->get(), XkbUseCoreKbd, &state) != Success) return std::nullopt;
        return static_cast<int>(state.locked_group);
    }

    // Announces the selected source when the group's source is not the one announced last.
    void noteLockedGroup(int index) {
        InputSourceRef source = sourceOfGroup(index);
        if (source == announcedCurrent) return;
        announcedCurrent = std::move(source);
        selectedChanged.post();
    }

    void reloadAndAnnounce() {
        reloadTimer.reset();
        if (reload()) enabledChanged.post();
        if (auto group = queryLockedGroup()) noteLockedGroup(*group);
    }

    void scheduleReload() {
        const double now = dispatch.clock().now();
        if (reloadTimer && !reloadTimer->isCancelled()) {
            if (now - reloadPendingSince >= kLongestReloadWait - kReloadSettle) return;
        } else {
            reloadPendingSince = now;
        }
        reloadTimer = loop.addTimer(kReloadSettle, 0, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->reloadAndAnnounce();
        });
    }

    // Reads every notice the server has sent (on the notice loop).
    void pump() {
        Display* display = notices->get();
        bool keymapChanged = false;
        std::optional<int> lockedGroup;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == xkbEventBase) {
                const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
                switch (xkb.any.xkb_type) {
                    case XkbStateNotify:
                        lockedGroup = xkb.state.locked_group;
                        break;
                    case XkbNewKeyboardNotify:
                    case XkbMapNotify:
                    case XkbNamesNotify:
                        keymapChanged = true;
                        break;
                    default:
                        break;
                }
            } else if (event.type == PropertyNotify && event.xproperty.atom == rulesNamesProperty) {
                keymapChanged = true;
            }
        }
        if (keymapChanged) scheduleReload();
        // Announced at once, also while a reload is pending: that reload announces the source
        // again should the new keymap put another one at the group.
        if (lockedGroup) noteLockedGroup(*lockedGroup);
    }
};

std::unique_ptr<X11InputSources> X11InputSources::create(Dispatch& dispatch, X11Injector& injector,
                                                         const std::string& displayName,
                                                         RunLoop& noticeLoop, std::string& error) {
    auto shared = std::make_shared<Shared>(dispatch, noticeLoop);
    shared->queries = X11Display::open(displayName, error);
    if (!shared->queries) return nullptr;
    shared->notices = X11Display::open(displayName, error);
    if (!shared->notices) return nullptr;

    shared->xcb = XGetXCBConnection(shared->queries->get());
    uint8_t eventBase = 0, errorBase = 0;
    if (!xkb_x11_setup_xkb_extension(
            shared->xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, &errorBase)) {
        error = "the X server has no XKB extension (needed for keyboard layouts)";
        return nullptr;
    }
    shared->deviceID = xkb_x11_get_core_keyboard_device_id(shared->xcb);
    shared->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (shared->deviceID < 0 || !shared->context) {
        error = "the X server has no core keyboard for XKB";
        return nullptr;
    }
    shared->root = static_cast<xcb_window_t>(DefaultRootWindow(shared->queries->get()));
    static constexpr char kRulesNames[] = "_XKB_RULES_NAMES";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        shared->xcb, xcb_intern_atom(shared->xcb, 0, sizeof kRulesNames - 1, kRulesNames), nullptr);
    if (atom) shared->rulesNamesAtom = atom->atom;
    free(atom);

    // Notices are asked for before the first read, so no change falls between the two.
    Display* notices = shared->notices->get();
    int opcode = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(notices, &opcode, &shared->xkbEventBase, &xkbError, &major, &minor)) {
        error = "the X server has no XKB extension (needed for keyboard layouts)";
        return nullptr;
    }
    const unsigned long keymapNotices =
        XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbNamesNotifyMask;
    XkbSelectEvents(notices, XkbUseCoreKbd, keymapNotices | XkbStateNotifyMask,
                    keymapNotices | XkbStateNotifyMask);
    XkbSelectEventDetails(notices, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                          XkbGroupLockMask);
    shared->rulesNamesProperty = XInternAtom(notices, kRulesNames, False);
    XSelectInput(notices, DefaultRootWindow(notices), PropertyChangeMask);
    XSync(notices, False);

    shared->reload();
    if (auto group = shared->queryLockedGroup()) {
        shared->announcedCurrent = shared->sourceOfGroup(*group);
    }
    return std::unique_ptr<X11InputSources>(new X11InputSources(injector, std::move(shared)));
}

X11InputSources::X11InputSources(X11Injector& injector, std::shared_ptr<Shared> shared)
    : injector_(injector), shared_(std::move(shared)) {
    std::weak_ptr<Shared> weak = shared_;
    noticeSource_ = shared_->loop.addFdSource(shared_->notices->fd(), [weak] {
        if (auto shared = weak.lock()) shared->pump();
    });
    // Notices that arrived while the keymap was first read wait in the queue, not the socket.
    shared_->loop.perform([weak] {
        if (auto shared = weak.lock()) shared->pump();
    });
}

X11InputSources::~X11InputSources() {
    noticeSource_.reset();
    // The reload timer belongs to the notice loop's thread; it holds the state only weakly.
}

std::vector<InputSourceRef> X11InputSources::enabledInputSources() {
    std::lock_guard guard(shared_->mutex);
    std::vector<InputSourceRef> sources;
    for (const auto& group : shared_->groups) sources.push_back(group.source);
    return sources;
}

InputSourceRef X11InputSources::currentKeyboardInputSource() {
    // Through the injector's connection: the answer sees every switch posted before it.
    const int group = injector_.withDisplay([](Display* display) {
        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return -1;
        return static_cast<int>(state.locked_group);
    });
    return group < 0 ? nullptr : shared_->sourceOfGroup(group);
}

bool X11InputSources::select(const InputSourceRef& source) {
    if (!source) return false;
    int index = -1;
    {
        std::lock_guard guard(shared_->mutex);
        for (const auto& group : shared_->groups) {
            if (group.source == source || group.source->id() == source->id()) {
                index = group.index;
                break;
            }
        }
    }
    if (index < 0) {
        log::info(LogCategory::app, "Layout {} is not an enabled group: not selected",
                  source->id());
        return false;
    }
    log::debug(LogCategory::app, "Selecting layout {} (group {})", source->id(), index);
    injector_.lockGroup(index);
    return true;
}

Subscription X11InputSources::onEnabledSourcesChanged(std::function<void()> callback) {
    return shared_->enabledChanged.subscribe(std::move(callback));
}

Subscription X11InputSources::onSelectedSourceChanged(std::function<void()> callback) {
    return shared_->selectedChanged.subscribe(std::move(callback));
}

}  // namespace tavix
