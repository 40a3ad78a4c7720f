#include "app/ScorerWorkbench.h"

#include <set>

#include "support/WeakCall.h"

namespace tavix {

ScorerWorkbench::ScorerWorkbench(const std::vector<std::string>& layouts,
                                 const std::string& profileDirectory,
                                 const SettingsStore* settings) {
    for (const std::string& id : layouts)
        if (!desktop_.inputSources().enableLayout(id)) unknownLayouts_.push_back(id);
    layouts_ = KeyboardLayoutManager::create(desktop_.dispatch(), desktop_.inputSources());
    translator_ = std::make_shared<KeycodeTranslator>(layouts_);
    layouts_->setLayoutsChangedHook(weakCall(
        translator_, [](KeycodeTranslator& translator, const std::vector<InputSourceRef>& sources) {
            translator.rebuildCache(sources);
        }));
    layouts_->refresh();

    profiles_ = std::make_shared<LanguageProfileManager>(
        profileDirectory.empty() ? desktop_.platform().paths.profilesDir() : profileDirectory);
    profiles_->loadProfiles(std::set<std::string>(layouts.begin(), layouts.end()));
    profiles_->detectConflicts(LanguageProfileManager::buildLayoutSnapshots(layouts_));
    scorer_ = std::make_unique<LanguageScorer>(profiles_, translator_, layouts_, settings);
}

std::optional<std::vector<KeyEntry>> ScorerWorkbench::keysFor(const std::string& text,
                                                              const std::string& layout) {
    auto strokes = desktop_.keyStrokesFor(text, layout);
    if (!strokes) return std::nullopt;
    std::vector<KeyEntry> entries;
    entries.reserve(strokes->size());
    for (const SimKeyStroke& stroke : *strokes)
        entries.push_back(KeyEntry::fromEvent(stroke.keyCode, stroke.modifiers));
    return entries;
}

}  // namespace tavix
