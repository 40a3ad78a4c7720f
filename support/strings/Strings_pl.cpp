// Polish texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Przyznany"},
    {"about.accessRequired", "Nieprzyznany"},
    {"about.accessibility", "Dostęp do klawiatury"},
    {"about.author", "Autor"},
    {"about.languages", "Profile językowe"},
    {"about.openSettings", "Otwórz ustawienia"},
    {"about.version", "Wersja"},
    {"editor.add", "Dodaj"},
    {"editor.addFromRunning", "Dodaj uruchomioną…"},
    {"editor.browseApps", "Wybierz aplikację…"},
    {"editor.bundlePlaceholder", "ID aplikacji, np. org.gnome.gedit"},
    {"editor.delete", "Usuń"},
    {"editor.done", "Gotowe"},
    {"editor.emptyExcluded",
     "Automatyczna zmiana działa wszędzie. Dodaj aplikacje, w których poprawki przeszkadzają — "
     "pola haseł, gry, terminale."},
    {"editor.enterWord", "Wpisz słowo"},
    {"editor.excludedApps", "Wykluczone aplikacje"},
    {"editor.export", "Eksportuj…"},
    {"editor.import", "Importuj…"},
    {"editor.remove", "Usuń z listy"},
    {"editor.search", "Szukaj"},
    {"health.noPermission",
     "Autokorekta jest wyłączona — Tavix potrzebuje uprawnienia Dostępność, aby śledzić pisanie."},
    {"health.relaunch", "Uruchom Tavix ponownie"},
    {"health.resumeMonitor", "Wznów monitorowanie"},
    {"health.tapUnavailable",
     "Autokorekta jest wyłączona — nie udało się uruchomić monitora klawiatury. Uruchom Tavix "
     "ponownie, aby spróbować jeszcze raz."},
    {"hotkey.cmdSpace", "Przełączanie: Super+Spacja"},
    {"hotkey.command", "Przełączanie: dwukrotnie Super"},
    {"hotkey.control", "Przełączanie: dwukrotnie Control"},
    {"hotkey.ctrlSpace", "Przełączanie: Ctrl+Spacja"},
    {"hotkey.doubleShift", "Przełączanie: dwukrotnie Shift"},
    {"hotkey.fn", "Przełączanie: klawisz Fn"},
    {"hotkey.optCmdSpace", "Przełączanie: Alt+Super+Spacja"},
    {"hotkey.option", "Przełączanie: dwukrotnie Alt"},
    {"menu.aggressive", "Agresywna"},
    {"menu.autoSwitch", "Automatyczna zmiana języka"},
    {"menu.balanced", "Zrównoważona"},
    {"menu.cautious", "Ostrożna"},
    {"menu.cursorIndicator", "Wskaźnik przy kursorze"},
    {"menu.pause", "Wstrzymaj automatyczną zmianę"},
    {"menu.paused", "Wstrzymano"},
    {"menu.pausedHoursLeft", "Wstrzymano (jeszcze %d godz.)"},
    {"menu.pausedMinLeft", "Wstrzymano (jeszcze %d min)"},
    {"menu.quit", "Zakończ Tavix"},
    {"menu.resume", "Wznów"},
    {"menu.sensitivity", "Czułość"},
    {"menu.settings", "Ustawienia…"},
    {"menu.setupGuide", "Kreator konfiguracji…"},
    {"menu.statistics", "Zapisywanie statystyk"},
    {"quick.activeInApp", "Aktywne w %@"},
    {"quick.day", "%d d"},
    {"quick.dontSwitchWord", "Nie przełączaj „%@”"},
    {"quick.hour", "%d godz."},
    {"quick.min", "%d min"},
    {"quick.sessionReplacements", "Poprawki w tej sesji: %d"},
    {"sensitivity.aggressive.tooltip",
     "Poprawia, gdy tylko słowo wygląda na wpisane w złym układzie. Najszybsza, ale czasem rzadkie "
     "słowo może zostać przełączone przez pomyłkę."},
    {"sensitivity.balanced.tooltip",
     "Domyślna. Większość słów jest poprawiana od razu; wątpliwe czekają, aż następne słowo "
     "potwierdzi kierunek."},
    {"sensitivity.cautious.tooltip",
     "Poprawia tylko przy mocnych przesłankach — często czeka na potwierdzenie następnym słowem. "
     "Najbezpieczniejsza dla rzadkich słów, ale pierwsze słowo zdania jest poprawiane później."},
    {"settings.activationPing", "Wyślij jednorazowy sygnał konfiguracji"},
    {"settings.activationPingWhy",
     "Jeden raz, po konfiguracji, Tavix anonimowo informuje projekt, że został zainstalowany i jak "
     "daleko zaszła konfiguracja — nigdy nic z tego, co piszesz."},
    {"settings.activeKeyboards", "Układy klawiatury"},
    {"settings.aggressive", "Agresywna"},
    {"settings.autoRelaunch", "Uruchom ponownie po zawieszeniu"},
    {"settings.autoRelaunchFooter",
     "Jeśli monitor klawiatury zawiesi się dwa razy z rzędu, Tavix sam uruchomi się ponownie, "
     "zamiast czekać na Ciebie (najwyżej raz na 10 minut)."},
    {"settings.autoSwitch", "Automatyczna zmiana języka"},
    {"settings.axReplacement", "Poprawiaj słowa w miejscu"},
    {"settings.axReplacementFooter",
     "Podmienia błędnie wpisane słowo w miejscu przez Accessibility API — szybciej i pewniej w "
     "długich tekstach. Gdy aplikacja tego nie obsługuje, słowo jest wpisywane od nowa."},
    {"settings.balanced", "Zrównoważona"},
    {"settings.cautious", "Ostrożna"},
    {"settings.checkForUpdates", "Sprawdź aktualizacje…"},
    {"settings.comboConflictCommandMessage",
     "Ten skrót jest już przypisany do „%@”. Jedno naciśnięcie nie wykona obu akcji — wybierz "
     "inny skrót dla jednej z nich."},
    {"settings.comboConflictMessage",
     "Środowisko pulpitu już używa tego skrótu do %@ — obie akcje uruchamiałyby się przy "
     "każdym naciśnięciu. Zmień lub wyłącz skrót w ustawieniach klawiatury pulpitu albo "
     "wybierz inny wyzwalacz dla Tavix."},
    {"settings.comboConflictTitle", "Skrót jest już zajęty"},
    {"settings.conflictActionInput", "przełączania źródeł wprowadzania"},
    {"settings.conflictActionSpotlight", "wyszukiwania w Spotlight lub Finderze"},
    {"settings.convertSelection", "Konwertuj zaznaczenie"},
    {"settings.convertWord", "Konwertuj ostatnie słowo"},
    {"settings.diagnostics", "Wysyłaj raporty awarii i zawieszeń"},
    {"settings.diagnosticsFooter",
     "Raporty zawierają tylko dane techniczne — nigdy to, co piszesz."},
    {"settings.excludedApps", "Automatyczna zmiana wyłączona w"},
    {"settings.excludedAppsCount", "Aplikacje: %d"},
    {"settings.exportDiagnostics", "Eksportuj diagnostykę…"},
    {"settings.exportDiagnosticsHint",
     "Zapisuje raport o ostatnich problemach do dołączenia do zgłoszenia błędu. Nie zawiera "
     "wpisanego tekstu."},
    {"settings.fnConflictMessage",
     "macOS również przełącza źródła wprowadzania klawiszem 🌐 (Fn), co spowodowałoby podwójne "
     "przełączanie. W Ustawieniach systemowych → Klawiatura ustaw „Naciśnięcie klawisza 🌐” na „Nic "
     "nie rób” — od teraz Tavix będzie niezawodnie obsługiwać ten klawisz."},
    {"settings.fnConflictTitle", "🌐 (Fn) już przełącza układ"},
    {"settings.fnLater", "Później"},
    {"settings.fnRestoreMessage",
     "Tavix nie używa już 🌐 (Fn). Jeśli wyłączono dla Tavix własną akcję tego klawisza, włącz ją "
     "ponownie w ustawieniach klawiatury, aby znów przełączał układ."},
    {"settings.fnRestoreTitle", "Oddać 🌐 (Fn) systemowi?"},
    {"settings.fnSecureFooter",
     "Gdy pole lub okno hasła przejmuje klawiaturę, 🌐 (Fn) nie dociera do Tavix."},
    {"settings.freezeWatchdog", "Strażnik klawiatury"},
    {"settings.freezeWatchdogFooter",
     "Czyta też klawiatury z /dev/input, więc zawieszony monitor klawiatury zostaje wykryty przy "
     "następnym naciśnięciu klawisza. Wymaga grupy input."},
    {"settings.hotkeyOff", "Wyłączone"},
    {"settings.launchAtLogin", "Uruchamiaj po zalogowaniu"},
    {"settings.learnedWords", "Nauczone słowa"},
    {"settings.manualSwitch", "Ręczne przełączanie"},
    {"settings.noSwitchWords", "Słowa bez przełączania"},
    {"settings.playSound", "Dźwięk przy przełączaniu"},
    {"settings.sensitivity", "Czułość"},
    {"settings.skipAfterSwitch", "Nie poprawiaj po zmianie układu"},
    {"settings.switchSound", "Dźwięk"},
    {"settings.title", "Ustawienia Tavix"},
    {"settings.triggerKeys", "Klawisze wyzwalające"},
    {"settings.wordsCount", "Słowa: %d"},
    {"status.tapAutoPaused",
     "Autokorekta wstrzymała się sama: monitor klawiatury kilka razy działał wolno. Spróbuje "
     "ponownie automatycznie."},
    {"status.tapLatched",
     "Autokorekta jest wyłączona: monitor klawiatury zawiesił się dwa razy z rzędu. Wznów go albo "
     "uruchom Tavix ponownie, jeśli to się powtórzy."},
    {"welcome.accessibility", "Dostęp do klawiatury w X11"},
    {"welcome.accessibilityWhy",
     "Tavix śledzi naciśnięcia klawiszy przez XInput2 i wpisuje poprawki przez XTest. Wymaga sesji "
     "X11; Wayland nie jest obsługiwany."},
    {"welcome.activationPing",
     "Po zamknięciu tego okna Tavix wyśle jeden anonimowy sygnał konfiguracji: wersję, język "
     "interfejsu i to, jak daleko zaszła konfiguracja. Nigdy nic z tego, co piszesz."},
    {"welcome.activationPingDisable", "Nie wysyłaj"},
    {"welcome.activationPingEnable", "Wyślij"},
    {"welcome.activationPingOff", "Sygnał konfiguracji jest wyłączony; nic nie zostanie wysłane."},
    {"welcome.autoSwitch", "Automatyczna zmiana języka"},
    {"welcome.autoSwitchWhy",
     "Domyślnie ta funkcja jest wyłączona. Dopóki jej nie włączysz, Tavix tylko siedzi na pasku "
     "menu i niczego nie poprawia."},
    {"welcome.back", "Wstecz"},
    {"welcome.betaDiagnostics", "Wysyłaj raporty awarii i zawieszeń"},
    {"welcome.betaDiagnosticsWhy",
     "To jest wersja testowa. Raporty i statystyki pomagają naprawić problemy przed wydaniem; "
     "nigdy nie zawierają tego, co piszesz."},
    {"welcome.done", "Gotowe"},
    {"welcome.emailContact", "Kontakt w sprawie zgłoszonych przeze mnie problemów"},
    {"welcome.emailPlaceholder", "imie@example.com"},
    {"welcome.emailReleases", "Informuj mnie o nowych wersjach"},
    {"welcome.emailTitle", "Bądźmy w kontakcie"},
    {"welcome.emailWhy", "Adres służy tylko do zaznaczonych celów i nigdy nie jest udostępniany."},
    {"welcome.grant", "Zezwól"},
    {"welcome.granted", "Przyznano"},
    {"welcome.inputMonitoring", "Urządzenia klawiatury"},
    {"welcome.inputMonitoringWhy",
     "Odczyt /dev/input pozwala strażnikowi od razu wykryć zawieszony monitor klawiatury. Wymaga "
     "grupy input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Najpierw przenieś Tavix do folderu Aplikacje"},
    {"welcome.moveWarningWhy",
     "Tavix działa z obrazu dysku lub z tymczasowej kopii. macOS wiąże uprawnienia z miejscem, w "
     "którym leży aplikacja, więc przyznane teraz uprawnienie przestanie działać po jej "
     "przeniesieniu. Zakończ Tavix, przeciągnij go do folderu Aplikacje i otwórz stamtąd."},
    {"welcome.next", "Dalej"},
    {"welcome.optional", "Opcjonalnie"},
    {"welcome.restartNeeded", "Wyloguj się i zaloguj ponownie, aby zmiana grupy zaczęła działać."},
    {"welcome.skip", "Pomiń"},
    {"welcome.step1Body",
     "Wpisz słowo w złym układzie klawiatury, a Tavix przepisze je po naciśnięciu spacji i przy "
     "okazji przełączy układ. Naciśnij Ctrl+Z w ciągu pięciu sekund, aby cofnąć poprawkę — Tavix "
     "zostawi wtedy to słowo w spokoju."},
    {"welcome.step1Privacy",
     "Wszystko dzieje się na tym komputerze. To, co piszesz, nigdy nie jest zapisywane ani "
     "wysyłane."},
    {"welcome.step1Title", "Zły układ? Tavix to poprawi"},
    {"welcome.step2Title", "Daj Tavix dostęp do klawiatury"},
    {"welcome.step3Title", "Włącz automatyczną zmianę"},
    {"welcome.title", "Witaj w Tavix"},
    {"welcome.tryIt",
     "Wypróbuj: wpisz słowo w złym układzie w dowolnym polu tekstowym i naciśnij spację."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> pl() {
    return kTexts;
}

}  // namespace tavix::strings
