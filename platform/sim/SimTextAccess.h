// Accessibility text access on the simulated desktop (the TextAccessService port). Elements
// are the focused fields of simulated applications; how each answers is the field's
// SimAxSupport. Password fields answer with role "AXTextField" and subrole
// "AXSecureTextField" and never reveal or take text (attributeUnsupported). Elements may be
// used from any thread; each call sees its field at one moment (under the desktop's lock).
#pragma once

#include <atomic>
#include <memory>

#include "platform/TextAccess.h"
#include "platform/sim/SimWorkspace.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class SimTextAccess : public TextAccessService {
public:
    // What an unresponsive application costs a caller that set no messaging time-out.
    static constexpr double kDefaultMessagingTimeout = 6.0;

    SimTextAccess(SimWorkspace& workspace, Clock& clock);

    bool isProcessTrusted(bool prompt) override;
    // apiDisabled when not trusted, invalidElement for an unknown pid, noValue when the
    // application has no focused field, cannotComplete (after waiting out the time-out in
    // virtual time) when it does not answer.
    std::shared_ptr<AccessibleElement> focusedElement(int pid, double messagingTimeout,
                                                      AXStatus& status) override;
    // The caret of the focused field; none when the application does not tell.
    std::optional<Rect> caretBounds(int pid) override;

    void setTrusted(bool trusted) { trust_->trusted = trusted; }
    // How often the process asked the user to grant access.
    int promptCount() const { return promptCount_; }

    struct Trust {
        std::atomic<bool> trusted = true;
    };

private:
    SimWorkspace& workspace_;
    Clock& clock_;
    std::shared_ptr<Trust> trust_ = std::make_shared<Trust>();
    std::atomic<int> promptCount_ = 0;
};

}  // namespace tavix
