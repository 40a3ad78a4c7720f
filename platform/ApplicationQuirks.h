// What a backend knows of particular applications, named the way its Workspace names them
// (RunningApplication::bundleID): which ones lose keys when synthetic typing comes fast (they
// get longer pauses), and which ones must be corrected with keystrokes only (their text
// elements answer slowly or wrongly). The backend fills it in its own terms; the system's code
// only asks.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavix {

struct ApplicationQuirks {
    std::set<std::string> slowTyping;
    // Applications whose identifier starts with one of these (a vendor's family of IDEs).
    std::vector<std::string> keystrokeOnlyPrefixes;
    // Applications where typed text does not replace the selection (terminals): a selection there
    // is never converted by typing over it.
    std::set<std::string> typingKeepsSelection;
    // The desktop hands every posted event to the application in order and drops none (the X
    // server queues XTest input), so applications not listed as slow need no pauses between our
    // keys and a correction lands at once.
    bool postedInputKeepsPace = false;

    bool typesSlowly(std::string_view applicationID) const {
        return slowTyping.contains(std::string(applicationID));
    }
    bool isKeystrokeOnly(std::string_view applicationID) const {
        for (const std::string& prefix : keystrokeOnlyPrefixes) {
            if (applicationID.starts_with(prefix)) return true;
        }
        return false;
    }
};

}  // namespace tavix
