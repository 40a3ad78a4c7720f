// The accessibility route of a replacement: select the mistyped text right before the caret in
// the focused element, write the converted text over the selection and read it back. Nothing
// is ever retyped here; when the route cannot be used it says why and the keystroke route of
// TextReplacer takes over. Ranges and lengths count UTF-16 units; texts compare in NFC.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TextAccess.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class AXTextReplacer {
public:
    AXTextReplacer() = delete;

    enum class Result {
        replaced,        // new text written and read back equal
        unverified,      // new text written, read-back not possible
        unsupported,     // the element cannot be used (no range, not settable, too slow …)
        staleContext,    // the text before the caret is not the old text, or a selection exists
        contextChanged,  // application, element or secure input changed; or a password field
        failed,          // selecting or writing failed, or the read-back differs
        cancelled,       // the mutation gate refused
    };
    // "replaced", "unverified", "unsupported", "stale_context", "context_changed", "failed",
    // "cancelled": the labels telemetry reports.
    static std::string_view label(Result result);

    // What a failed write left behind.
    enum class Inspection { oldTextInPlace, newTextInPlace, oldTextSelected, undetermined };

    // The operations the routine needs from a text element.
    class TextAccess {
    public:
        virtual ~TextAccess() = default;
        virtual std::optional<TextRange> selectedRange() = 0;
        // Both the selected range and the selected text may be set.
        virtual bool canSetSelection() = 0;
        virtual std::optional<std::u16string> string(TextRange range) = 0;
        virtual bool setSelectedRange(TextRange range) = 0;
        virtual bool setSelectedText(const std::u16string& text) = 0;
        // A selection that can be read and is not empty becomes a caret at its end.
        virtual void collapseSelection() = 0;
        virtual bool isSecureTextField() = 0;
    };

    // The operations over one accessible element.
    class ElementAccess : public TextAccess {
    public:
        explicit ElementAccess(std::shared_ptr<AccessibleElement> element)
            : element(std::move(element)) {}
        std::optional<TextRange> selectedRange() override;
        bool canSetSelection() override;
        std::optional<std::u16string> string(TextRange range) override;
        bool setSelectedRange(TextRange range) override;
        bool setSelectedText(const std::u16string& text) override;
        void collapseSelection() override;
        bool isSecureTextField() override;

        std::shared_ptr<AccessibleElement> element;
    };

    // Role or subrole "AXSecureTextField"; read failures count as not secure.
    static bool isSecureTextField(const AccessibleElement& element);

    // Everything before the first write must be done within this many seconds.
    static constexpr double kPreparationBudget = 0.25;

    // Replaces `oldText`, which must stand right before the caret with nothing selected, by
    // `newText` (UTF-8). `focusStillValid` is asked before the first write and after selecting;
    // `passMutationGate` is passed just before the first write.
    static Result replace(std::string_view oldText, std::string_view newText, TextAccess& access,
                          Clock& clock, const std::function<bool()>& focusStillValid,
                          const std::function<bool()>& passMutationGate);

    // After a failed write: is the old text still in place, the new one, the old one still
    // selected, or none of these? A lingering selection of the old text is collapsed first.
    static Inspection inspectAfterFailure(std::string_view oldText, std::string_view newText,
                                          TextAccess* access);

    // Canonical (NFC) equality of two UTF-16 texts.
    static bool textsEqual(std::u16string_view a, std::u16string_view b);
};

}  // namespace tavix
