// Ukrainian texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Надано"},
    {"about.accessRequired", "Не надано"},
    {"about.accessibility", "Доступ до клавіатури"},
    {"about.author", "Автор"},
    {"about.languages", "Мовні профілі"},
    {"about.openSettings", "Відкрити налаштування"},
    {"about.version", "Версія"},
    {"editor.add", "Додати"},
    {"editor.addFromRunning", "Додати запущений…"},
    {"editor.browseApps", "Вибрати застосунок…"},
    {"editor.bundlePlaceholder", "ID застосунку, напр. org.gnome.gedit"},
    {"editor.delete", "Видалити"},
    {"editor.done", "Готово"},
    {"editor.emptyExcluded",
     "Автоперемикання працює всюди. Додайте застосунки, де виправлення заважають, — поля паролів, "
     "ігри, термінали."},
    {"editor.enterWord", "Введіть слово"},
    {"editor.excludedApps", "Виключені застосунки"},
    {"editor.export", "Експорт…"},
    {"editor.import", "Імпорт…"},
    {"editor.remove", "Прибрати"},
    {"editor.search", "Пошук"},
    {"health.noPermission",
     "Автовиправлення вимкнено — Tavix потрібен дозвіл «Універсальний доступ», щоб стежити за "
     "набором."},
    {"health.relaunch", "Перезапустити Tavix"},
    {"health.resumeMonitor", "Відновити стеження"},
    {"health.tapUnavailable",
     "Автовиправлення вимкнено — монітор клавіатури не запустився. Перезапустіть Tavix, щоб "
     "спробувати знову."},
    {"hotkey.cmdSpace", "Перемикання: Super+Пробіл"},
    {"hotkey.command", "Перемикання: подвійний Super"},
    {"hotkey.control", "Перемикання: подвійний Control"},
    {"hotkey.ctrlSpace", "Перемикання: Ctrl+Пробіл"},
    {"hotkey.doubleShift", "Перемикання: подвійний Shift"},
    {"hotkey.fn", "Перемикання: клавіша Fn"},
    {"hotkey.optCmdSpace", "Перемикання: Alt+Super+Пробіл"},
    {"hotkey.option", "Перемикання: подвійний Alt"},
    {"menu.aggressive", "Агресивний"},
    {"menu.autoSwitch", "Автоперемикання мови"},
    {"menu.balanced", "Помірний"},
    {"menu.cautious", "Обережний"},
    {"menu.cursorIndicator", "Індикатор біля курсора"},
    {"menu.pause", "Призупинити автоперемикання"},
    {"menu.paused", "Призупинено"},
    {"menu.pausedHoursLeft", "Пауза (ще %d год)"},
    {"menu.pausedMinLeft", "Пауза (ще %d хв)"},
    {"menu.quit", "Вийти з Tavix"},
    {"menu.resume", "Продовжити"},
    {"menu.sensitivity", "Чутливість"},
    {"menu.settings", "Налаштування…"},
    {"menu.setupGuide", "Майстер налаштування…"},
    {"menu.statistics", "Вести статистику"},
    {"quick.activeInApp", "Працює в %@"},
    {"quick.day", "%d дн"},
    {"quick.dontSwitchWord", "Не перемикати «%@»"},
    {"quick.hour", "%d год"},
    {"quick.min", "%d хв"},
    {"quick.sessionReplacements", "Виправлень за сеанс: %d"},
    {"sensitivity.aggressive.tooltip",
     "Виправляє, щойно слово схоже на набране не в тій розкладці. Найшвидше, але зрідка рідкісне "
     "слово може бути перемкнуто помилково."},
    {"sensitivity.balanced.tooltip",
     "Типово. Більшість слів виправляється одразу; сумнівні чекають, поки наступне слово "
     "підтвердить напрямок."},
    {"sensitivity.cautious.tooltip",
     "Виправляє лише за вагомих ознак — часто чекає, поки наступне слово це підтвердить. "
     "Найбезпечніше для рідкісних слів, але перше слово речення виправляється пізніше."},
    {"settings.activationPing", "Одноразовий сигнал про встановлення"},
    {"settings.activationPingWhy",
     "Один раз після налаштування Tavix анонімно повідомляє проєкту, що програму встановлено і як "
     "далеко дійшло налаштування, — і ніколи нічого з того, що ви друкуєте."},
    {"settings.activeKeyboards", "Розкладки клавіатури"},
    {"settings.aggressive", "Агресивний"},
    {"settings.autoRelaunch", "Перезапуск після зависання"},
    {"settings.autoRelaunchFooter",
     "Якщо монітор клавіатури зависне двічі поспіль, Tavix перезапуститься сам, не чекаючи на вас "
     "(не частіше ніж раз на 10 хвилин)."},
    {"settings.autoSwitch", "Автоперемикання мови"},
    {"settings.axReplacement", "Редагувати слова на місці"},
    {"settings.axReplacementFooter",
     "Замінює хибно набране слово просто в полі через Accessibility API — швидше й надійніше в "
     "довгих текстах. Якщо застосунок цього не підтримує, слово передруковується."},
    {"settings.balanced", "Помірний"},
    {"settings.cautious", "Обережний"},
    {"settings.checkForUpdates", "Перевірити оновлення…"},
    {"settings.comboConflictCommandMessage",
     "Це сполучення клавіш уже призначене для «%@». Одне натискання не може виконати обидві дії "
     "— виберіть інше сполучення для однієї з них."},
    {"settings.comboConflictMessage",
     "Робочий стіл уже використовує це сполучення клавіш для %@ — обидві дії спрацьовуватимуть "
     "за кожного натискання. Змініть або вимкніть сполучення в налаштуваннях клавіатури "
     "робочого столу чи виберіть для Tavix іншу клавішу."},
    {"settings.comboConflictTitle", "Сполучення вже зайняте"},
    {"settings.conflictActionInput", "перемикання джерел введення"},
    {"settings.conflictActionSpotlight", "пошуку Spotlight або Finder"},
    {"settings.convertSelection", "Змінити розкладку виділеного"},
    {"settings.convertWord", "Змінити розкладку слова"},
    {"settings.diagnostics", "Надсилати звіти про збої та зависання"},
    {"settings.diagnosticsFooter",
     "У звітах лише технічні відомості — ніколи не те, що ви друкуєте."},
    {"settings.excludedApps", "Без автоперемикання"},
    {"settings.excludedAppsCount", "Застосунків: %d"},
    {"settings.exportDiagnostics", "Експорт діагностики…"},
    {"settings.exportDiagnosticsHint",
     "Зберігає звіт про нещодавні проблеми, щоб додати його до повідомлення про помилку. Набраного "
     "тексту в ньому немає."},
    {"settings.fnConflictMessage",
     "macOS теж перемикає джерела введення клавішею 🌐 (Fn), тож перемикання буде подвійним. У "
     "Системних параметрах → Клавіатура встановіть для «Натискання клавіші 🌐» значення «Нічого не "
     "робити» — відтепер клавішу надійно оброблятиме Tavix."},
    {"settings.fnConflictTitle", "🌐 (Fn) уже перемикає розкладку"},
    {"settings.fnLater", "Пізніше"},
    {"settings.fnRestoreMessage",
     "Tavix більше не використовує 🌐 (Fn). Якщо ви вимикали власну дію клавіші заради Tavix, "
     "увімкніть її знову в налаштуваннях клавіатури, щоб вона знову перемикала розкладку."},
    {"settings.fnRestoreTitle", "Повернути 🌐 (Fn) системі?"},
    {"settings.fnSecureFooter",
     "Поки клавіатуру утримує поле чи вікно введення пароля, 🌐 (Fn) до Tavix не доходить."},
    {"settings.freezeWatchdog", "Вартовий клавіатури"},
    {"settings.freezeWatchdogFooter",
     "Додатково читає клавіатури з /dev/input, тож завислий монітор клавіатури виявляється під час "
     "наступного натискання. Потрібна група input."},
    {"settings.hotkeyOff", "Вимк."},
    {"settings.launchAtLogin", "Запускати під час входу"},
    {"settings.learnedWords", "Вивчені слова"},
    {"settings.manualSwitch", "Ручне перемикання"},
    {"settings.noSwitchWords", "Слова без перемикання"},
    {"settings.playSound", "Звук під час перемикання"},
    {"settings.sensitivity", "Чутливість"},
    {"settings.skipAfterSwitch", "Не виправляти після зміни розкладки"},
    {"settings.switchSound", "Звук"},
    {"settings.title", "Налаштування Tavix"},
    {"settings.triggerKeys", "Клавіші перевірки"},
    {"settings.wordsCount", "Слів: %d"},
    {"status.tapAutoPaused",
     "Автовиправлення призупинилося саме: монітор клавіатури кілька разів працював повільно. "
     "Повторна спроба буде автоматичною."},
    {"status.tapLatched",
     "Автовиправлення вимкнено: монітор клавіатури завис двічі поспіль. Відновіть його або "
     "перезапустіть Tavix, якщо це повториться."},
    {"welcome.accessibility", "Доступ до клавіатури в X11"},
    {"welcome.accessibilityWhy",
     "Tavix стежить за натисканнями через XInput2 і друкує виправлення через XTest. Потрібен сеанс "
     "X11; Wayland не підтримується."},
    {"welcome.activationPing",
     "Коли ви закриєте це вікно, Tavix надішле один анонімний сигнал про налаштування: версію, "
     "мову інтерфейсу і те, як далеко дійшло налаштування. Ніколи нічого з набраного."},
    {"welcome.activationPingDisable", "Не надсилати"},
    {"welcome.activationPingEnable", "Надіслати"},
    {"welcome.activationPingOff", "Сигнал про налаштування вимкнено — нічого не буде надіслано."},
    {"welcome.autoSwitch", "Автоперемикання мови"},
    {"welcome.autoSwitchWhy",
     "Після встановлення ця функція вимкнена. Доки ви її не ввімкнете, Tavix лише сидить у рядку "
     "меню й нічого не виправляє."},
    {"welcome.back", "Назад"},
    {"welcome.betaDiagnostics", "Надсилати звіти про збої та зависання"},
    {"welcome.betaDiagnosticsWhy",
     "Це тестова збірка. Звіти й статистика допомагають виправити проблеми до випуску; набраного "
     "тексту в них ніколи немає."},
    {"welcome.done", "Готово"},
    {"welcome.emailContact", "Зв’язуватися зі мною щодо моїх повідомлень про проблеми"},
    {"welcome.emailPlaceholder", "name@example.com"},
    {"welcome.emailReleases", "Повідомляти про нові версії"},
    {"welcome.emailTitle", "Залишаймося на зв’язку"},
    {"welcome.emailWhy", "Адресу використовують лише для позначеного й нікому не передають."},
    {"welcome.grant", "Дозволити"},
    {"welcome.granted", "Дозволено"},
    {"welcome.inputMonitoring", "Пристрої клавіатури"},
    {"welcome.inputMonitoringWhy",
     "Читання /dev/input дає змогу вартовому одразу помітити завислий монітор клавіатури. Потрібна "
     "група input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Спершу перемістіть Tavix у «Програми»"},
    {"welcome.moveWarningWhy",
     "Tavix запущено з образу диска або з тимчасової копії. macOS прив’язує дозволи до місця, де "
     "лежить програма, тож наданий зараз дозвіл перестане діяти після перенесення. Закрийте Tavix, "
     "перетягніть його в «Програми» і відкрийте звідти."},
    {"welcome.next", "Далі"},
    {"welcome.optional", "Необов’язково"},
    {"welcome.restartNeeded",
     "Вийдіть із системи й увійдіть знову, щоб зміна групи набула чинності."},
    {"welcome.skip", "Пропустити"},
    {"welcome.step1Body",
     "Наберіть слово не в тій розкладці, і Tavix перепише його, коли ви натиснете пробіл, заразом "
     "перемкнувши розкладку. Натисніть Ctrl+Z протягом п’яти секунд, щоб скасувати виправлення, — "
     "тоді "
     "Tavix залишить це слово в спокої."},
    {"welcome.step1Privacy",
     "Усе відбувається на цьому комп’ютері. Набраний текст ніколи не зберігається й не "
     "надсилається."},
    {"welcome.step1Title", "Не та розкладка? Tavix виправить"},
    {"welcome.step2Title", "Дайте Tavix доступ до клавіатури"},
    {"welcome.step3Title", "Увімкніть автоперемикання"},
    {"welcome.title", "Ласкаво просимо до Tavix"},
    {"welcome.tryIt",
     "Спробуйте: наберіть слово не в тій розкладці в будь-якому текстовому полі й натисніть "
     "пробіл."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> uk() {
    return kTexts;
}

}  // namespace tavix::strings
