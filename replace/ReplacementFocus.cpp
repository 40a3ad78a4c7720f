#include "replace/ReplacementFocus.h"

#include "replace/AXTextReplacer.h"

namespace tavix {
namespace {
// Each cross-process call on the focus path waits at most this long for the application.
constexpr double kMessagingTimeout = 0.1;
}  // namespace

std::optional<ReplacementFocus> ReplacementFocus::capture(
    Workspace& workspace, TextAccessService* textAccess, const std::optional<std::string>& bundleID,
    std::optional<int32_t> expectedPID, bool readElement) {
    std::optional<RunningApplication> front = workspace.frontmostApplication();
    if (!front) return std::nullopt;
    if (expectedPID && *expectedPID != front->pid) return std::nullopt;
    if (bundleID && (front->bundleID.empty() || front->bundleID != *bundleID)) return std::nullopt;
    if (front->pid == workspace.currentProcessID()) return std::nullopt;
    ReplacementFocus focus{front->pid, nullptr};
    if (readElement) {
        focus.element = focusedElement(textAccess, front->pid);
        // Nothing is ever typed into a password field.
        if (focus.element && AXTextReplacer::isSecureTextField(*focus.element)) return std::nullopt;
    }
    return focus;
}

std::shared_ptr<AccessibleElement> ReplacementFocus::focusedElement(TextAccessService* textAccess,
                                                                    int32_t pid) {
    if (!textAccess) return nullptr;
    AXStatus status = AXStatus::failure;
    std::shared_ptr<AccessibleElement> element =
        textAccess->focusedElement(pid, kMessagingTimeout, status);
    if (status != AXStatus::success || !element) return nullptr;
    element->setMessagingTimeout(kMessagingTimeout);
    return element;
}

bool ReplacementFocus::check(Workspace& workspace, TextAccessService* textAccess, int32_t pid,
                             const std::shared_ptr<AccessibleElement>& element) {
    std::optional<RunningApplication> front = workspace.frontmostApplication();
    if (front && front->pid != pid) return false;
    if (!element) return true;
    std::shared_ptr<AccessibleElement> current = focusedElement(textAccess, pid);
    return !current || current->isSameElement(*element);
}

}  // namespace tavix
