#include "platform/x11/GSettings.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <type_traits>

#include "support/Log.h"

namespace tavix::gsettings {
namespace {

// GIO's GSettings, loaded once; null members when it is not installed.
struct Gio {
    decltype(&g_settings_schema_source_get_default) sourceGetDefault = nullptr;
    decltype(&g_settings_schema_source_lookup) sourceLookup = nullptr;
    decltype(&g_settings_schema_has_key) schemaHasKey = nullptr;
    decltype(&g_settings_schema_unref) schemaUnref = nullptr;
    decltype(&g_settings_new_full) settingsNewFull = nullptr;
    decltype(&g_settings_get_value) settingsGetValue = nullptr;
    decltype(&g_variant_is_of_type) variantIsOfType = nullptr;
    decltype(&g_variant_get_string) variantGetString = nullptr;
    decltype(&g_variant_get_strv) variantGetStrv = nullptr;
    decltype(&g_variant_unref) variantUnref = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_free) free = nullptr;

    bool loaded() const {
        return sourceGetDefault && sourceLookup && schemaHasKey && schemaUnref && settingsNewFull &&
               settingsGetValue && variantIsOfType && variantGetString && variantGetStrv &&
               variantUnref && objectUnref && free;
    }

    static const Gio& instance() {
        static const Gio gio = [] {
            Gio g;
            // Never closed: GIO registers types that live as long as the process.
            void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                log::info(LogCategory::app, "The desktop's settings are not read: {}", dlerror());
                return g;
            }
            const auto load = [library](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                    dlsym(library, name));
            };
            load(g.sourceGetDefault, "g_settings_schema_source_get_default");
            load(g.sourceLookup, "g_settings_schema_source_lookup");
            load(g.schemaHasKey, "g_settings_schema_has_key");
            load(g.schemaUnref, "g_settings_schema_unref");
            load(g.settingsNewFull, "g_settings_new_full");
            load(g.settingsGetValue, "g_settings_get_value");
            load(g.variantIsOfType, "g_variant_is_of_type");
            load(g.variantGetString, "g_variant_get_string");
            load(g.variantGetStrv, "g_variant_get_strv");
            load(g.variantUnref, "g_variant_unref");
            load(g.objectUnref, "g_object_unref");
            load(g.free, "g_free");
            return g;
        }();
        return gio;
    }
};

// Calls `read` with the key's value; false when there is none to read.
template <typename Read>
bool withValue(const std::string& schemaID, const std::string& key, Read read) {
    const Gio& gio = Gio::instance();
    if (!gio.loaded()) return false;
    GSettingsSchemaSource* source = gio.sourceGetDefault();
    GSettingsSchema* schema = source ? gio.sourceLookup(source, schemaID.c_str(), TRUE) : nullptr;
    if (!schema) return false;
    bool found = false;
    if (gio.schemaHasKey(schema, key.c_str())) {
        GSettings* settings = gio.settingsNewFull(schema, nullptr, nullptr);
        if (GVariant* value = gio.settingsGetValue(settings, key.c_str())) {
            found = read(gio, value);
            gio.variantUnref(value);
        }
        gio.objectUnref(settings);
    }
    gio.schemaUnref(schema);
    return found;
}

}  // namespace

std::optional<std::string> readString(const std::string& schema, const std::string& key) {
    std::optional<std::string> result;
    withValue(schema, key, [&](const Gio& gio, GVariant* value) {
        if (!gio.variantIsOfType(value, G_VARIANT_TYPE_STRING)) return false;
        result = gio.variantGetString(value, nullptr);
        return true;
    });
    return result;
}

std::optional<std::vector<std::string>> readStrings(const std::string& schema,
                                                    const std::string& key) {
    std::optional<std::vector<std::string>> result;
    withValue(schema, key, [&](const Gio& gio, GVariant* value) {
        if (!gio.variantIsOfType(value, G_VARIANT_TYPE_STRING_ARRAY)) return false;
        result.emplace();
        // The array is ours, the strings still the variant's.
        const gchar** strings = gio.variantGetStrv(value, nullptr);
        for (const gchar** each = strings; each && *each; ++each) result->emplace_back(*each);
        gio.free(static_cast<gpointer>(strings));
        return true;
    });
    return result;
}

}  // namespace tavix::gsettings
