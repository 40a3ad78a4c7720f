// Remembers, per application, that the accessibility route keeps failing there, so it is not
// tried again and again: after three failures in a row it is skipped for 30 minutes, and after
// that one more failure skips it again. Lives for the process; never persisted.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/ApplicationQuirks.h"
#include "replace/AXTextReplacer.h"

namespace tavix {

class AXSupportMemo {
public:
    // Applications the quirks name keystroke-only are always skipped.
    explicit AXSupportMemo(ApplicationQuirks quirks = {}) : quirks_(std::move(quirks)) {}

    static constexpr int unsupportedThreshold = 3;
    static constexpr double retryAfter = 1800;  // seconds

    // Skip the route for this application now? Keystroke-only applications always skip it. An
    // expired skip is removed and leaves a count one short of the threshold.
    bool shouldSkip(const std::optional<std::string>& bundleID, double now);
    // Unsupported, stale and failed results count towards the skip; a success clears the
    // application; context changes and cancellations change nothing.
    void record(AXTextReplacer::Result result, const std::optional<std::string>& bundleID,
                double now);

    // For diagnostics and tests.
    int consecutiveUnsupported(const std::string& bundleID) const;
    std::optional<double> skipUntil(const std::string& bundleID) const;

private:
    const ApplicationQuirks quirks_;
    mutable std::mutex lock_;
    std::map<std::string, int> consecutiveUnsupported_;
    std::map<std::string, double> skipUntil_;
};

}  // namespace tavix
