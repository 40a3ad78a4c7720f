// Russian texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Предоставлен"},
    {"about.accessRequired", "Не предоставлен"},
    {"about.accessibility", "Доступ к клавиатуре"},
    {"about.author", "Автор"},
    {"about.languages", "Языковые профили"},
    {"about.openSettings", "Открыть настройки"},
    {"about.version", "Версия"},
    {"editor.add", "Добавить"},
    {"editor.addFromRunning", "Добавить запущенное…"},
    {"editor.browseApps", "Выбрать приложение…"},
    {"editor.bundlePlaceholder", "ID приложения, напр. org.gnome.gedit"},
    {"editor.delete", "Удалить"},
    {"editor.done", "Готово"},
    {"editor.emptyExcluded",
     "Автопереключение работает везде. Добавьте приложения, где исправления мешают, — поля "
     "паролей, игры, терминалы."},
    {"editor.enterWord", "Введите слово"},
    {"editor.excludedApps", "Исключённые приложения"},
    {"editor.export", "Экспорт…"},
    {"editor.import", "Импорт…"},
    {"editor.remove", "Убрать"},
    {"editor.search", "Поиск"},
    {"health.noPermission",
     "Автоисправление выключено — Tavix нужно разрешение «Универсальный доступ», чтобы следить за "
     "набором."},
    {"health.relaunch", "Перезапустить Tavix"},
    {"health.resumeMonitor", "Возобновить отслеживание"},
    {"health.tapUnavailable",
     "Автоисправление выключено — монитор клавиатуры не запустился. Перезапустите Tavix, чтобы "
     "попробовать снова."},
    {"hotkey.cmdSpace", "Переключение: Super+Пробел"},
    {"hotkey.command", "Переключение: двойной Super"},
    {"hotkey.control", "Переключение: двойной Control"},
    {"hotkey.ctrlSpace", "Переключение: Ctrl+Пробел"},
    {"hotkey.doubleShift", "Переключение: двойной Shift"},
    {"hotkey.fn", "Переключение: клавиша Fn"},
    {"hotkey.optCmdSpace", "Переключение: Alt+Super+Пробел"},
    {"hotkey.option", "Переключение: двойной Alt"},
    {"menu.aggressive", "Агрессивный"},
    {"menu.autoSwitch", "Автопереключение языка"},
    {"menu.balanced", "Умеренный"},
    {"menu.cautious", "Осторожный"},
    {"menu.cursorIndicator", "Индикатор у курсора"},
    {"menu.pause", "Приостановить автопереключение"},
    {"menu.paused", "Приостановлено"},
    {"menu.pausedHoursLeft", "Пауза (ещё %d ч)"},
    {"menu.pausedMinLeft", "Пауза (ещё %d мин)"},
    {"menu.quit", "Выйти из Tavix"},
    {"menu.resume", "Продолжить"},
    {"menu.sensitivity", "Чувствительность"},
    {"menu.settings", "Настройки…"},
    {"menu.setupGuide", "Мастер настройки…"},
    {"menu.statistics", "Вести статистику"},
    {"quick.activeInApp", "Работает в %@"},
    {"quick.day", "%d дн"},
    {"quick.dontSwitchWord", "Не переключать «%@»"},
    {"quick.hour", "%d ч"},
    {"quick.min", "%d мин"},
    {"quick.sessionReplacements", "Исправлений за сеанс: %d"},
    {"sensitivity.aggressive.tooltip",
     "Исправляет, как только слово похоже на набранное не в той раскладке. Быстрее всего, но "
     "изредка редкое слово может быть переключено по ошибке."},
    {"sensitivity.balanced.tooltip",
     "По умолчанию. Большинство слов исправляется сразу; спорные ждут, пока следующее слово "
     "подтвердит направление."},
    {"sensitivity.cautious.tooltip",
     "Исправляет только при веских признаках — часто ждёт подтверждения следующим словом. "
     "Безопаснее всего для редких слов, но первое слово предложения исправляется позже."},
    {"settings.activationPing", "Разовый сигнал об установке"},
    {"settings.activationPingWhy",
     "Один раз после настройки Tavix анонимно сообщает проекту, что программа установлена и как "
     "далеко дошла настройка, — и никогда ничего из того, что вы печатаете."},
    {"settings.activeKeyboards", "Раскладки клавиатуры"},
    {"settings.aggressive", "Агрессивный"},
    {"settings.autoRelaunch", "Перезапуск после зависания"},
    {"settings.autoRelaunchFooter",
     "Если монитор клавиатуры зависнет дважды подряд, Tavix перезапустится сам, не дожидаясь вас "
     "(не чаще раза в 10 минут)."},
    {"settings.autoSwitch", "Автопереключение языка"},
    {"settings.axReplacement", "Правка слов на месте"},
    {"settings.axReplacementFooter",
     "Заменяет ошибочное слово прямо в поле через Accessibility API — быстрее и надёжнее в длинных "
     "текстах. Если приложение это не поддерживает, слово перепечатывается."},
    {"settings.balanced", "Умеренный"},
    {"settings.cautious", "Осторожный"},
    {"settings.checkForUpdates", "Проверить обновления…"},
    {"settings.comboConflictCommandMessage",
     "Это сочетание клавиш уже назначено для «%@». Одно нажатие не может выполнить оба действия "
     "— выберите другое сочетание для одного из них."},
    {"settings.comboConflictMessage",
     "Рабочий стол уже использует это сочетание клавиш для %@ — оба действия будут срабатывать "
     "при каждом нажатии. Измените или отключите сочетание в настройках клавиатуры рабочего "
     "стола или выберите для Tavix другую клавишу."},
    {"settings.comboConflictTitle", "Сочетание уже занято"},
    {"settings.conflictActionInput", "переключения источников ввода"},
    {"settings.conflictActionSpotlight", "поиска Spotlight или Finder"},
    {"settings.convertSelection", "Сменить раскладку выделенного"},
    {"settings.convertWord", "Сменить раскладку слова"},
    {"settings.diagnostics", "Отправлять отчёты о сбоях и зависаниях"},
    {"settings.diagnosticsFooter",
     "В отчётах только технические сведения — никогда то, что вы печатаете."},
    {"settings.excludedApps", "Без автопереключения"},
    {"settings.excludedAppsCount", "Приложений: %d"},
    {"settings.exportDiagnostics", "Экспорт диагностики…"},
    {"settings.exportDiagnosticsHint",
     "Сохраняет отчёт о недавних проблемах, чтобы приложить его к сообщению об ошибке. Набранного "
     "текста в нём нет."},
    {"settings.fnConflictMessage",
     "macOS тоже переключает источники ввода по 🌐 (Fn), и переключение будет двойным. В Системных "
     "настройках → Клавиатура выберите для «Нажатие клавиши 🌐» значение «Не выполнять действий» — "
     "тогда клавишу надёжно будет обрабатывать Tavix."},
    {"settings.fnConflictTitle", "🌐 (Fn) уже переключает раскладку"},
    {"settings.fnLater", "Позже"},
    {"settings.fnRestoreMessage",
     "Tavix больше не использует 🌐 (Fn). Если вы отключали собственное действие клавиши ради "
     "Tavix, включите его снова в настройках клавиатуры, чтобы она опять переключала раскладку."},
    {"settings.fnRestoreTitle", "Вернуть 🌐 (Fn) системе?"},
    {"settings.fnSecureFooter",
     "Пока клавиатуру занимает поле или окно ввода пароля, 🌐 (Fn) до Tavix не доходит."},
    {"settings.freezeWatchdog", "Сторож клавиатуры"},
    {"settings.freezeWatchdogFooter",
     "Дополнительно читает клавиатуры из /dev/input, чтобы зависший монитор клавиатуры "
     "обнаруживался при следующем нажатии. Нужна группа input."},
    {"settings.hotkeyOff", "Выкл."},
    {"settings.launchAtLogin", "Запускать при входе в систему"},
    {"settings.learnedWords", "Выученные слова"},
    {"settings.manualSwitch", "Ручное переключение"},
    {"settings.noSwitchWords", "Слова без переключения"},
    {"settings.playSound", "Звук при переключении"},
    {"settings.sensitivity", "Чувствительность"},
    {"settings.skipAfterSwitch", "Не исправлять после смены раскладки"},
    {"settings.switchSound", "Звук"},
    {"settings.title", "Настройки Tavix"},
    {"settings.triggerKeys", "Клавиши проверки"},
    {"settings.wordsCount", "Слов: %d"},
    {"status.tapAutoPaused",
     "Автоисправление приостановилось само: монитор клавиатуры несколько раз работал медленно. "
     "Повторная попытка будет автоматической."},
    {"status.tapLatched",
     "Автоисправление выключено: монитор клавиатуры завис дважды подряд. Возобновите его или "
     "перезапустите Tavix, если это повторится."},
    {"welcome.accessibility", "Доступ к клавиатуре в X11"},
    {"welcome.accessibilityWhy",
     "Tavix следит за нажатиями через XInput2 и печатает исправления через XTest. Нужен сеанс X11; "
     "Wayland не поддерживается."},
    {"welcome.activationPing",
     "Когда вы закроете это окно, Tavix отправит один анонимный сигнал о настройке: версию, язык "
     "интерфейса и то, как далеко дошла настройка. Никогда ничего из набранного."},
    {"welcome.activationPingDisable", "Не отправлять"},
    {"welcome.activationPingEnable", "Отправить"},
    {"welcome.activationPingOff", "Сигнал о настройке выключен — ничего не будет отправлено."},
    {"welcome.autoSwitch", "Автопереключение языка"},
    {"welcome.autoSwitchWhy",
     "После установки эта функция выключена. Пока вы её не включите, Tavix просто сидит в строке "
     "меню и ничего не исправляет."},
    {"welcome.back", "Назад"},
    {"welcome.betaDiagnostics", "Отправлять отчёты о сбоях и зависаниях"},
    {"welcome.betaDiagnosticsWhy",
     "Это тестовая сборка. Отчёты и статистика помогают исправить проблемы до выпуска; набранного "
     "текста в них никогда нет."},
    {"welcome.done", "Готово"},
    {"welcome.emailContact", "Связываться со мной по моим сообщениям о проблемах"},
    {"welcome.emailPlaceholder", "name@example.com"},
    {"welcome.emailReleases", "Сообщать о новых версиях"},
    {"welcome.emailTitle", "Оставайтесь на связи"},
    {"welcome.emailWhy", "Адрес используется только для отмеченного и никому не передаётся."},
    {"welcome.grant", "Разрешить"},
    {"welcome.granted", "Разрешено"},
    {"welcome.inputMonitoring", "Устройства клавиатуры"},
    {"welcome.inputMonitoringWhy",
     "Чтение /dev/input позволяет сторожу сразу заметить зависший монитор клавиатуры. Нужна группа "
     "input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Сначала переместите Tavix в «Программы»"},
    {"welcome.moveWarningWhy",
     "Tavix запущен с образа диска или из временной копии. macOS привязывает разрешения к месту, "
     "где лежит программа, поэтому выданное сейчас разрешение перестанет работать после переноса. "
     "Закройте Tavix, перетащите его в «Программы» и откройте оттуда."},
    {"welcome.next", "Далее"},
    {"welcome.optional", "Необязательно"},
    {"welcome.restartNeeded",
     "Выйдите из системы и войдите снова, чтобы смена группы вступила в силу."},
    {"welcome.skip", "Пропустить"},
    {"welcome.step1Body",
     "Наберите слово не в той раскладке, и Tavix перепишет его при нажатии пробела, заодно "
     "переключив раскладку. Нажмите Ctrl+Z в течение пяти секунд, чтобы отменить исправление, — "
     "после "
     "этого Tavix оставит это слово в покое."},
    {"welcome.step1Privacy",
     "Всё происходит на этом компьютере. Набранный текст никогда не сохраняется и не "
     "отправляется."},
    {"welcome.step1Title", "Не та раскладка? Tavix исправит"},
    {"welcome.step2Title", "Дайте Tavix доступ к клавиатуре"},
    {"welcome.step3Title", "Включите автопереключение"},
    {"welcome.title", "Добро пожаловать в Tavix"},
    {"welcome.tryIt",
     "Попробуйте: наберите слово не в той раскладке в любом текстовом поле и нажмите пробел."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> ru() {
    return kTexts;
}

}  // namespace tavix::strings
