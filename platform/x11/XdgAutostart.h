// Launch at login on a Linux desktop: an autostart entry, tavix.desktop in the user's autostart
// directory ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), which every desktop that
// follows the XDG autostart convention starts at login.
//
// The entry counts as registered when it exists, starts this program (the same file, also
// through a link) and is neither deleted (Hidden=true) nor turned off in GNOME's startup
// applications (X-GNOME-Autostart-enabled=false). Registering writes the whole entry again,
// atomically; unregistering removes it, and an entry already gone is fine.
#pragma once

#include <memory>
#include <string>

#include "platform/SystemServices.h"

namespace tavix {

class XdgAutostart final : public LoginItemService {
public:
    // An entry in `autostartDirectory` that starts `executable` (an absolute path).
    XdgAutostart(std::string executable, std::string autostartDirectory);
    // For the running program: $APPIMAGE when it runs from an AppImage (the path the user
    // keeps), else /proc/self/exe; the user's autostart directory.
    static std::unique_ptr<XdgAutostart> forThisProgram();

    LoginItemStatus status() override;
    bool registerItem(std::string& error) override;
    bool unregisterItem(std::string& error) override;

    const std::string& entryPath() const { return entryPath_; }

    // The Exec= value that runs `executable` with no arguments: quoted when it holds a space or
    // another character the Exec line reserves, '%' doubled, then escaped as a string value.
    static std::string execValue(const std::string& executable);
    // The program an Exec= value runs (its first argument, unquoted); empty when malformed.
    static std::string programOfExecValue(const std::string& value);

private:
    std::string executable_;
    std::string directory_;
    std::string entryPath_;
};

}  // namespace tavix
