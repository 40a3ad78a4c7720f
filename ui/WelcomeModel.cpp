#include "ui/WelcomeModel.h"

#include <algorithm>
#include <string_view>

#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"

namespace tavix {

void WelcomeModel::publish(Values values) {
    values.step = std::clamp(values.step, 0, kLastStep);
    update(std::move(values));
}

void WelcomeModel::update(Values values) {
    if (values == values_) return;
    values_ = std::move(values);
    if (observer_) observer_();
}

void WelcomeModel::back() {
    Values values = values_;
    values.step = std::max(values.step - 1, 0);
    update(std::move(values));
}

void WelcomeModel::next() {
    if (values_.step >= kLastStep) {
        if (actions_.onFinish) actions_.onFinish();
        return;
    }
    Values values = values_;
    ++values.step;
    update(std::move(values));
}

void WelcomeModel::skipToLastStep() {
    Values values = values_;
    values.step = kLastStep;
    update(std::move(values));
}

void WelcomeModel::setEmail(std::string email) {
    Values values = values_;
    values.email = std::move(email);
    update(std::move(values));
}

void WelcomeModel::setEmailPurposes(EmailPurposes purposes) {
    Values values = values_;
    values.emailPurposes = purposes;
    update(std::move(values));
}

bool WelcomeModel::shouldShowWelcome(const SettingsStore& settings, ReleaseChannel channel,
                                     bool suppressed) {
    if (suppressed) return false;
    if (!settings.boolForKey(SettingsKeys::hasSeenWelcome)) return true;
    if (channel == ReleaseChannel::stable) return false;
    const auto last = settings.stringForKey(SettingsKeys::lastWelcomeChannel);
    return !last || releaseChannelFromName(*last) != channel;
}

void WelcomeModel::markSeen(SettingsStore& settings, ReleaseChannel channel) {
    settings.setBool(SettingsKeys::hasSeenWelcome, true);
    settings.setString(SettingsKeys::lastWelcomeChannel, releaseChannelName(channel));
}

namespace {

// ASCII white space and the no-break space (pasted addresses carry it).
bool holdsWhiteSpace(std::string_view text) {
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return true;
    return text.find("\xC2\xA0") != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace

bool WelcomeModel::isValidSignupEmail(std::string email) {
    const std::string_view address = trimmed(email);
    if (address.empty() || address.size() > 254 || holdsWhiteSpace(address)) return false;
    const auto at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    return !local.empty() && domain.find('.') != std::string_view::npos && domain.front() != '.' &&
           domain.back() != '.';
}

}  // namespace tavix
