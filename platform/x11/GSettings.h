// Reading the desktop's GSettings (GNOME and the desktops that share its schemas) without linking
// GIO: the library is loaded when first needed, and a machine without it answers "not set".
// Only installed schemas are opened (GSettings aborts the process on a missing one).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavix::gsettings {

// nullopt when GIO, the schema or the key is missing, or the key holds another type.
std::optional<std::string> readString(const std::string& schema, const std::string& key);
std::optional<std::vector<std::string>> readStrings(const std::string& schema,
                                                    const std::string& key);

}  // namespace tavix::gsettings
