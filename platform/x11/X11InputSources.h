// The keyboard layouts of the X server (the InputSourceService port): the groups of the core
// keyboard's XKB keymap, the locked group as the selected one, selection through the injector
// and the server's change notices. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSources.h"
#include "platform/xkb/XkbKeyLayout.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class X11Injector;

// One group of the keymap. Its id is the xkb layout name ("us", "de(nodeadkeys)"), its name
// the one the keymap gives the group ("English (US)").
class X11InputSource : public InputSource {
public:
    X11InputSource(std::string id, std::string localizedName,
                   std::shared_ptr<const XkbKeyLayout> layout);

    const std::string& id() const override { return id_; }
    const std::string& localizedName() const override { return localizedName_; }
    InputSourceCategory category() const override {
        return InputSourceCategory::keyboardInputSource;
    }
    bool isSelectCapable() const override { return true; }
    std::shared_ptr<const KeyLayout> layoutData() const override { return layout_; }

private:
    std::string id_;
    std::string localizedName_;
    std::shared_ptr<const XkbKeyLayout> layout_;
};

// What the server says about its layouts: the keymap's group names and the _XKB_RULES_NAMES
// property (the names setxkbmap and the desktop set), which may lag behind the keymap.
struct XkbGroupNames {
    std::vector<std::string> groupNames;       // from the keymap, one per group
    std::optional<std::string> rulesLayouts;   // "us,ru" when the property is there
    std::optional<std::string> rulesVariants;  // ",phonetic"
};

// The xkb layout name of each group ("" for a group that cannot be named). The property's
// names are used when it lists as many layouts as the keymap has groups, each checked against
// the xkb registry: a layout the registry describes otherwise than the keymap names its group
// is left from an earlier keymap, and the group is named by the registry entry whose
// description is the group's name. Without a fitting property every group is named that way.
std::vector<std::string> layoutIDsOfGroups(const XkbGroupNames& names);

class X11InputSources : public InputSourceService {
public:
    // The keyboard type every translation is given (an ANSI keyboard, as the simulation's).
    static constexpr uint32_t kKeyboardType = 40;

    // Opens two connections of its own to `displayName` (one that reads the keymap, one whose
    // notices `noticeLoop` watches) and reads the layouts. Selections and the current group go
    // through `injector`, so they keep their place among the events Tavix posts. nullptr with
    // the reason in `error` when the display or its XKB cannot be used. The dispatch, the
    // injector and the loop must outlive the service.
    static std::unique_ptr<X11InputSources> create(Dispatch& dispatch, X11Injector& injector,
                                                   const std::string& displayName,
                                                   RunLoop& noticeLoop, std::string& error);
    ~X11InputSources() override;

    std::vector<InputSourceRef> enabledInputSources() override;
    InputSourceRef currentKeyboardInputSource() override;
    // Locks the source's group; false when the source is not one of the enabled ones.
    bool select(const InputSourceRef& source) override;
    Subscription onEnabledSourcesChanged(std::function<void()> callback) override;
    Subscription onSelectedSourceChanged(std::function<void()> callback) override;
    uint32_t keyboardType() const override { return kKeyboardType; }

private:
    struct Shared;
    X11InputSources(X11Injector& injector, std::shared_ptr<Shared> shared);

    X11Injector& injector_;
    std::shared_ptr<Shared> shared_;  // the notice loop's blocks hold it weakly
    SourceToken noticeSource_;
};

}  // namespace tavix
