// Accessibility text access: the focused element of an application and the text operations
// the in-place replacement needs. Ranges and strings count UTF-16 units.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tavix {

enum class AXStatus {
    success = 0,
    failure,
    illegalArgument,
    invalidElement,
    cannotComplete,  // the application did not answer within the messaging time-out
    attributeUnsupported,
    noValue,
    apiDisabled,  // the process is not trusted for accessibility
    notImplemented,
};

enum class AXAttribute { value, selectedTextRange, selectedText, focusedElement };

struct TextRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    virtual AXStatus role(std::string& out) const = 0;     // "AXTextField", "AXTextArea", …
    virtual AXStatus subrole(std::string& out) const = 0;  // "AXSecureTextField" for passwords
    virtual AXStatus selectedRange(TextRange& out) const = 0;
    virtual AXStatus setSelectedRange(TextRange range) = 0;
    virtual AXStatus selectedText(std::u16string& out) const = 0;
    virtual AXStatus setSelectedText(const std::u16string& text) = 0;
    virtual AXStatus stringForRange(TextRange range, std::u16string& out) const = 0;
    virtual AXStatus numberOfCharacters(int64_t& out) const = 0;
    virtual AXStatus isSettable(AXAttribute attribute, bool& out) const = 0;
    // Seconds a call to this element may wait for its application (0 = the system default).
    virtual void setMessagingTimeout(double seconds) = 0;
    // The same element of the same application (CFEqual).
    virtual bool isSameElement(const AccessibleElement& other) const = 0;
};

class TextAccessService {
public:
    virtual ~TextAccessService() = default;
    // Is this process trusted for accessibility? With prompt, ask the user to grant it.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // The focused element of the application with this pid, asked with the given messaging
    // time-out. nullptr with the status on failure.
    virtual std::shared_ptr<AccessibleElement> focusedElement(int pid, double messagingTimeout,
                                                              AXStatus& status) = 0;
    // The caret's rectangle on screen for the focused element, when the application tells.
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    virtual std::optional<Rect> caretBounds(int pid) = 0;
};

}  // namespace tavix
