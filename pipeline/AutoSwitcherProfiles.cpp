// Profile loading and readiness. The main thread asks for a load when the enabled layouts
// change; the tap thread starts it (not ready from then on); the profile-loader queue parses;
// the tap thread installs the result only if no newer load has started meanwhile.
#include "language/KeyboardLayoutManager.h"
#include "language/LayoutTextConverter.h"
#include "pipeline/AutoSwitcher.h"
#include "support/Log.h"

namespace tavix {

int maxDeferredWordsFor(SensitivityMode mode) {
    switch (mode) {
        case SensitivityMode::cautious:
            return 5;
        case SensitivityMode::balanced:
            return 4;
        case SensitivityMode::aggressive:
            return 2;
    }
    return 4;
}

void AutoSwitcher::requestProfileReload() {
    std::set<std::string> ids;
    for (const KeyboardLayout& layout : layouts_->enabledLayouts()) ids.insert(layout.id);
    // A repeated notice for the same layouts costs nothing.
    if (requestedLayoutIDs_ == ids) return;
    requestedLayoutIDs_ = ids;
    std::vector<LayoutSnapshot> snapshots = LanguageProfileManager::buildLayoutSnapshots(layouts_);
    onTapThread(
        [ids = std::move(ids), snapshots = std::move(snapshots)](AutoSwitcher& self) mutable {
            self.startProfileLoad(std::move(ids), std::move(snapshots));
        });
}

void AutoSwitcher::startProfileLoad(std::set<std::string> layoutIDs,
                                    std::vector<LayoutSnapshot> snapshots, Block completion) {
    const int generation = ++profileLoadGeneration_;
    isReady_ = false;
    resetBuffer();
    // The load touches no field of the AutoSwitcher: only what it is handed.
    ProfileLoader loader = profileLoader_;
    std::shared_ptr<KeycodeTranslator> translator = translator_;
    std::shared_ptr<KeyboardLayoutManager> layouts = layouts_;
    SettingsStore* settings = &settings_;
    std::weak_ptr<AutoSwitcher> weak = weak_from_this();
    profileLoadQueue_->async([weak, generation, loader, translator, layouts, settings,
                              layoutIDs = std::move(layoutIDs), snapshots = std::move(snapshots),
                              completion = std::move(completion)]() mutable {
        if (weak.expired()) return;
        std::shared_ptr<const LanguageProfileManager> manager = loader(layoutIDs, snapshots);
        if (!manager) manager = std::make_shared<const LanguageProfileManager>();
        auto scorer = std::make_shared<LanguageScorer>(manager, translator, layouts, settings);
        // The selection hotkey reads text through the same key tables.
        auto converter = std::make_shared<const LayoutTextConverter>(std::move(snapshots));
        if (std::shared_ptr<AutoSwitcher> self = weak.lock()) {
            self->onTapThread([generation, manager, scorer, converter,
                               completion = std::move(completion)](AutoSwitcher& me) mutable {
                if (generation == me.profileLoadGeneration_) me.textConverter_ = converter;
                me.finishProfileLoad(generation, std::move(manager), std::move(scorer),
                                     std::move(completion));
            });
        }
    });
}

void AutoSwitcher::finishProfileLoad(int generation,
                                     std::shared_ptr<const LanguageProfileManager> manager,
                                     std::shared_ptr<LanguageScorer> scorer, Block completion) {
    // Only the newest load may become active.
    if (generation != profileLoadGeneration_) return;
    resetBuffer();
    profileManager_ = std::move(manager);
    scorer_ = std::move(scorer);
    {
        std::lock_guard lock(languageCodesLock_);
        publishedLanguageCodes_.clear();
        for (const LanguageProfile& profile : profileManager_->profiles()) {
            publishedLanguageCodes_.push_back(profile.code);
        }
    }
    scorer_->setSensitivity(pendingSensitivity_);
    scorer_->reloadWordCaches();
    scorer_->reloadTriggerSettings();
    isReady_ = true;
    log::info(LogCategory::pipeline, "pipeline ready ({} profiles)",
              profileManager_->profiles().size());
    if (completion) completion();
}

void AutoSwitcher::setSensitivity(SensitivityMode mode) {
    pendingSensitivity_ = mode;
    deferral_.setCapacity(maxDeferredWordsFor(mode));
    if (scorer_) scorer_->setSensitivity(mode);
}

}  // namespace tavix
