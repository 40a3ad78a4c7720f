// Which application and which text element a replacement is aimed at, captured once before
// anything is changed, and the checks that the user is still there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/SystemServices.h"
#include "platform/TextAccess.h"

namespace tavix {

struct ReplacementFocus {
    int32_t pid = 0;  // the frontmost application at capture time
    // Its focused element at capture time; absent when it was not read or not available.
    std::shared_ptr<AccessibleElement> element;

    // The frontmost application and (when `readElement`) its focused element. None when no
    // application is frontmost, it is not `expectedPID` or not `bundleID` (when given), it is
    // this process, or its focused element is a password field.
    static std::optional<ReplacementFocus> capture(Workspace& workspace,
                                                   TextAccessService* textAccess,
                                                   const std::optional<std::string>& bundleID,
                                                   std::optional<int32_t> expectedPID,
                                                   bool readElement);

    // The focused element of the process, asked with the 0.1 s messaging time-out (which the
    // element keeps for later calls). None on any failure.
    static std::shared_ptr<AccessibleElement> focusedElement(TextAccessService* textAccess,
                                                             int32_t pid);

    // False when another application is frontmost or, with an element, the process now focuses
    // a different one. An element that cannot be read counts as unchanged.
    static bool check(Workspace& workspace, TextAccessService* textAccess, int32_t pid,
                      const std::shared_ptr<AccessibleElement>& element);
};

}  // namespace tavix
