// The texts of the menu, popover, settings and welcome windows, looked up by dotted key
// ("menu.quit") in built-in tables, one per interface language. The program carries its own
// tables rather than using gettext catalogues, so a missing or stale catalogue on the system can
// never leave a window half translated.
//
// A text may hold one printf-style placeholder: "%d" for an integer, "%@" for a string. The
// caller replaces it; every language keeps exactly the placeholders of its English text.
// Statistics, diagnostics, log lines and incidents are English only and do not come from here.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavix {

struct LocalizedText {
    std::string_view key;
    std::string_view text;
};

// The text for `key` in the interface language, else the English text, else the key itself.
std::string localized(std::string_view key);

// The text for `key` with its placeholder ("%d" or "%@") replaced by `value`.
std::string localizedFormat(std::string_view key, int value);
std::string localizedFormat(std::string_view key, std::string_view value);

// The same lookup for the given two-letter language code ("de"); a code without a table reads
// English.
std::string localizedIn(std::string_view language, std::string_view key);

// The two-letter code of the interface language, chosen from the environment at first use and
// then fixed for the life of the process.
std::string_view interfaceLanguage();

// The interface language for these values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG (null means
// unset), chosen the way gettext chooses a catalogue: the locale is the first non-empty of
// LC_ALL, LC_MESSAGES, LANG; unless that locale is C or POSIX (or unset), the first entry of the
// colon-separated LANGUAGE list comes before it. The chosen name is cut to its first two letters
// ("pt_BR.UTF-8" → "pt"); C, POSIX, nothing and a code without a table mean "en". The result is
// always one of localizedLanguages().
std::string_view interfaceLanguageFor(const char* language, const char* lcAll,
                                      const char* lcMessages, const char* lang);

// The codes of the languages that have a table, English first.
std::span<const std::string_view> localizedLanguages();

// Every key the windows use; each table holds exactly these.
std::span<const std::string_view> localizedKeys();

// The table of one language, sorted by key; empty for a code without a table.
std::span<const LocalizedText> localizedTable(std::string_view language);

}  // namespace tavix
