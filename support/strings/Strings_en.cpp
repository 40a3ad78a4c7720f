// English texts of the user interface, and the text for any key another table lacks.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Granted"},
    {"about.accessRequired", "Not granted"},
    {"about.accessibility", "Keyboard access"},
    {"about.author", "Author"},
    {"about.languages", "Language profiles"},
    {"about.openSettings", "Open Settings"},
    {"about.version", "Version"},
    {"editor.add", "Add"},
    {"editor.addFromRunning", "Add Running App…"},
    {"editor.browseApps", "Choose App…"},
    {"editor.bundlePlaceholder", "Application ID, e.g. org.gnome.gedit"},
    {"editor.delete", "Delete"},
    {"editor.done", "Done"},
    {"editor.emptyExcluded",
     "Auto-switch is active everywhere. Add apps where corrections get in the way — password "
     "fields, games, terminals."},
    {"editor.enterWord", "Enter a word"},
    {"editor.excludedApps", "Excluded Apps"},
    {"editor.export", "Export…"},
    {"editor.import", "Import…"},
    {"editor.remove", "Remove"},
    {"editor.search", "Search"},
    {"health.noPermission",
     "Auto-correction is off — Tavix needs Accessibility permission to watch typing."},
    {"health.relaunch", "Relaunch Tavix"},
    {"health.resumeMonitor", "Resume monitoring"},
    {"health.tapUnavailable",
     "Auto-correction is off — the keyboard monitor could not start. Restart Tavix to try again."},
    {"hotkey.cmdSpace", "Super+Space to switch"},
    {"hotkey.command", "Double-tap Super to switch"},
    {"hotkey.control", "Double-tap Control to switch"},
    {"hotkey.ctrlSpace", "Ctrl+Space to switch"},
    {"hotkey.doubleShift", "Double-tap Shift to switch"},
    {"hotkey.fn", "Press Fn to switch"},
    {"hotkey.optCmdSpace", "Alt+Super+Space to switch"},
    {"hotkey.option", "Double-tap Alt to switch"},
    {"menu.aggressive", "Aggressive"},
    {"menu.autoSwitch", "Auto-switch language"},
    {"menu.balanced", "Balanced"},
    {"menu.cautious", "Cautious"},
    {"menu.cursorIndicator", "Show indicator at cursor"},
    {"menu.pause", "Pause auto-switch"},
    {"menu.paused", "Paused"},
    {"menu.pausedHoursLeft", "Paused (%d h left)"},
    {"menu.pausedMinLeft", "Paused (%d min left)"},
    {"menu.quit", "Quit Tavix"},
    {"menu.resume", "Resume"},
    {"menu.sensitivity", "Sensitivity"},
    {"menu.settings", "Settings…"},
    {"menu.setupGuide", "Setup Guide…"},
    {"menu.statistics", "Statistics logging"},
    {"quick.activeInApp", "Active in %@"},
    {"quick.day", "%dd"},
    {"quick.dontSwitchWord", "Don't switch “%@”"},
    {"quick.hour", "%dh"},
    {"quick.min", "%dm"},
    {"quick.sessionReplacements", "%d corrections this session"},
    {"sensitivity.aggressive.tooltip",
     "Corrects as soon as a word looks typed in the wrong layout. Fastest, but a rare word may now "
     "and then be switched by mistake."},
    {"sensitivity.balanced.tooltip",
     "Default. Most words are corrected immediately; borderline ones wait until the next word "
     "confirms the direction."},
    {"sensitivity.cautious.tooltip",
     "Corrects only with strong evidence — often waits for the next word to confirm. Safest for "
     "rare words, but the first word of a sentence gets fixed later."},
    {"settings.activationPing", "Send a one-time setup signal"},
    {"settings.activationPingWhy",
     "Once, after setup, Tavix tells the project anonymously that it was installed and how far "
     "setup got — never anything you type."},
    {"settings.activeKeyboards", "Keyboard layouts"},
    {"settings.aggressive", "Aggressive"},
    {"settings.autoRelaunch", "Restart after a freeze"},
    {"settings.autoRelaunchFooter",
     "If the keyboard monitor stalls twice in a row, Tavix restarts itself instead of waiting for "
     "you (at most once per 10 minutes)."},
    {"settings.autoSwitch", "Auto-switch language"},
    {"settings.axReplacement", "Edit words in place"},
    {"settings.axReplacementFooter",
     "Swaps the mistyped word in place via the Accessibility API — faster and more reliable in "
     "long texts. Falls back to retyping when an app doesn't support it."},
    {"settings.balanced", "Balanced"},
    {"settings.cautious", "Cautious"},
    {"settings.checkForUpdates", "Check for Updates…"},
    {"settings.comboConflictCommandMessage",
     "This key combo is already set for “%@”. One press can't do both — pick a different combo "
     "for one of them."},
    {"settings.comboConflictMessage",
     "The desktop already uses this key combo for %@ — both actions would trigger on every "
     "press. Change or turn off the desktop's shortcut in its keyboard settings, or pick a "
     "different trigger for Tavix."},
    {"settings.comboConflictTitle", "Shortcut already in use"},
    {"settings.conflictActionInput", "input source switching"},
    {"settings.conflictActionSpotlight", "Spotlight or Finder search"},
    {"settings.convertSelection", "Convert selection"},
    {"settings.convertWord", "Convert last word"},
    {"settings.diagnostics", "Send crash and freeze reports"},
    {"settings.diagnosticsFooter", "Reports hold technical details only — never what you type."},
    {"settings.excludedApps", "Auto-switch disabled in"},
    {"settings.excludedAppsCount", "%d apps"},
    {"settings.exportDiagnostics", "Export Diagnostics…"},
    {"settings.exportDiagnosticsHint",
     "Saves a report of recent problems to attach to a bug report. It contains no typed text."},
    {"settings.fnConflictMessage",
     "macOS also switches input sources on 🌐 (Fn), which would cause double switching. In System "
     "Settings → Keyboard set “Press 🌐 key to” → “Do Nothing” — Tavix will handle the key reliably "
     "from now on."},
    {"settings.fnConflictTitle", "🌐 (Fn) already switches layouts"},
    {"settings.fnLater", "Later"},
    {"settings.fnRestoreMessage",
     "Tavix no longer uses 🌐 (Fn). If you turned off the key's own action for Tavix, turn it back "
     "on in the keyboard settings to switch layouts with it again."},
    {"settings.fnRestoreTitle", "Give 🌐 (Fn) back to the system?"},
    {"settings.fnSecureFooter",
     "While a password field or prompt holds the keyboard, 🌐 (Fn) does not reach Tavix."},
    {"settings.freezeWatchdog", "Keyboard watchdog"},
    {"settings.freezeWatchdogFooter",
     "Also reads the keyboards from /dev/input, so a stalled keyboard monitor is caught at the "
     "next keystroke. Needs the input group."},
    {"settings.hotkeyOff", "Off"},
    {"settings.launchAtLogin", "Start at login"},
    {"settings.learnedWords", "Learned words"},
    {"settings.manualSwitch", "Manual switch"},
    {"settings.noSwitchWords", "Never-switch words"},
    {"settings.playSound", "Play a sound when switching"},
    {"settings.sensitivity", "Sensitivity"},
    {"settings.skipAfterSwitch", "Don't correct after layout change"},
    {"settings.switchSound", "Sound"},
    {"settings.title", "Tavix Settings"},
    {"settings.triggerKeys", "Trigger keys"},
    {"settings.wordsCount", "%d words"},
    {"status.tapAutoPaused",
     "Auto-correction paused itself: the keyboard monitor was repeatedly slow. It will retry "
     "automatically."},
    {"status.tapLatched",
     "Auto-correction is off: the keyboard monitor stalled twice in a row. Resume it, or relaunch "
     "Tavix if it happens again."},
    {"welcome.accessibility", "X11 keyboard access"},
    {"welcome.accessibilityWhy",
     "Tavix watches keystrokes through XInput2 and types corrections through XTest. This needs an "
     "X11 session; Wayland is not supported."},
    {"welcome.activationPing",
     "When you close this window, Tavix sends one anonymous setup signal: version, interface "
     "language and how far setup got. Never anything you type."},
    {"welcome.activationPingDisable", "Don't send"},
    {"welcome.activationPingEnable", "Send it"},
    {"welcome.activationPingOff", "The setup signal is off; nothing will be sent."},
    {"welcome.autoSwitch", "Auto-switch language"},
    {"welcome.autoSwitchWhy",
     "This ships turned off. Until you switch it on, Tavix sits in the menu bar and corrects "
     "nothing."},
    {"welcome.back", "Back"},
    {"welcome.betaDiagnostics", "Send crash and freeze reports"},
    {"welcome.betaDiagnosticsWhy",
     "This is a test build. Reports and statistics help fix problems before the release; they "
     "never contain what you type."},
    {"welcome.done", "Done"},
    {"welcome.emailContact", "Contact me about problems I report"},
    {"welcome.emailPlaceholder", "name@example.com"},
    {"welcome.emailReleases", "Tell me about new releases"},
    {"welcome.emailTitle", "Stay in touch"},
    {"welcome.emailWhy", "Your address is used only for what you tick and is never shared."},
    {"welcome.grant", "Allow"},
    {"welcome.granted", "Granted"},
    {"welcome.inputMonitoring", "Keyboard devices"},
    {"welcome.inputMonitoringWhy",
     "Reading /dev/input lets the watchdog catch a stalled keyboard monitor at once. It needs the "
     "input group: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Move Tavix to Applications first"},
    {"welcome.moveWarningWhy",
     "Tavix is running from a disk image or a temporary copy. macOS ties permissions to where the "
     "app lives, so a permission granted now stops working once you move it. Quit, drag Tavix into "
     "Applications, and open it from there."},
    {"welcome.next", "Continue"},
    {"welcome.optional", "Optional"},
    {"welcome.restartNeeded", "Log out and back in for the group change to take effect."},
    {"welcome.skip", "Skip"},
    {"welcome.step1Body",
     "Type a word in the wrong keyboard layout and Tavix rewrites it when you press space, "
     "switching the layout with it. Press Ctrl+Z within five seconds to undo a correction — Tavix "
     "then "
     "leaves that word alone."},
    {"welcome.step1Privacy",
     "Everything happens on this computer. What you type is never stored or sent."},
    {"welcome.step1Title", "Wrong layout? Tavix fixes it"},
    {"welcome.step2Title", "Let Tavix see the keyboard"},
    {"welcome.step3Title", "Turn on auto-switch"},
    {"welcome.title", "Welcome to Tavix"},
    {"welcome.tryIt", "Try it: type a word in the wrong layout in any text field and press space."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> en() {
    return kTexts;
}

}  // namespace tavix::strings
