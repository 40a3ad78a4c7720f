// Czech texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Uděleno"},
    {"about.accessRequired", "Neuděleno"},
    {"about.accessibility", "Přístup ke klávesnici"},
    {"about.author", "Autor"},
    {"about.languages", "Jazykové profily"},
    {"about.openSettings", "Otevřít nastavení"},
    {"about.version", "Verze"},
    {"editor.add", "Přidat"},
    {"editor.addFromRunning", "Přidat spuštěnou…"},
    {"editor.browseApps", "Vybrat aplikaci…"},
    {"editor.bundlePlaceholder", "ID aplikace, např. org.gnome.gedit"},
    {"editor.delete", "Smazat"},
    {"editor.done", "Hotovo"},
    {"editor.emptyExcluded",
     "Automatické přepínání je aktivní všude. Přidejte aplikace, kde opravy překážejí — pole pro "
     "hesla, hry, terminály."},
    {"editor.enterWord", "Zadejte slovo"},
    {"editor.excludedApps", "Vyloučené aplikace"},
    {"editor.export", "Exportovat…"},
    {"editor.import", "Importovat…"},
    {"editor.remove", "Odebrat"},
    {"editor.search", "Hledat"},
    {"health.noPermission",
     "Automatické opravy jsou vypnuté — Tavix potřebuje oprávnění Zpřístupnění, aby mohl sledovat "
     "psaní."},
    {"health.relaunch", "Znovu spustit Tavix"},
    {"health.resumeMonitor", "Obnovit sledování"},
    {"health.tapUnavailable",
     "Automatické opravy jsou vypnuté — monitor klávesnice se nepodařilo spustit. Restartujte "
     "Tavix a zkuste to znovu."},
    {"hotkey.cmdSpace", "Přepnutí: Super+Mezerník"},
    {"hotkey.command", "Přepnutí: dvakrát Super"},
    {"hotkey.control", "Přepnutí: dvakrát Control"},
    {"hotkey.ctrlSpace", "Přepnutí: Ctrl+Mezerník"},
    {"hotkey.doubleShift", "Přepnutí: dvakrát Shift"},
    {"hotkey.fn", "Přepnutí: klávesa Fn"},
    {"hotkey.optCmdSpace", "Přepnutí: Alt+Super+Mezerník"},
    {"hotkey.option", "Přepnutí: dvakrát Alt"},
    {"menu.aggressive", "Agresivní"},
    {"menu.autoSwitch", "Automatické přepínání jazyka"},
    {"menu.balanced", "Vyvážená"},
    {"menu.cautious", "Opatrná"},
    {"menu.cursorIndicator", "Ukazatel u kurzoru"},
    {"menu.pause", "Pozastavit automatické přepínání"},
    {"menu.paused", "Pozastaveno"},
    {"menu.pausedHoursLeft", "Pozastaveno (zbývá %d h)"},
    {"menu.pausedMinLeft", "Pozastaveno (zbývá %d min)"},
    {"menu.quit", "Ukončit Tavix"},
    {"menu.resume", "Pokračovat"},
    {"menu.sensitivity", "Citlivost"},
    {"menu.settings", "Nastavení…"},
    {"menu.setupGuide", "Průvodce nastavením…"},
    {"menu.statistics", "Zaznamenávat statistiky"},
    {"quick.activeInApp", "Aktivní v %@"},
    {"quick.day", "%d d"},
    {"quick.dontSwitchWord", "Nepřepínat „%@“"},
    {"quick.hour", "%d h"},
    {"quick.min", "%d min"},
    {"quick.sessionReplacements", "Opravy v této relaci: %d"},
    {"sensitivity.aggressive.tooltip",
     "Opravuje, jakmile slovo vypadá jako napsané ve špatném rozložení. Nejrychlejší, ale občas se "
     "vzácné slovo přepne omylem."},
    {"sensitivity.balanced.tooltip",
     "Výchozí. Většina slov se opraví hned; hraniční případy čekají, až další slovo potvrdí směr."},
    {"sensitivity.cautious.tooltip",
     "Opravuje jen při silných důkazech — často čeká, až to potvrdí další slovo. Nejbezpečnější "
     "pro vzácná slova, ale první slovo věty se opraví později."},
    {"settings.activationPing", "Odeslat jednorázový signál o instalaci"},
    {"settings.activationPingWhy",
     "Jednou, po dokončení nastavení, Tavix anonymně sdělí projektu, že byl nainstalován a kam až "
     "nastavení došlo — nikdy nic z toho, co píšete."},
    {"settings.activeKeyboards", "Rozložení klávesnice"},
    {"settings.aggressive", "Agresivní"},
    {"settings.autoRelaunch", "Restartovat po zamrznutí"},
    {"settings.autoRelaunchFooter",
     "Když se monitor klávesnice zasekne dvakrát po sobě, Tavix se restartuje sám a nečeká na vás "
     "(nejvýše jednou za 10 minut)."},
    {"settings.autoSwitch", "Automatické přepínání jazyka"},
    {"settings.axReplacement", "Opravovat slova na místě"},
    {"settings.axReplacementFooter",
     "Nahradí špatně napsané slovo přímo na místě přes Accessibility API — rychleji a spolehlivěji "
     "v dlouhých textech. Když to aplikace nepodporuje, slovo se napíše znovu."},
    {"settings.balanced", "Vyvážená"},
    {"settings.cautious", "Opatrná"},
    {"settings.checkForUpdates", "Vyhledat aktualizace…"},
    {"settings.comboConflictCommandMessage",
     "Tato klávesová zkratka je už přiřazena k „%@“. Jeden stisk nemůže spustit obě akce — "
     "vyberte pro jednu z nich jinou zkratku."},
    {"settings.comboConflictMessage",
     "Pracovní prostředí už tuto klávesovou zkratku používá pro %@ — obě akce by se spustily "
     "při každém stisku. Změňte nebo vypněte zkratku v nastavení klávesnice pracovního "
     "prostředí, nebo pro Tavix vyberte jiný spouštěč."},
    {"settings.comboConflictTitle", "Zkratka je už obsazená"},
    {"settings.conflictActionInput", "přepínání vstupních zdrojů"},
    {"settings.conflictActionSpotlight", "hledání ve Spotlightu nebo Finderu"},
    {"settings.convertSelection", "Převést výběr"},
    {"settings.convertWord", "Převést poslední slovo"},
    {"settings.diagnostics", "Odesílat hlášení o pádech a zamrznutích"},
    {"settings.diagnosticsFooter", "Hlášení obsahují jen technické údaje — nikdy to, co píšete."},
    {"settings.excludedApps", "Automatické přepínání vypnuto v"},
    {"settings.excludedAppsCount", "Aplikace: %d"},
    {"settings.exportDiagnostics", "Exportovat diagnostiku…"},
    {"settings.exportDiagnosticsHint",
     "Uloží zprávu o nedávných problémech, kterou můžete přiložit k hlášení chyby. Neobsahuje "
     "žádný napsaný text."},
    {"settings.fnConflictMessage",
     "macOS také přepíná vstupní zdroje klávesou 🌐 (Fn), což by způsobilo dvojí přepnutí. V "
     "Nastavení systému → Klávesnice nastavte „Stisknutí klávesy 🌐“ na „Nedělat nic“ — Tavix pak "
     "bude klávesu spolehlivě obsluhovat."},
    {"settings.fnConflictTitle", "🌐 (Fn) už přepíná rozložení"},
    {"settings.fnLater", "Později"},
    {"settings.fnRestoreMessage",
     "Tavix už 🌐 (Fn) nepoužívá. Pokud jste kvůli Tavix vypnuli vlastní akci klávesy, zapněte ji "
     "znovu v nastavení klávesnice, aby opět přepínala rozložení."},
    {"settings.fnRestoreTitle", "Vrátit 🌐 (Fn) systému?"},
    {"settings.fnSecureFooter",
     "Dokud klávesnici drží pole nebo okno pro heslo, 🌐 (Fn) se k Tavix nedostane."},
    {"settings.freezeWatchdog", "Hlídač klávesnice"},
    {"settings.freezeWatchdogFooter",
     "Čte klávesnice navíc z /dev/input, takže zaseknutý monitor klávesnice se odhalí při dalším "
     "stisku. Vyžaduje skupinu input."},
    {"settings.hotkeyOff", "Vypnuto"},
    {"settings.launchAtLogin", "Spouštět po přihlášení"},
    {"settings.learnedWords", "Naučená slova"},
    {"settings.manualSwitch", "Ruční přepínání"},
    {"settings.noSwitchWords", "Slova bez přepínání"},
    {"settings.playSound", "Zvuk při přepnutí"},
    {"settings.sensitivity", "Citlivost"},
    {"settings.skipAfterSwitch", "Neopravovat po změně rozložení"},
    {"settings.switchSound", "Zvuk"},
    {"settings.title", "Nastavení Tavix"},
    {"settings.triggerKeys", "Spouštěcí klávesy"},
    {"settings.wordsCount", "Slova: %d"},
    {"status.tapAutoPaused",
     "Automatické opravy se samy pozastavily: monitor klávesnice byl opakovaně pomalý. Znovu to "
     "zkusí automaticky."},
    {"status.tapLatched",
     "Automatické opravy jsou vypnuté: monitor klávesnice se dvakrát po sobě zasekl. Obnovte ho, "
     "nebo Tavix znovu spusťte, pokud se to zopakuje."},
    {"welcome.accessibility", "Přístup ke klávesnici v X11"},
    {"welcome.accessibilityWhy",
     "Tavix sleduje stisky kláves přes XInput2 a opravy píše přes XTest. Vyžaduje relaci X11; "
     "Wayland není podporován."},
    {"welcome.activationPing",
     "Po zavření tohoto okna Tavix odešle jeden anonymní signál o nastavení: verzi, jazyk rozhraní "
     "a kam až nastavení došlo. Nikdy nic z toho, co píšete."},
    {"welcome.activationPingDisable", "Neodesílat"},
    {"welcome.activationPingEnable", "Odeslat"},
    {"welcome.activationPingOff", "Signál o nastavení je vypnutý; nic se neodešle."},
    {"welcome.autoSwitch", "Automatické přepínání jazyka"},
    {"welcome.autoSwitchWhy",
     "Ve výchozím stavu je vypnuté. Dokud ho nezapnete, Tavix jen sedí v řádku nabídek a nic "
     "neopravuje."},
    {"welcome.back", "Zpět"},
    {"welcome.betaDiagnostics", "Odesílat hlášení o pádech a zamrznutích"},
    {"welcome.betaDiagnosticsWhy",
     "Toto je testovací verze. Hlášení a statistiky pomáhají opravit problémy před vydáním; nikdy "
     "neobsahují to, co píšete."},
    {"welcome.done", "Hotovo"},
    {"welcome.emailContact", "Kontaktovat mě kvůli problémům, které nahlásím"},
    {"welcome.emailPlaceholder", "jmeno@example.com"},
    {"welcome.emailReleases", "Informovat mě o nových verzích"},
    {"welcome.emailTitle", "Zůstaňme v kontaktu"},
    {"welcome.emailWhy", "Adresu použijeme jen k zaškrtnutým účelům a nikdy ji nesdílíme."},
    {"welcome.grant", "Povolit"},
    {"welcome.granted", "Uděleno"},
    {"welcome.inputMonitoring", "Zařízení klávesnice"},
    {"welcome.inputMonitoringWhy",
     "Čtení /dev/input umožní hlídači hned odhalit zaseknutý monitor klávesnice. Vyžaduje skupinu "
     "input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Nejprve přesuňte Tavix do Aplikací"},
    {"welcome.moveWarningWhy",
     "Tavix běží z obrazu disku nebo z dočasné kopie. macOS váže oprávnění k místu, kde aplikace "
     "leží, takže oprávnění udělené teď po přesunutí přestane fungovat. Ukončete Tavix, přetáhněte "
     "ho do Aplikací a otevřete ho odtud."},
    {"welcome.next", "Pokračovat"},
    {"welcome.optional", "Volitelné"},
    {"welcome.restartNeeded", "Odhlaste se a znovu se přihlaste, aby se změna skupiny projevila."},
    {"welcome.skip", "Přeskočit"},
    {"welcome.step1Body",
     "Napište slovo ve špatném rozložení klávesnice a Tavix ho po stisku mezerníku přepíše a "
     "zároveň přepne rozložení. Stiskem Ctrl+Z do pěti sekund opravu vrátíte — Tavix pak to slovo "
     "nechá být."},
    {"welcome.step1Privacy",
     "Vše probíhá na tomto počítači. To, co píšete, se nikdy neukládá ani neodesílá."},
    {"welcome.step1Title", "Špatné rozložení? Tavix to opraví"},
    {"welcome.step2Title", "Dovolte Tavix vidět klávesnici"},
    {"welcome.step3Title", "Zapněte automatické přepínání"},
    {"welcome.title", "Vítejte v Tavix"},
    {"welcome.tryIt",
     "Vyzkoušejte: napište v libovolném textovém poli slovo ve špatném rozložení a stiskněte "
     "mezerník."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> cs() {
    return kTexts;
}

}  // namespace tavix::strings
