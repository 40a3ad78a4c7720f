// The keyboard input sources of the simulated desktop (the InputSourceService port): enabled
// layouts loaded from xkb, the selected one, selection and the system's change notices. Safe to
// call from any thread (under the desktop's lock).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/InputSources.h"
#include "platform/Notice.h"
#include "platform/sim/SimLock.h"
#include "platform/xkb/XkbKeyLayout.h"

namespace tavix {

class SimInputSource : public InputSource {
public:
    SimInputSource(std::string id, std::string localizedName, InputSourceCategory category,
                   bool selectCapable, std::shared_ptr<const XkbKeyLayout> layout);

    const std::string& id() const override { return id_; }
    const std::string& localizedName() const override { return localizedName_; }
    InputSourceCategory category() const override { return category_; }
    bool isSelectCapable() const override { return selectCapable_; }
    std::shared_ptr<const KeyLayout> layoutData() const override { return layout_; }
    const std::shared_ptr<const XkbKeyLayout>& xkbLayout() const { return layout_; }

private:
    std::string id_;
    std::string localizedName_;
    InputSourceCategory category_;
    bool selectCapable_;
    std::shared_ptr<const XkbKeyLayout> layout_;
};

class SimInputSources : public InputSourceService {
public:
    // The keyboard type every translation is given (an ANSI keyboard).
    static constexpr uint32_t kKeyboardType = 40;

    explicit SimInputSources(Dispatch& dispatch, SimLockRef lock = makeSimLock());

    std::vector<InputSourceRef> enabledInputSources() override;
    InputSourceRef currentKeyboardInputSource() override { return current(); }
    // Selecting a source that is not enabled, cannot be selected or has no layout data (the
    // simulation types only with key layouts) is refused. While selects are ignored the
    // request is accepted and nothing changes, like a system that silently drops it.
    bool select(const InputSourceRef& source) override;
    Subscription onEnabledSourcesChanged(std::function<void()> callback) override {
        return enabledChanged_.subscribe(std::move(callback));
    }
    Subscription onSelectedSourceChanged(std::function<void()> callback) override {
        return selectedChanged_.subscribe(std::move(callback));
    }
    uint32_t keyboardType() const override { return kKeyboardType; }

    // Enables the xkb layout ("us", "ru", "de(nodeadkeys)") at the end of the list and answers
    // its source; the first enabled layout becomes the current one. An already enabled layout
    // is answered as is; nullptr when xkb does not know the name.
    std::shared_ptr<const SimInputSource> enableLayout(const std::string& xkbName);
    // The same with the layout already loaded (runs that build many desktops load each once).
    std::shared_ptr<const SimInputSource> enableLayout(const std::string& xkbName,
                                                       std::shared_ptr<const XkbKeyLayout> layout);
    // Adds a source without layout data (an input method, a palette) to the list.
    std::shared_ptr<const SimInputSource> enableOther(const std::string& id,
                                                      const std::string& name,
                                                      InputSourceCategory category,
                                                      bool selectCapable);
    // Removes a source; when it was the current one the first layout left takes its place.
    void disable(const std::string& id);
    // The user picks a layout by hand (the system's own switcher); false when not enabled.
    // Without `notify` the system sends no notice of the change (as some desktops do when they
    // restore a window's own layout), so whoever cached the selection drifts.
    bool selectByHand(const std::string& id, bool notify = true);
    void setIgnoresSelect(bool ignores);

    std::shared_ptr<const SimInputSource> find(const std::string& id) const;
    std::shared_ptr<const SimInputSource> current() const;
    std::string currentID() const;

private:
    void makeCurrent(std::shared_ptr<const SimInputSource> source, bool notify = true);

    const SimLockRef lock_;
    std::vector<std::shared_ptr<const SimInputSource>> enabled_;
    std::shared_ptr<const SimInputSource> current_;
    bool ignoresSelect_ = false;
    Notice<> enabledChanged_;
    Notice<> selectedChanged_;
};

}  // namespace tavix
