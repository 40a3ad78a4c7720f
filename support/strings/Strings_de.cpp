// German texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Erteilt"},
    {"about.accessRequired", "Nicht erteilt"},
    {"about.accessibility", "Tastaturzugriff"},
    {"about.author", "Autor"},
    {"about.languages", "Sprachprofile"},
    {"about.openSettings", "Einstellungen öffnen"},
    {"about.version", "Version"},
    {"editor.add", "Hinzufügen"},
    {"editor.addFromRunning", "Laufende App hinzufügen …"},
    {"editor.browseApps", "App auswählen …"},
    {"editor.bundlePlaceholder", "App-ID, z. B. org.gnome.gedit"},
    {"editor.delete", "Löschen"},
    {"editor.done", "Fertig"},
    {"editor.emptyExcluded",
     "Die Automatik ist überall aktiv. Fügen Sie Apps hinzu, in denen Korrekturen stören – "
     "Passwortfelder, Spiele, Terminals."},
    {"editor.enterWord", "Wort eingeben"},
    {"editor.excludedApps", "Ausgenommene Apps"},
    {"editor.export", "Exportieren …"},
    {"editor.import", "Importieren …"},
    {"editor.remove", "Entfernen"},
    {"editor.search", "Suchen"},
    {"health.noPermission",
     "Autokorrektur ist aus – Tavix braucht die Berechtigung „Bedienungshilfen“, um das Tippen zu "
     "verfolgen."},
    {"health.relaunch", "Tavix neu starten"},
    {"health.resumeMonitor", "Überwachung fortsetzen"},
    {"health.tapUnavailable",
     "Autokorrektur ist aus – der Tastaturmonitor konnte nicht starten. Starten Sie Tavix neu, um "
     "es erneut zu versuchen."},
    {"hotkey.cmdSpace", "Zum Umschalten Super+Leertaste drücken"},
    {"hotkey.command", "Zum Umschalten zweimal Super drücken"},
    {"hotkey.control", "Zum Umschalten zweimal Control drücken"},
    {"hotkey.ctrlSpace", "Zum Umschalten Ctrl+Leertaste drücken"},
    {"hotkey.doubleShift", "Zum Umschalten zweimal Shift drücken"},
    {"hotkey.fn", "Zum Umschalten Fn drücken"},
    {"hotkey.optCmdSpace", "Zum Umschalten Alt+Super+Leertaste drücken"},
    {"hotkey.option", "Zum Umschalten zweimal Alt drücken"},
    {"menu.aggressive", "Aggressiv"},
    {"menu.autoSwitch", "Sprache automatisch umschalten"},
    {"menu.balanced", "Ausgewogen"},
    {"menu.cautious", "Vorsichtig"},
    {"menu.cursorIndicator", "Anzeige am Cursor"},
    {"menu.pause", "Automatik pausieren"},
    {"menu.paused", "Pausiert"},
    {"menu.pausedHoursLeft", "Pausiert (noch %d Std.)"},
    {"menu.pausedMinLeft", "Pausiert (noch %d Min.)"},
    {"menu.quit", "Tavix beenden"},
    {"menu.resume", "Fortsetzen"},
    {"menu.sensitivity", "Empfindlichkeit"},
    {"menu.settings", "Einstellungen …"},
    {"menu.setupGuide", "Einrichtungsassistent …"},
    {"menu.statistics", "Statistik aufzeichnen"},
    {"quick.activeInApp", "Aktiv in %@"},
    {"quick.day", "%d Tg."},
    {"quick.dontSwitchWord", "„%@“ nicht umschalten"},
    {"quick.hour", "%d Std."},
    {"quick.min", "%d Min."},
    {"quick.sessionReplacements", "Korrekturen in dieser Sitzung: %d"},
    {"sensitivity.aggressive.tooltip",
     "Korrigiert, sobald ein Wort nach falscher Belegung aussieht. Am schnellsten, aber "
     "gelegentlich wird ein seltenes Wort irrtümlich umgeschaltet."},
    {"sensitivity.balanced.tooltip",
     "Standard. Die meisten Wörter werden sofort korrigiert; Grenzfälle warten, bis das nächste "
     "Wort die Richtung bestätigt."},
    {"sensitivity.cautious.tooltip",
     "Korrigiert nur bei klaren Anzeichen – wartet oft auf das nächste Wort als Bestätigung. Am "
     "sichersten für seltene Wörter, aber das erste Wort eines Satzes wird später korrigiert."},
    {"settings.activationPing", "Einmaliges Einrichtungssignal senden"},
    {"settings.activationPingWhy",
     "Einmal nach der Einrichtung teilt Tavix dem Projekt anonym mit, dass es installiert wurde "
     "und wie weit die Einrichtung kam – nie etwas, das Sie tippen."},
    {"settings.activeKeyboards", "Tastaturbelegungen"},
    {"settings.aggressive", "Aggressiv"},
    {"settings.autoRelaunch", "Nach Hänger neu starten"},
    {"settings.autoRelaunchFooter",
     "Hängt der Tastaturmonitor zweimal hintereinander, startet Tavix sich selbst neu, statt auf "
     "Sie zu warten (höchstens einmal in 10 Minuten)."},
    {"settings.autoSwitch", "Sprache automatisch umschalten"},
    {"settings.axReplacement", "Wörter direkt ersetzen"},
    {"settings.axReplacementFooter",
     "Tauscht das vertippte Wort direkt über die Accessibility-API aus – schneller und "
     "zuverlässiger in langen Texten. Unterstützt eine App das nicht, wird neu getippt."},
    {"settings.balanced", "Ausgewogen"},
    {"settings.cautious", "Vorsichtig"},
    {"settings.checkForUpdates", "Nach Updates suchen …"},
    {"settings.comboConflictCommandMessage",
     "Diese Tastenkombination ist bereits für „%@“ festgelegt. Ein Tastendruck kann nicht beides "
     "auslösen — wählen Sie für eine der beiden Aktionen eine andere Kombination."},
    {"settings.comboConflictMessage",
     "Die Arbeitsumgebung verwendet diese Tastenkombination bereits für %@ — beide Aktionen "
     "würden bei jedem Drücken ausgelöst. Ändern oder deaktivieren Sie das Kürzel in den "
     "Tastatureinstellungen der Arbeitsumgebung oder wählen Sie für Tavix einen anderen Auslöser."},
    {"settings.comboConflictTitle", "Tastenkürzel bereits belegt"},
    {"settings.conflictActionInput", "das Wechseln der Eingabequelle"},
    {"settings.conflictActionSpotlight", "die Suche in Spotlight oder im Finder"},
    {"settings.convertSelection", "Auswahl umwandeln"},
    {"settings.convertWord", "Letztes Wort umwandeln"},
    {"settings.diagnostics", "Absturz- und Hängerberichte senden"},
    {"settings.diagnosticsFooter",
     "Berichte enthalten nur technische Angaben – nie, was Sie tippen."},
    {"settings.excludedApps", "Automatik deaktiviert in"},
    {"settings.excludedAppsCount", "Apps: %d"},
    {"settings.exportDiagnostics", "Diagnose exportieren …"},
    {"settings.exportDiagnosticsHint",
     "Speichert einen Bericht über aktuelle Probleme, den Sie einer Fehlermeldung beilegen können. "
     "Getippter Text ist nicht enthalten."},
    {"settings.fnConflictMessage",
     "macOS wechselt mit 🌐 (Fn) ebenfalls die Eingabequelle, dadurch würde doppelt umgeschaltet. "
     "Stellen Sie in Systemeinstellungen → Tastatur „Beim Drücken von 🌐“ auf „Keine Aktion“ – dann "
     "übernimmt Tavix die Taste zuverlässig."},
    {"settings.fnConflictTitle", "🌐 (Fn) schaltet bereits um"},
    {"settings.fnLater", "Später"},
    {"settings.fnRestoreMessage",
     "Tavix verwendet 🌐 (Fn) nicht mehr. Falls Sie die eigene Aktion der Taste für Tavix "
     "abgeschaltet haben, schalten Sie sie in den Tastatureinstellungen wieder ein, damit sie "
     "wieder umschaltet."},
    {"settings.fnRestoreTitle", "🌐 (Fn) dem System zurückgeben?"},
    {"settings.fnSecureFooter",
     "Solange ein Passwortfeld oder -dialog die Tastatur belegt, erreicht 🌐 (Fn) Tavix nicht."},
    {"settings.freezeWatchdog", "Tastatur-Watchdog"},
    {"settings.freezeWatchdogFooter",
     "Liest die Tastaturen zusätzlich aus /dev/input, damit ein hängender Tastaturmonitor beim "
     "nächsten Tastendruck auffällt. Erfordert die Gruppe input."},
    {"settings.hotkeyOff", "Aus"},
    {"settings.launchAtLogin", "Bei Anmeldung starten"},
    {"settings.learnedWords", "Gelernte Wörter"},
    {"settings.manualSwitch", "Manuell umschalten"},
    {"settings.noSwitchWords", "Ausgenommene Wörter"},
    {"settings.playSound", "Ton beim Umschalten"},
    {"settings.sensitivity", "Empfindlichkeit"},
    {"settings.skipAfterSwitch", "Nach Layoutwechsel nicht korrigieren"},
    {"settings.switchSound", "Ton"},
    {"settings.title", "Tavix-Einstellungen"},
    {"settings.triggerKeys", "Auslösetasten"},
    {"settings.wordsCount", "Wörter: %d"},
    {"status.tapAutoPaused",
     "Die Autokorrektur hat sich selbst pausiert: Der Tastaturmonitor war wiederholt langsam. Sie "
     "versucht es automatisch erneut."},
    {"status.tapLatched",
     "Autokorrektur ist aus: Der Tastaturmonitor hing zweimal hintereinander. Setzen Sie ihn fort "
     "oder starten Sie Tavix neu, falls es wieder passiert."},
    {"welcome.accessibility", "X11-Tastaturzugriff"},
    {"welcome.accessibilityWhy",
     "Tavix verfolgt Tastenanschläge über XInput2 und tippt Korrekturen über XTest. Dafür ist eine "
     "X11-Sitzung nötig; Wayland wird nicht unterstützt."},
    {"welcome.activationPing",
     "Wenn Sie dieses Fenster schließen, sendet Tavix ein einziges anonymes Einrichtungssignal: "
     "Version, Sprache der Oberfläche und wie weit die Einrichtung kam. Nie etwas, das Sie "
     "tippen."},
    {"welcome.activationPingDisable", "Nicht senden"},
    {"welcome.activationPingEnable", "Senden"},
    {"welcome.activationPingOff", "Das Einrichtungssignal ist aus; es wird nichts gesendet."},
    {"welcome.autoSwitch", "Sprache automatisch umschalten"},
    {"welcome.autoSwitchWhy",
     "Ab Werk ist dies ausgeschaltet. Bis Sie es einschalten, sitzt Tavix nur in der Menüleiste "
     "und korrigiert nichts."},
    {"welcome.back", "Zurück"},
    {"welcome.betaDiagnostics", "Absturz- und Hängerberichte senden"},
    {"welcome.betaDiagnosticsWhy",
     "Dies ist eine Testversion. Berichte und Statistiken helfen, Fehler vor der Veröffentlichung "
     "zu beheben; sie enthalten nie, was Sie tippen."},
    {"welcome.done", "Fertig"},
    {"welcome.emailContact", "Bei gemeldeten Problemen Kontakt aufnehmen"},
    {"welcome.emailPlaceholder", "name@example.com"},
    {"welcome.emailReleases", "Über neue Versionen informieren"},
    {"welcome.emailTitle", "In Kontakt bleiben"},
    {"welcome.emailWhy",
     "Ihre Adresse wird nur für das Angekreuzte verwendet und nie weitergegeben."},
    {"welcome.grant", "Erlauben"},
    {"welcome.granted", "Erteilt"},
    {"welcome.inputMonitoring", "Tastaturgeräte"},
    {"welcome.inputMonitoringWhy",
     "Über /dev/input bemerkt der Watchdog einen hängenden Tastaturmonitor sofort. Dafür ist die "
     "Gruppe input nötig: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Tavix zuerst in „Programme“ bewegen"},
    {"welcome.moveWarningWhy",
     "Tavix läuft von einem Disk-Image oder aus einer temporären Kopie. macOS bindet "
     "Berechtigungen an den Ort der App, daher funktioniert eine jetzt erteilte Berechtigung nach "
     "dem Verschieben nicht mehr. Beenden Sie Tavix, ziehen Sie es in „Programme“ und öffnen Sie "
     "es von dort."},
    {"welcome.next", "Weiter"},
    {"welcome.optional", "Optional"},
    {"welcome.restartNeeded", "Melden Sie sich ab und wieder an, damit die Gruppenänderung wirkt."},
    {"welcome.skip", "Überspringen"},
    {"welcome.step1Body",
     "Tippen Sie ein Wort in der falschen Tastaturbelegung, schreibt Tavix es beim Drücken der "
     "Leertaste neu und wechselt dabei die Belegung. Drücken Sie innerhalb von fünf Sekunden "
     "Ctrl+Z, "
     "um eine Korrektur rückgängig zu machen – Tavix lässt dieses Wort dann in Ruhe."},
    {"welcome.step1Privacy",
     "Alles geschieht auf diesem Computer. Was Sie tippen, wird nie gespeichert oder gesendet."},
    {"welcome.step1Title", "Falsche Belegung? Tavix korrigiert"},
    {"welcome.step2Title", "Tastaturzugriff für Tavix"},
    {"welcome.step3Title", "Automatik einschalten"},
    {"welcome.title", "Willkommen bei Tavix"},
    {"welcome.tryIt",
     "Probieren Sie es aus: Tippen Sie in einem beliebigen Textfeld ein Wort in der falschen "
     "Belegung und drücken Sie die Leertaste."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> de() {
    return kTexts;
}

}  // namespace tavix::strings
