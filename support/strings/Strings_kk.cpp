// Kazakh texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Берілген"},
    {"about.accessRequired", "Берілмеген"},
    {"about.accessibility", "Пернетақтаға қатынау"},
    {"about.author", "Авторы"},
    {"about.languages", "Тіл профильдері"},
    {"about.openSettings", "Баптауларды ашу"},
    {"about.version", "Нұсқа"},
    {"editor.add", "Қосу"},
    {"editor.addFromRunning", "Іске қосылған қолданбаны қосу…"},
    {"editor.browseApps", "Қолданбаны таңдау…"},
    {"editor.bundlePlaceholder", "Қолданба ID-і, мыс. org.gnome.gedit"},
    {"editor.delete", "Жою"},
    {"editor.done", "Дайын"},
    {"editor.emptyExcluded",
     "Автоауыстыру барлық жерде белсенді. Түзетулер кедергі келтіретін қолданбаларды қосыңыз — "
     "құпиясөз өрістері, ойындар, терминалдар."},
    {"editor.enterWord", "Сөзді енгізіңіз"},
    {"editor.excludedApps", "Шығарылған қолданбалар"},
    {"editor.export", "Экспорттау…"},
    {"editor.import", "Импорттау…"},
    {"editor.remove", "Алып тастау"},
    {"editor.search", "Іздеу"},
    {"health.noPermission",
     "Автотүзету өшірулі — теруді бақылау үшін Tavix-ке «Арнайы мүмкіндіктер» рұқсаты қажет."},
    {"health.relaunch", "Tavix-ті қайта іске қосу"},
    {"health.resumeMonitor", "Бақылауды жалғастыру"},
    {"health.tapUnavailable",
     "Автотүзету өшірулі — пернетақта мониторы іске қосылмады. Қайта байқап көру үшін Tavix-ті "
     "қайта іске қосыңыз."},
    {"hotkey.cmdSpace", "Ауыстыру: Super+Бос орын"},
    {"hotkey.command", "Ауыстыру: Super екі рет"},
    {"hotkey.control", "Ауыстыру: Control екі рет"},
    {"hotkey.ctrlSpace", "Ауыстыру: Ctrl+Бос орын"},
    {"hotkey.doubleShift", "Ауыстыру: Shift екі рет"},
    {"hotkey.fn", "Ауыстыру: Fn пернесі"},
    {"hotkey.optCmdSpace", "Ауыстыру: Alt+Super+Бос орын"},
    {"hotkey.option", "Ауыстыру: Alt екі рет"},
    {"menu.aggressive", "Агрессивті"},
    {"menu.autoSwitch", "Тілді автоматты ауыстыру"},
    {"menu.balanced", "Теңгерімді"},
    {"menu.cautious", "Сақ"},
    {"menu.cursorIndicator", "Курсор жанындағы индикатор"},
    {"menu.pause", "Автоауыстыруды кідірту"},
    {"menu.paused", "Кідіртілді"},
    {"menu.pausedHoursLeft", "Кідіртілді (%d сағ қалды)"},
    {"menu.pausedMinLeft", "Кідіртілді (%d мин қалды)"},
    {"menu.quit", "Tavix-тен шығу"},
    {"menu.resume", "Жалғастыру"},
    {"menu.sensitivity", "Сезімталдық"},
    {"menu.settings", "Баптаулар…"},
    {"menu.setupGuide", "Баптау шебері…"},
    {"menu.statistics", "Статистиканы жазу"},
    {"quick.activeInApp", "%@ ішінде белсенді"},
    {"quick.day", "%d күн"},
    {"quick.dontSwitchWord", "«%@» сөзін ауыстырмау"},
    {"quick.hour", "%d сағ"},
    {"quick.min", "%d мин"},
    {"quick.sessionReplacements", "Осы сеанстағы түзетулер: %d"},
    {"sensitivity.aggressive.tooltip",
     "Сөз қате орналасуда терілгендей көрінсе, бірден түзетеді. Ең жылдам, бірақ кейде сирек сөз "
     "қателесіп ауыстырылуы мүмкін."},
    {"sensitivity.balanced.tooltip",
     "Әдепкі. Көп сөз бірден түзетіледі; күмәнді сөздер келесі сөз бағытты растағанша күтеді."},
    {"sensitivity.cautious.tooltip",
     "Тек нақты белгілер болғанда түзетеді — көбіне келесі сөздің растауын күтеді. Сирек сөздер "
     "үшін ең қауіпсіз, бірақ сөйлемнің бірінші сөзі кешірек түзетіледі."},
    {"settings.activationPing", "Бір реттік орнату сигналын жіберу"},
    {"settings.activationPingWhy",
     "Баптаудан кейін бір рет Tavix жобаға бағдарламаның орнатылғанын және баптаудың қаншалықты "
     "өткенін анонимді түрде хабарлайды — сіз тергеннің ешқайсысын хабарламайды."},
    {"settings.activeKeyboards", "Пернетақта орналасулары"},
    {"settings.aggressive", "Агрессивті"},
    {"settings.autoRelaunch", "Қатып қалғаннан кейін қайта іске қосу"},
    {"settings.autoRelaunchFooter",
     "Пернетақта мониторы қатарынан екі рет қатып қалса, Tavix сізді күтпей, өзін қайта іске "
     "қосады (10 минутта бір реттен жиі емес)."},
    {"settings.autoSwitch", "Тілді автоматты ауыстыру"},
    {"settings.axReplacement", "Сөздерді орнында түзету"},
    {"settings.axReplacementFooter",
     "Қате терілген сөзді Accessibility API арқылы орнында ауыстырады — ұзын мәтіндерде жылдамырақ "
     "әрі сенімдірек. Қолданба мұны қолдамаса, сөз қайта теріледі."},
    {"settings.balanced", "Теңгерімді"},
    {"settings.cautious", "Сақ"},
    {"settings.checkForUpdates", "Жаңартуларды тексеру…"},
    {"settings.comboConflictCommandMessage",
     "Бұл перне тіркесімі әлдеқашан «%@» үшін тағайындалған. Бір басу екі әрекетті бірдей "
     "орындай алмайды — біреуі үшін басқа тіркесім таңдаңыз."},
    {"settings.comboConflictMessage",
     "Жұмыс үстелі бұл перне тіркесімін %@ үшін қолданып тұр — әр басқанда екі әрекет те іске "
     "қосылады. Тіркесімді жұмыс үстелінің пернетақта баптауларында өзгертіңіз не өшіріңіз, "
     "немесе Tavix үшін басқа пернені таңдаңыз."},
    {"settings.comboConflictTitle", "Пернелер тіркесімі бос емес"},
    {"settings.conflictActionInput", "енгізу көзін ауыстыру"},
    {"settings.conflictActionSpotlight", "Spotlight немесе Finder іздеуі"},
    {"settings.convertSelection", "Белгіленгенді түрлендіру"},
    {"settings.convertWord", "Соңғы сөзді түрлендіру"},
    {"settings.diagnostics", "Ақау және қатып қалу есептерін жіберу"},
    {"settings.diagnosticsFooter",
     "Есептерде тек техникалық мәліметтер болады — сіз терген мәтін ешқашан болмайды."},
    {"settings.excludedApps", "Автоауыстыру өшірілген жерлер"},
    {"settings.excludedAppsCount", "%d қолданба"},
    {"settings.exportDiagnostics", "Диагностиканы экспорттау…"},
    {"settings.exportDiagnosticsHint",
     "Қате туралы хабарламаға тіркеу үшін соңғы ақаулар туралы есепті сақтайды. Онда терілген "
     "мәтін жоқ."},
    {"settings.fnConflictMessage",
     "macOS та 🌐 (Fn) арқылы енгізу көздерін ауыстырады, бұл екі рет ауыстыруға әкеледі. Жүйе "
     "параметрлері → Пернетақта бөлімінде «🌐 пернесін басқанда» үшін «Ештеңе істемеу» мәнін "
     "таңдаңыз — бұдан былай пернені Tavix сенімді түрде өңдейді."},
    {"settings.fnConflictTitle", "🌐 (Fn) орналасуды онсыз да ауыстырады"},
    {"settings.fnLater", "Кейінірек"},
    {"settings.fnRestoreMessage",
     "Tavix енді 🌐 (Fn) пернесін пайдаланбайды. Егер Tavix үшін перненің өз әрекетін өшірген "
     "болсаңыз, ол қайтадан орналасуды ауыстыруы үшін оны пернетақта баптауларында қайта қосыңыз."},
    {"settings.fnRestoreTitle", "🌐 (Fn) пернесін жүйеге қайтару керек пе?"},
    {"settings.fnSecureFooter",
     "Құпиясөз өрісі немесе терезесі пернетақтаны ұстап тұрғанда, 🌐 (Fn) Tavix-ке жетпейді."},
    {"settings.freezeWatchdog", "Пернетақта күзетшісі"},
    {"settings.freezeWatchdogFooter",
     "Пернетақталарды /dev/input арқылы да оқиды, сондықтан қатып қалған пернетақта мониторы "
     "келесі басуда анықталады. input тобы қажет."},
    {"settings.hotkeyOff", "Өшірулі"},
    {"settings.launchAtLogin", "Жүйеге кіргенде іске қосу"},
    {"settings.learnedWords", "Үйренілген сөздер"},
    {"settings.manualSwitch", "Қолмен ауыстыру"},
    {"settings.noSwitchWords", "Ауыстырылмайтын сөздер"},
    {"settings.playSound", "Ауыстырғанда дыбыс шығару"},
    {"settings.sensitivity", "Сезімталдық"},
    {"settings.skipAfterSwitch", "Орналасу ауысқаннан кейін түзетпеу"},
    {"settings.switchSound", "Дыбыс"},
    {"settings.title", "Tavix баптаулары"},
    {"settings.triggerKeys", "Тексеру пернелері"},
    {"settings.wordsCount", "%d сөз"},
    {"status.tapAutoPaused",
     "Автотүзету өздігінен кідірді: пернетақта мониторы бірнеше рет баяу жұмыс істеді. Ол "
     "автоматты түрде қайта әрекет етеді."},
    {"status.tapLatched",
     "Автотүзету өшірулі: пернетақта мониторы қатарынан екі рет қатып қалды. Оны жалғастырыңыз, ал "
     "бұл қайталанса, Tavix-ті қайта іске қосыңыз."},
    {"welcome.accessibility", "X11 пернетақтасына қатынау"},
    {"welcome.accessibilityWhy",
     "Tavix пернелерді басуды XInput2 арқылы бақылайды және түзетулерді XTest арқылы тереді. X11 "
     "сеансы қажет; Wayland қолдау көрсетілмейді."},
    {"welcome.activationPing",
     "Осы терезені жапқанда Tavix бір анонимді баптау сигналын жібереді: нұсқа, интерфейс тілі "
     "және баптаудың қаншалықты өткені. Сіз тергеннің ешқайсысы жіберілмейді."},
    {"welcome.activationPingDisable", "Жібермеу"},
    {"welcome.activationPingEnable", "Жіберу"},
    {"welcome.activationPingOff", "Баптау сигналы өшірулі; ештеңе жіберілмейді."},
    {"welcome.autoSwitch", "Тілді автоматты ауыстыру"},
    {"welcome.autoSwitchWhy",
     "Бастапқыда бұл өшірулі. Сіз қоспайынша, Tavix мәзір жолағында тұра береді және ештеңені "
     "түзетпейді."},
    {"welcome.back", "Артқа"},
    {"welcome.betaDiagnostics", "Ақау және қатып қалу есептерін жіберу"},
    {"welcome.betaDiagnosticsWhy",
     "Бұл — сынақ нұсқасы. Есептер мен статистика ақауларды шығарылымға дейін түзетуге "
     "көмектеседі; оларда сіз терген мәтін ешқашан болмайды."},
    {"welcome.done", "Дайын"},
    {"welcome.emailContact", "Мен хабарлаған ақаулар бойынша хабарласу"},
    {"welcome.emailPlaceholder", "name@example.com"},
    {"welcome.emailReleases", "Жаңа нұсқалар туралы хабарлау"},
    {"welcome.emailTitle", "Байланыста болайық"},
    {"welcome.emailWhy",
     "Мекенжайыңыз тек белгіленген мақсаттарға қолданылады және ешкімге берілмейді."},
    {"welcome.grant", "Рұқсат ету"},
    {"welcome.granted", "Берілді"},
    {"welcome.inputMonitoring", "Пернетақта құрылғылары"},
    {"welcome.inputMonitoringWhy",
     "/dev/input оқу күзетшіге қатып қалған пернетақта мониторын бірден байқауға мүмкіндік береді. "
     "input тобы қажет: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Алдымен Tavix-ті «Бағдарламалар» қалтасына жылжытыңыз"},
    {"welcome.moveWarningWhy",
     "Tavix диск бейнесінен немесе уақытша көшірмеден іске қосылған. macOS рұқсаттарды қолданба "
     "орналасқан орынға байлайды, сондықтан қазір берілген рұқсат жылжытқаннан кейін жұмыс істемей "
     "қалады. Шығып, Tavix-ті «Бағдарламалар» қалтасына сүйреп апарыңыз да, сол жерден ашыңыз."},
    {"welcome.next", "Жалғастыру"},
    {"welcome.optional", "Міндетті емес"},
    {"welcome.restartNeeded", "Топ өзгерісі күшіне енуі үшін жүйеден шығып, қайта кіріңіз."},
    {"welcome.skip", "Өткізіп жіберу"},
    {"welcome.step1Body",
     "Сөзді қате пернетақта орналасуында терсеңіз, бос орынды басқанда Tavix оны қайта жазып, "
     "орналасуды да ауыстырады. Түзетуді болдырмау үшін бес секунд ішінде Ctrl+Z басыңыз — содан "
     "кейін "
     "Tavix ол сөзге тиіспейді."},
    {"welcome.step1Privacy",
     "Барлығы осы компьютерде орындалады. Сіз терген мәтін ешқашан сақталмайды және жіберілмейді."},
    {"welcome.step1Title", "Орналасу қате ме? Tavix түзетеді"},
    {"welcome.step2Title", "Tavix-ке пернетақтаны көруге рұқсат беріңіз"},
    {"welcome.step3Title", "Автоауыстыруды қосыңыз"},
    {"welcome.title", "Tavix-ке қош келдіңіз"},
    {"welcome.tryIt",
     "Байқап көріңіз: кез келген мәтін өрісінде сөзді қате орналасуда теріп, бос орынды басыңыз."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> kk() {
    return kTexts;
}

}  // namespace tavix::strings
