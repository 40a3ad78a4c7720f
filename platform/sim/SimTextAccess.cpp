#include "platform/sim/SimTextAccess.h"

namespace tavix {
namespace {

constexpr const char* kSecureSubrole = "AXSecureTextField";

class SimAccessibleElement : public AccessibleElement {
public:
    SimAccessibleElement(std::weak_ptr<SimTextField> field,
                         std::shared_ptr<const SimTextAccess::Trust> trust, Clock& clock,
                         double messagingTimeout)
        : field_(std::move(field)),
          trust_(std::move(trust)),
          clock_(clock),
          timeout_(messagingTimeout) {}

    AXStatus role(std::string& out) const override {
        return reach(Kind::identity, [&](SimTextField& field) {
            out = field.role();
            return AXStatus::success;
        });
    }
    AXStatus subrole(std::string& out) const override {
        return reach(Kind::identity, [&](SimTextField& field) {
            if (!field.isPassword()) return AXStatus::noValue;
            out = kSecureSubrole;
            return AXStatus::success;
        });
    }
    AXStatus selectedRange(TextRange& out) const override {
        return reach(Kind::selection, [&](SimTextField& field) {
            out = field.selection();
            return AXStatus::success;
        });
    }
    AXStatus setSelectedRange(TextRange range) override {
        return reach(Kind::selection, [&](SimTextField& field) {
            if (field.accessibility() == SimAxSupport::ignoresWrites) return AXStatus::success;
            return field.setSelection(range) ? AXStatus::success : AXStatus::illegalArgument;
        });
    }
    AXStatus selectedText(std::u16string& out) const override {
        return reach(Kind::content, [&](SimTextField& field) {
            TextRange range = field.selection();
            out = field.utf16().substr(static_cast<std::size_t>(range.location),
                                       static_cast<std::size_t>(range.length));
            return AXStatus::success;
        });
    }
    AXStatus setSelectedText(const std::u16string& text) override {
        return reach(Kind::content, [&](SimTextField& field) {
            if (field.accessibility() != SimAxSupport::ignoresWrites) field.writeSelectedText(text);
            return AXStatus::success;
        });
    }
    AXStatus stringForRange(TextRange range, std::u16string& out) const override {
        return reach(Kind::content, [&](SimTextField& field) {
            const std::u16string text = field.utf16();
            const auto size = static_cast<int64_t>(text.size());
            if (range.location < 0 || range.length < 0 || range.location + range.length > size) {
                return AXStatus::illegalArgument;
            }
            out = text.substr(static_cast<std::size_t>(range.location),
                              static_cast<std::size_t>(range.length));
            return AXStatus::success;
        });
    }
    AXStatus numberOfCharacters(int64_t& out) const override {
        return reach(Kind::selection, [&](SimTextField& field) {
            out = static_cast<int64_t>(field.utf16().size());
            return AXStatus::success;
        });
    }
    AXStatus isSettable(AXAttribute attribute, bool& out) const override {
        return reach(Kind::identity, [&](SimTextField& field) {
            switch (attribute) {
                case AXAttribute::value:
                case AXAttribute::selectedText:
                    if (field.accessibility() == SimAxSupport::unsupported) {
                        return AXStatus::attributeUnsupported;
                    }
                    if (field.accessibility() == SimAxSupport::busy) return AXStatus::failure;
                    out = !field.isPassword();
                    return AXStatus::success;
                case AXAttribute::selectedTextRange:
                    if (field.accessibility() == SimAxSupport::unsupported) {
                        return AXStatus::attributeUnsupported;
                    }
                    out = true;
                    return AXStatus::success;
                case AXAttribute::focusedElement:
                    out = false;
                    return AXStatus::success;
            }
            return AXStatus::attributeUnsupported;
        });
    }
    void setMessagingTimeout(double seconds) override { timeout_ = seconds; }
    bool isSameElement(const AccessibleElement& other) const override {
        const auto* sim = dynamic_cast<const SimAccessibleElement*>(&other);
        return sim && !field_.owner_before(sim->field_) && !sim->field_.owner_before(field_);
    }

private:
    // identity: role, subrole, settability; selection: the range and the length;
    // content: the text itself.
    enum class Kind { identity, selection, content };

    // Runs `operation` on the field under the desktop's lock, so that one call sees the field
    // as it was at one moment; an unresponsive application is waited for without the lock.
    template <typename Operation>
    AXStatus reach(Kind kind, Operation&& operation) const {
        if (!trust_->trusted) return AXStatus::apiDisabled;
        auto field = field_.lock();
        if (!field) return AXStatus::invalidElement;
        std::unique_lock guard(field->lock());
        switch (field->accessibility()) {
            case SimAxSupport::unresponsive:
                guard.unlock();
                clock_.sleepFor(timeout_ > 0 ? timeout_.load()
                                             : SimTextAccess::kDefaultMessagingTimeout);
                return AXStatus::cannotComplete;
            case SimAxSupport::unsupported:
                if (kind != Kind::identity) return AXStatus::attributeUnsupported;
                break;
            case SimAxSupport::supported:
            case SimAxSupport::ignoresWrites:
            case SimAxSupport::busy:
                break;
        }
        if (kind == Kind::content && field->isPassword()) return AXStatus::attributeUnsupported;
        return operation(*field);
    }

    std::weak_ptr<SimTextField> field_;
    std::shared_ptr<const SimTextAccess::Trust> trust_;
    Clock& clock_;
    std::atomic<double> timeout_;
};

}  // namespace

SimTextAccess::SimTextAccess(SimWorkspace& workspace, Clock& clock)
    : workspace_(workspace), clock_(clock) {}

bool SimTextAccess::isProcessTrusted(bool prompt) {
    const bool trusted = trust_->trusted;
    if (!trusted && prompt) ++promptCount_;
    return trusted;
}

std::shared_ptr<AccessibleElement> SimTextAccess::focusedElement(int pid, double messagingTimeout,
                                                                 AXStatus& status) {
    if (!trust_->trusted) {
        status = AXStatus::apiDisabled;
        return nullptr;
    }
    if (!workspace_.application(pid)) {
        status = AXStatus::invalidElement;
        return nullptr;
    }
    auto field = workspace_.focusedField(pid);
    if (!field) {
        status = AXStatus::noValue;
        return nullptr;
    }
    if (field->accessibility() == SimAxSupport::unresponsive) {
        clock_.sleepFor(messagingTimeout > 0 ? messagingTimeout : kDefaultMessagingTimeout);
        status = AXStatus::cannotComplete;
        return nullptr;
    }
    status = AXStatus::success;
    return std::make_shared<SimAccessibleElement>(field, trust_, clock_, messagingTimeout);
}

std::optional<TextAccessService::Rect> SimTextAccess::caretBounds(int pid) {
    auto field = workspace_.focusedField(pid);
    if (!field || !trust_->trusted) return std::nullopt;
    SimGuard guard(field->lock());
    if (field->accessibility() == SimAxSupport::unresponsive ||
        field->accessibility() == SimAxSupport::unsupported) {
        return std::nullopt;
    }
    const Rect& frame = field->frame();
    double x = frame.x + SimTextField::kClusterWidth * static_cast<double>(field->caretCluster());
    return Rect{x, frame.y, 1, frame.height};
}

}  // namespace tavix
