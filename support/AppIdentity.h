// Who this application is, for the desktop and for other copies of itself.
#pragma once

#include <string>
#include <string_view>

namespace tavix {

// The application identifier. A debug build runs as the same identifier with ".debug" added,
// and counts as the same application: only one of them may run at a time.
inline constexpr std::string_view kApplicationID = "com.tavix.Tavix";

// The identifier without a trailing ".debug".
inline std::string applicationIDWithoutDebugSuffix(std::string_view identifier) {
    constexpr std::string_view suffix = ".debug";
    if (identifier.size() >= suffix.size() &&
        identifier.substr(identifier.size() - suffix.size()) == suffix) {
        identifier.remove_suffix(suffix.size());
    }
    return std::string(identifier);
}

}  // namespace tavix
