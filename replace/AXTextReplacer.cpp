#include "replace/AXTextReplacer.h"

#include <utf8proc.h>

#include <cstdlib>

#include "support/Unicode.h"

namespace tavix {
namespace {

constexpr const char* kSecureTextField = "AXSecureTextField";

std::string composed(std::u16string_view text) {
    std::string utf8 = utf16ToUtf8(text);
    utf8proc_uint8_t* nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str()));
    // Only an allocation failure gives no result; the raw text is the best we have then.
    if (!nfc) return utf8;
    std::string result(reinterpret_cast<const char*>(nfc));
    std::free(nfc);
    return result;
}

int64_t units(const std::u16string& text) {
    return static_cast<int64_t>(text.size());
}

// Does `text` stand right before the caret?
bool standsBeforeCaret(AXTextReplacer::TextAccess& access, int64_t caret,
                       const std::u16string& text) {
    const int64_t start = caret - units(text);
    if (start < 0) return false;
    std::optional<std::u16string> found = access.string(TextRange{start, units(text)});
    return found && AXTextReplacer::textsEqual(*found, text);
}

AXTextReplacer::Inspection classify(AXTextReplacer::TextAccess& access,
                                    const std::u16string& oldText, const std::u16string& newText) {
    using Inspection = AXTextReplacer::Inspection;
    std::optional<TextRange> range = access.selectedRange();
    if (!range) return Inspection::undetermined;
    if (range->length < 1) {
        if (standsBeforeCaret(access, range->location, oldText)) return Inspection::oldTextInPlace;
        if (standsBeforeCaret(access, range->location, newText)) return Inspection::newTextInPlace;
        return Inspection::undetermined;
    }
    if (range->length == units(oldText)) {
        std::optional<std::u16string> selected = access.string(*range);
        if (selected && AXTextReplacer::textsEqual(*selected, oldText)) {
            return Inspection::oldTextSelected;
        }
    }
    return Inspection::undetermined;
}

}  // namespace

std::string_view AXTextReplacer::label(Result result) {
    switch (result) {
        case Result::replaced:
            return "replaced";
        case Result::unverified:
            return "unverified";
        case Result::unsupported:
            return "unsupported";
        case Result::staleContext:
            return "stale_context";
        case Result::contextChanged:
            return "context_changed";
        case Result::failed:
            return "failed";
        case Result::cancelled:
            return "cancelled";
    }
    return "unsupported";
}

bool AXTextReplacer::textsEqual(std::u16string_view a, std::u16string_view b) {
    return a == b || composed(a) == composed(b);
}

bool AXTextReplacer::isSecureTextField(const AccessibleElement& element) {
    std::string value;
    if (element.role(value) == AXStatus::success && value == kSecureTextField) return true;
    value.clear();
    return element.subrole(value) == AXStatus::success && value == kSecureTextField;
}

std::optional<TextRange> AXTextReplacer::ElementAccess::selectedRange() {
    TextRange range;
    if (element->selectedRange(range) != AXStatus::success) return std::nullopt;
    return range;
}

bool AXTextReplacer::ElementAccess::canSetSelection() {
    for (AXAttribute attribute : {AXAttribute::selectedTextRange, AXAttribute::selectedText}) {
        bool settable = false;
        if (element->isSettable(attribute, settable) != AXStatus::success || !settable) {
            return false;
        }
    }
    return true;
}

std::optional<std::u16string> AXTextReplacer::ElementAccess::string(TextRange range) {
    std::u16string text;
    if (element->stringForRange(range, text) != AXStatus::success) return std::nullopt;
    return text;
}

bool AXTextReplacer::ElementAccess::setSelectedRange(TextRange range) {
    return element->setSelectedRange(range) == AXStatus::success;
}

bool AXTextReplacer::ElementAccess::setSelectedText(const std::u16string& text) {
    return element->setSelectedText(text) == AXStatus::success;
}

void AXTextReplacer::ElementAccess::collapseSelection() {
    std::optional<TextRange> range = selectedRange();
    if (range && range->length > 0) {
        setSelectedRange(TextRange{range->location + range->length, 0});
    }
}

bool AXTextReplacer::ElementAccess::isSecureTextField() {
    return AXTextReplacer::isSecureTextField(*element);
}

AXTextReplacer::Result AXTextReplacer::replace(std::string_view oldText, std::string_view newText,
                                               TextAccess& access, Clock& clock,
                                               const std::function<bool()>& focusStillValid,
                                               const std::function<bool()>& passMutationGate) {
    const std::u16string oldUnits = utf8ToUtf16(oldText);
    const std::u16string newUnits = utf8ToUtf16(newText);
    if (oldUnits.empty() || newUnits.empty()) return Result::unsupported;
    const double started = clock.now();

    if (!focusStillValid() || access.isSecureTextField()) return Result::contextChanged;
    std::optional<TextRange> caret = access.selectedRange();
    if (!caret) return Result::unsupported;
    // Writing over a selection the user made would destroy text we know nothing about.
    if (caret->length != 0) return Result::staleContext;
    const TextRange oldRange{caret->location - units(oldUnits), units(oldUnits)};
    if (oldRange.location < 0) return Result::staleContext;
    std::optional<std::u16string> found = access.string(oldRange);
    if (!found) return Result::unsupported;
    if (!textsEqual(*found, oldUnits)) return Result::staleContext;
    if (!access.canSetSelection()) return Result::unsupported;
    // An application this slow to answer would make the correction visibly lag; keystrokes do
    // better there.
    if (clock.now() - started > kPreparationBudget) return Result::unsupported;
    if (!focusStillValid()) return Result::contextChanged;
    if (!passMutationGate()) return Result::cancelled;

    if (!access.setSelectedRange(oldRange)) return Result::failed;
    if (!focusStillValid()) {
        access.setSelectedRange(TextRange{caret->location, 0});
        return Result::contextChanged;
    }
    if (!access.setSelectedText(newUnits)) {
        access.collapseSelection();
        return Result::failed;
    }
    std::optional<std::u16string> written =
        access.string(TextRange{oldRange.location, units(newUnits)});
    if (!written) return Result::unverified;
    if (textsEqual(*written, newUnits)) return Result::replaced;
    access.collapseSelection();
    return Result::failed;
}

AXTextReplacer::Inspection AXTextReplacer::inspectAfterFailure(std::string_view oldText,
                                                               std::string_view newText,
                                                               TextAccess* access) {
    if (!access) return Inspection::undetermined;
    const std::u16string oldUnits = utf8ToUtf16(oldText);
    const std::u16string newUnits = utf8ToUtf16(newText);
    Inspection found = classify(*access, oldUnits, newUnits);
    if (found == Inspection::oldTextSelected) {
        std::optional<TextRange> range = access->selectedRange();
        if (!range) return Inspection::oldTextSelected;
        access->setSelectedRange(TextRange{range->location + range->length, 0});
        found = classify(*access, oldUnits, newUnits);
    }
    // A second look guards against an application that was still applying the write.
    if (found == Inspection::oldTextInPlace) found = classify(*access, oldUnits, newUnits);
    return found;
}

}  // namespace tavix
