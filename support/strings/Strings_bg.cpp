// Bulgarian texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Разрешен"},
    {"about.accessRequired", "Не е разрешен"},
    {"about.accessibility", "Достъп до клавиатурата"},
    {"about.author", "Автор"},
    {"about.languages", "Езикови профили"},
    {"about.openSettings", "Отваряне на настройките"},
    {"about.version", "Версия"},
    {"editor.add", "Добавяне"},
    {"editor.addFromRunning", "Добавяне на работещо…"},
    {"editor.browseApps", "Избор на приложение…"},
    {"editor.bundlePlaceholder", "ID на приложение, напр. org.gnome.gedit"},
    {"editor.delete", "Изтриване"},
    {"editor.done", "Готово"},
    {"editor.emptyExcluded",
     "Автоматичната смяна е активна навсякъде. Добавете приложения, в които поправките пречат — "
     "полета за пароли, игри, терминали."},
    {"editor.enterWord", "Въведете дума"},
    {"editor.excludedApps", "Изключени приложения"},
    {"editor.export", "Експорт…"},
    {"editor.import", "Импорт…"},
    {"editor.remove", "Премахване"},
    {"editor.search", "Търсене"},
    {"health.noPermission",
     "Автоматичната поправка е изключена — Tavix се нуждае от разрешение за Достъпност, за да "
     "следи въвеждането."},
    {"health.relaunch", "Рестартиране на Tavix"},
    {"health.resumeMonitor", "Продължаване на наблюдението"},
    {"health.tapUnavailable",
     "Автоматичната поправка е изключена — мониторът на клавиатурата не успя да стартира. "
     "Рестартирайте Tavix, за да опитате отново."},
    {"hotkey.cmdSpace", "Превключване: Super+Интервал"},
    {"hotkey.command", "Превключване: двойно Super"},
    {"hotkey.control", "Превключване: двойно Control"},
    {"hotkey.ctrlSpace", "Превключване: Ctrl+Интервал"},
    {"hotkey.doubleShift", "Превключване: двойно Shift"},
    {"hotkey.fn", "Превключване: клавиш Fn"},
    {"hotkey.optCmdSpace", "Превключване: Alt+Super+Интервал"},
    {"hotkey.option", "Превключване: двойно Alt"},
    {"menu.aggressive", "Агресивна"},
    {"menu.autoSwitch", "Автоматична смяна на езика"},
    {"menu.balanced", "Балансирана"},
    {"menu.cautious", "Предпазлива"},
    {"menu.cursorIndicator", "Индикатор до курсора"},
    {"menu.pause", "Пауза на автоматичната смяна"},
    {"menu.paused", "На пауза"},
    {"menu.pausedHoursLeft", "На пауза (остават %d ч)"},
    {"menu.pausedMinLeft", "На пауза (остават %d мин)"},
    {"menu.quit", "Изход от Tavix"},
    {"menu.resume", "Продължаване"},
    {"menu.sensitivity", "Чувствителност"},
    {"menu.settings", "Настройки…"},
    {"menu.setupGuide", "Съветник за настройка…"},
    {"menu.statistics", "Запис на статистика"},
    {"quick.activeInApp", "Активно в %@"},
    {"quick.day", "%d д"},
    {"quick.dontSwitchWord", "Без превключване на „%@“"},
    {"quick.hour", "%d ч"},
    {"quick.min", "%d мин"},
    {"quick.sessionReplacements", "Поправки в тази сесия: %d"},
    {"sensitivity.aggressive.tooltip",
     "Поправя, щом думата изглежда въведена в грешна подредба. Най-бързо, но понякога рядка дума "
     "може да бъде сменена по погрешка."},
    {"sensitivity.balanced.tooltip",
     "По подразбиране. Повечето думи се поправят веднага; спорните чакат, докато следващата дума "
     "потвърди посоката."},
    {"sensitivity.cautious.tooltip",
     "Поправя само при сигурни признаци — често чака следващата дума за потвърждение. "
     "Най-безопасно за редки думи, но първата дума на изречението се поправя по-късно."},
    {"settings.activationPing", "Еднократен сигнал за инсталиране"},
    {"settings.activationPingWhy",
     "Веднъж, след настройката, Tavix анонимно съобщава на проекта, че е инсталиран и докъде е "
     "стигнала настройката — никога нищо от това, което пишете."},
    {"settings.activeKeyboards", "Клавиатурни подредби"},
    {"settings.aggressive", "Агресивна"},
    {"settings.autoRelaunch", "Рестарт след блокиране"},
    {"settings.autoRelaunchFooter",
     "Ако мониторът на клавиатурата блокира два пъти подред, Tavix се рестартира сам, вместо да ви "
     "чака (най-много веднъж на 10 минути)."},
    {"settings.autoSwitch", "Автоматична смяна на езика"},
    {"settings.axReplacement", "Поправка на думите на място"},
    {"settings.axReplacementFooter",
     "Заменя сгрешената дума на място чрез Accessibility API — по-бързо и по-надеждно в дълги "
     "текстове. Ако приложението не го поддържа, думата се въвежда наново."},
    {"settings.balanced", "Балансирана"},
    {"settings.cautious", "Предпазлива"},
    {"settings.checkForUpdates", "Проверка за обновления…"},
    {"settings.comboConflictCommandMessage",
     "Тази клавишна комбинация вече е зададена за „%@“. Едно натискане не може да изпълни и "
     "двете действия — изберете друга комбинация за едното от тях."},
    {"settings.comboConflictMessage",
     "Работният плот вече използва тази клавишна комбинация за %@ — двете действия ще се "
     "задействат при всяко натискане. Променете или изключете комбинацията в настройките на "
     "клавиатурата на работния плот или изберете друг клавиш за Tavix."},
    {"settings.comboConflictTitle", "Комбинацията вече се използва"},
    {"settings.conflictActionInput", "смяна на източника на въвеждане"},
    {"settings.conflictActionSpotlight", "търсене в Spotlight или Finder"},
    {"settings.convertSelection", "Преобразуване на избраното"},
    {"settings.convertWord", "Преобразуване на последната дума"},
    {"settings.diagnostics", "Изпращане на доклади за сривове и блокирания"},
    {"settings.diagnosticsFooter",
     "Докладите съдържат само технически данни — никога това, което пишете."},
    {"settings.excludedApps", "Автоматичната смяна е изключена в"},
    {"settings.excludedAppsCount", "Приложения: %d"},
    {"settings.exportDiagnostics", "Експорт на диагностика…"},
    {"settings.exportDiagnosticsHint",
     "Запазва доклад за скорошни проблеми, който да приложите към сигнал за грешка. Не съдържа "
     "въведен текст."},
    {"settings.fnConflictMessage",
     "macOS също сменя източника на въвеждане с 🌐 (Fn), което би довело до двойно превключване. В "
     "Системни настройки → Клавиатура задайте „Натискане на клавиша 🌐“ → „Нищо“ — оттук нататък "
     "Tavix ще обработва клавиша надеждно."},
    {"settings.fnConflictTitle", "🌐 (Fn) вече превключва подредбата"},
    {"settings.fnLater", "По-късно"},
    {"settings.fnRestoreMessage",
     "Tavix вече не използва 🌐 (Fn). Ако сте изключили собственото действие на клавиша заради "
     "Tavix, включете го отново в настройките на клавиатурата, за да превключва пак подредбата."},
    {"settings.fnRestoreTitle", "Да се върне ли 🌐 (Fn) на системата?"},
    {"settings.fnSecureFooter",
     "Докато поле или прозорец за парола държи клавиатурата, 🌐 (Fn) не достига до Tavix."},
    {"settings.freezeWatchdog", "Пазач на клавиатурата"},
    {"settings.freezeWatchdogFooter",
     "Чете клавиатурите и от /dev/input, така че блокирал монитор на клавиатурата се открива при "
     "следващото натискане. Изисква групата input."},
    {"settings.hotkeyOff", "Изключено"},
    {"settings.launchAtLogin", "Стартиране при влизане"},
    {"settings.learnedWords", "Научени думи"},
    {"settings.manualSwitch", "Ръчно превключване"},
    {"settings.noSwitchWords", "Думи без превключване"},
    {"settings.playSound", "Звук при превключване"},
    {"settings.sensitivity", "Чувствителност"},
    {"settings.skipAfterSwitch", "Без поправки след смяна на подредбата"},
    {"settings.switchSound", "Звук"},
    {"settings.title", "Настройки на Tavix"},
    {"settings.triggerKeys", "Клавиши за проверка"},
    {"settings.wordsCount", "Думи: %d"},
    {"status.tapAutoPaused",
     "Автоматичната поправка спря временно сама: мониторът на клавиатурата беше многократно бавен. "
     "Ще опита отново автоматично."},
    {"status.tapLatched",
     "Автоматичната поправка е изключена: мониторът на клавиатурата блокира два пъти подред. "
     "Продължете наблюдението или рестартирайте Tavix, ако се случи пак."},
    {"welcome.accessibility", "Достъп до клавиатурата в X11"},
    {"welcome.accessibilityWhy",
     "Tavix следи натисканията чрез XInput2 и въвежда поправките чрез XTest. Нужна е сесия X11; "
     "Wayland не се поддържа."},
    {"welcome.activationPing",
     "Когато затворите този прозорец, Tavix изпраща един анонимен сигнал за настройката: версия, "
     "език на интерфейса и докъде е стигнала настройката. Никога нищо от това, което пишете."},
    {"welcome.activationPingDisable", "Без изпращане"},
    {"welcome.activationPingEnable", "Изпращане"},
    {"welcome.activationPingOff",
     "Сигналът за настройката е изключен; нищо няма да бъде изпратено."},
    {"welcome.autoSwitch", "Автоматична смяна на езика"},
    {"welcome.autoSwitchWhy",
     "По подразбиране е изключена. Докато не я включите, Tavix само стои в лентата с менюта и не "
     "поправя нищо."},
    {"welcome.back", "Назад"},
    {"welcome.betaDiagnostics", "Изпращане на доклади за сривове и блокирания"},
    {"welcome.betaDiagnosticsWhy",
     "Това е тестова версия. Докладите и статистиката помагат проблемите да се оправят преди "
     "издаването; те никога не съдържат това, което пишете."},
    {"welcome.done", "Готово"},
    {"welcome.emailContact", "Връзка с мен относно проблеми, които съобщя"},
    {"welcome.emailPlaceholder", "ime@example.com"},
    {"welcome.emailReleases", "Известия за нови версии"},
    {"welcome.emailTitle", "Да останем във връзка"},
    {"welcome.emailWhy", "Адресът ви се използва само за отметнатото и никога не се споделя."},
    {"welcome.grant", "Разрешаване"},
    {"welcome.granted", "Разрешено"},
    {"welcome.inputMonitoring", "Клавиатурни устройства"},
    {"welcome.inputMonitoringWhy",
     "Четенето на /dev/input позволява на пазача веднага да забележи блокирал монитор на "
     "клавиатурата. Изисква групата input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Първо преместете Tavix в „Програми“"},
    {"welcome.moveWarningWhy",
     "Tavix работи от дисков образ или от временно копие. macOS обвързва разрешенията с мястото на "
     "приложението, така че разрешение, дадено сега, спира да действа, щом го преместите. Излезте, "
     "плъзнете Tavix в „Програми“ и го отворете оттам."},
    {"welcome.next", "Напред"},
    {"welcome.optional", "По желание"},
    {"welcome.restartNeeded", "Излезте и влезте отново, за да влезе в сила промяната на групата."},
    {"welcome.skip", "Пропускане"},
    {"welcome.step1Body",
     "Напишете дума в грешна клавиатурна подредба и Tavix ще я пренапише, щом натиснете интервал, "
     "като смени и подредбата. Натиснете Ctrl+Z до пет секунди, за да отмените поправка — тогава "
     "Tavix "
     "ще остави тази дума на мира."},
    {"welcome.step1Privacy",
     "Всичко се случва на този компютър. Написаното от вас никога не се запазва и не се изпраща."},
    {"welcome.step1Title", "Грешна подредба? Tavix поправя думата"},
    {"welcome.step2Title", "Позволете на Tavix да вижда клавиатурата"},
    {"welcome.step3Title", "Включете автоматичната смяна"},
    {"welcome.title", "Добре дошли в Tavix"},
    {"welcome.tryIt",
     "Опитайте: напишете дума в грешна подредба в което и да е текстово поле и натиснете "
     "интервал."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> bg() {
    return kTexts;
}

}  // namespace tavix::strings
