#include "pipeline/CorrectionControls.h"

#include <stdexcept>
#include <utility>

namespace tavix {

CorrectionControls::CorrectionControls(std::shared_ptr<AutoSwitcher> switcher)
    : switcher_(std::move(switcher)) {
    if (!switcher_) throw std::invalid_argument("CorrectionControls needs the pipeline");
}

void CorrectionControls::setEnabled(bool enabled) {
    switcher_->setEnabled(enabled);
}

bool CorrectionControls::isEnabled() const {
    return switcher_->isEnabled();
}

bool CorrectionControls::dontSwitchRecentWord() {
    return switcher_->dontSwitchRecentWord();
}

bool CorrectionControls::toggleFrontAppExcluded() {
    return switcher_->toggleFrontAppExcluded();
}

void CorrectionControls::addNoSwitchWord(const std::string& word) {
    switcher_->addNoSwitchWord(word);
}

void CorrectionControls::recordImplicitUndo(const std::string& word) {
    switcher_->recordImplicitUndo(word);
}

void CorrectionControls::noteManualLayoutSwitch() {
    switcher_->noteManualLayoutSwitch();
}

void CorrectionControls::noteLayoutChange(const std::optional<std::string>& currentLayoutID) {
    switcher_->noteLayoutChange(currentLayoutID);
}

bool CorrectionControls::isOwnLayoutChange(
    const std::optional<std::string>& currentLayoutID) const {
    return switcher_->isOwnLayoutChange(currentLayoutID);
}

AutoSwitcher::LastReplacement CorrectionControls::lastReplacement() const {
    return switcher_->lastReplacement();
}

std::vector<std::string> CorrectionControls::publishedLanguageCodes() const {
    return switcher_->publishedLanguageCodes();
}

}  // namespace tavix
