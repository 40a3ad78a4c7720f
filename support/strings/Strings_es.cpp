// Spanish texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Concedido"},
    {"about.accessRequired", "No concedido"},
    {"about.accessibility", "Acceso al teclado"},
    {"about.author", "Autor"},
    {"about.languages", "Perfiles de idioma"},
    {"about.openSettings", "Abrir ajustes"},
    {"about.version", "Versión"},
    {"editor.add", "Añadir"},
    {"editor.addFromRunning", "Añadir app abierta…"},
    {"editor.browseApps", "Elegir app…"},
    {"editor.bundlePlaceholder", "ID de la aplicación, p. ej. org.gnome.gedit"},
    {"editor.delete", "Eliminar"},
    {"editor.done", "Listo"},
    {"editor.emptyExcluded",
     "El cambio automático está activo en todas partes. Añade las apps donde las correcciones "
     "estorban: campos de contraseña, juegos, terminales."},
    {"editor.enterWord", "Escribe una palabra"},
    {"editor.excludedApps", "Apps excluidas"},
    {"editor.export", "Exportar…"},
    {"editor.import", "Importar…"},
    {"editor.remove", "Quitar"},
    {"editor.search", "Buscar"},
    {"health.noPermission",
     "La corrección automática está desactivada: Tavix necesita el permiso de Accesibilidad para "
     "seguir lo que escribes."},
    {"health.relaunch", "Reiniciar Tavix"},
    {"health.resumeMonitor", "Reanudar supervisión"},
    {"health.tapUnavailable",
     "La corrección automática está desactivada: el monitor de teclado no pudo iniciarse. Reinicia "
     "Tavix para volver a intentarlo."},
    {"hotkey.cmdSpace", "Super+Espacio para cambiar"},
    {"hotkey.command", "Pulsa Super dos veces para cambiar"},
    {"hotkey.control", "Pulsa Control dos veces para cambiar"},
    {"hotkey.ctrlSpace", "Ctrl+Espacio para cambiar"},
    {"hotkey.doubleShift", "Pulsa Mayús dos veces para cambiar"},
    {"hotkey.fn", "Pulsa Fn para cambiar"},
    {"hotkey.optCmdSpace", "Alt+Super+Espacio para cambiar"},
    {"hotkey.option", "Pulsa Alt dos veces para cambiar"},
    {"menu.aggressive", "Agresiva"},
    {"menu.autoSwitch", "Cambio automático de idioma"},
    {"menu.balanced", "Equilibrada"},
    {"menu.cautious", "Prudente"},
    {"menu.cursorIndicator", "Indicador junto al cursor"},
    {"menu.pause", "Pausar cambio automático"},
    {"menu.paused", "En pausa"},
    {"menu.pausedHoursLeft", "En pausa (quedan %d h)"},
    {"menu.pausedMinLeft", "En pausa (quedan %d min)"},
    {"menu.quit", "Salir de Tavix"},
    {"menu.resume", "Reanudar"},
    {"menu.sensitivity", "Sensibilidad"},
    {"menu.settings", "Ajustes…"},
    {"menu.setupGuide", "Guía de configuración…"},
    {"menu.statistics", "Registrar estadísticas"},
    {"quick.activeInApp", "Activo en %@"},
    {"quick.day", "%d d"},
    {"quick.dontSwitchWord", "No cambiar «%@»"},
    {"quick.hour", "%d h"},
    {"quick.min", "%d min"},
    {"quick.sessionReplacements", "Correcciones en esta sesión: %d"},
    {"sensitivity.aggressive.tooltip",
     "Corrige en cuanto una palabra parece escrita en la distribución equivocada. Lo más rápido, "
     "pero alguna vez una palabra rara puede cambiarse por error."},
    {"sensitivity.balanced.tooltip",
     "Predeterminado. La mayoría de las palabras se corrigen al momento; las dudosas esperan a que "
     "la siguiente palabra confirme la dirección."},
    {"sensitivity.cautious.tooltip",
     "Corrige solo con pruebas claras; a menudo espera a que la siguiente palabra lo confirme. Lo "
     "más seguro para palabras raras, pero la primera palabra de una frase se corrige más tarde."},
    {"settings.activationPing", "Enviar una señal única de instalación"},
    {"settings.activationPingWhy",
     "Una sola vez, tras la configuración, Tavix comunica al proyecto de forma anónima que se "
     "instaló y hasta dónde llegó la configuración; nunca nada de lo que escribes."},
    {"settings.activeKeyboards", "Distribuciones de teclado"},
    {"settings.aggressive", "Agresiva"},
    {"settings.autoRelaunch", "Reiniciar tras un bloqueo"},
    {"settings.autoRelaunchFooter",
     "Si el monitor de teclado se bloquea dos veces seguidas, Tavix se reinicia solo en lugar de "
     "esperarte (como mucho una vez cada 10 minutos)."},
    {"settings.autoSwitch", "Cambio automático de idioma"},
    {"settings.axReplacement", "Editar palabras en su sitio"},
    {"settings.axReplacementFooter",
     "Sustituye la palabra mal escrita en su sitio mediante la API de accesibilidad: más rápido y "
     "fiable en textos largos. Si una app no lo admite, vuelve a escribirla."},
    {"settings.balanced", "Equilibrada"},
    {"settings.cautious", "Prudente"},
    {"settings.checkForUpdates", "Buscar actualizaciones…"},
    {"settings.comboConflictCommandMessage",
     "Esta combinación de teclas ya está asignada a «%@». Una pulsación no puede hacer ambas "
     "cosas: elige otra combinación para una de las dos acciones."},
    {"settings.comboConflictMessage",
     "El escritorio ya usa esta combinación de teclas para %@: ambas acciones se activarían "
     "con cada pulsación. Cambia o desactiva el atajo en la configuración del teclado del "
     "escritorio, o elige otro activador para Tavix."},
    {"settings.comboConflictTitle", "Atajo ya en uso"},
    {"settings.conflictActionInput", "cambiar la fuente de entrada"},
    {"settings.conflictActionSpotlight", "buscar en Spotlight o el Finder"},
    {"settings.convertSelection", "Convertir la selección"},
    {"settings.convertWord", "Convertir la última palabra"},
    {"settings.diagnostics", "Enviar informes de fallos y bloqueos"},
    {"settings.diagnosticsFooter",
     "Los informes solo contienen datos técnicos, nunca lo que escribes."},
    {"settings.excludedApps", "Cambio automático desactivado en"},
    {"settings.excludedAppsCount", "Apps: %d"},
    {"settings.exportDiagnostics", "Exportar diagnóstico…"},
    {"settings.exportDiagnosticsHint",
     "Guarda un informe de los problemas recientes para adjuntarlo a un aviso de error. No "
     "contiene texto escrito."},
    {"settings.fnConflictMessage",
     "macOS también cambia la fuente de entrada con 🌐 (Fn), lo que provocaría un cambio doble. En "
     "Ajustes del Sistema → Teclado, ajusta «Pulsar la tecla 🌐 para» en «No hacer nada»: a partir "
     "de ahora Tavix se encargará de la tecla de forma fiable."},
    {"settings.fnConflictTitle", "🌐 (Fn) ya cambia la distribución"},
    {"settings.fnLater", "Más tarde"},
    {"settings.fnRestoreMessage",
     "Tavix ya no usa 🌐 (Fn). Si desactivaste la acción propia de la tecla por Tavix, vuelve a "
     "activarla en los ajustes del teclado para que cambie de nuevo la distribución."},
    {"settings.fnRestoreTitle", "¿Devolver 🌐 (Fn) al sistema?"},
    {"settings.fnSecureFooter",
     "Mientras un campo o una ventana de contraseña retiene el teclado, 🌐 (Fn) no llega a Tavix."},
    {"settings.freezeWatchdog", "Vigilante del teclado"},
    {"settings.freezeWatchdogFooter",
     "Lee además los teclados desde /dev/input para detectar un monitor de teclado bloqueado en la "
     "siguiente pulsación. Requiere el grupo input."},
    {"settings.hotkeyOff", "Desactivado"},
    {"settings.launchAtLogin", "Abrir al iniciar sesión"},
    {"settings.learnedWords", "Palabras aprendidas"},
    {"settings.manualSwitch", "Cambio manual"},
    {"settings.noSwitchWords", "Palabras sin cambio"},
    {"settings.playSound", "Sonido al cambiar"},
    {"settings.sensitivity", "Sensibilidad"},
    {"settings.skipAfterSwitch", "No corregir tras cambiar la distribución"},
    {"settings.switchSound", "Sonido"},
    {"settings.title", "Ajustes de Tavix"},
    {"settings.triggerKeys", "Teclas de activación"},
    {"settings.wordsCount", "Palabras: %d"},
    {"status.tapAutoPaused",
     "La corrección automática se pausó sola: el monitor de teclado fue lento varias veces. Lo "
     "volverá a intentar automáticamente."},
    {"status.tapLatched",
     "La corrección automática está desactivada: el monitor de teclado se bloqueó dos veces "
     "seguidas. Reanúdalo o reinicia Tavix si vuelve a ocurrir."},
    {"welcome.accessibility", "Acceso al teclado en X11"},
    {"welcome.accessibilityWhy",
     "Tavix sigue las pulsaciones mediante XInput2 y escribe las correcciones mediante XTest. "
     "Necesita una sesión X11; Wayland no es compatible."},
    {"welcome.activationPing",
     "Al cerrar esta ventana, Tavix envía una única señal anónima de configuración: versión, "
     "idioma de la interfaz y hasta dónde llegó la configuración. Nunca nada de lo que escribes."},
    {"welcome.activationPingDisable", "No enviar"},
    {"welcome.activationPingEnable", "Enviarla"},
    {"welcome.activationPingOff",
     "La señal de configuración está desactivada; no se enviará nada."},
    {"welcome.autoSwitch", "Cambio automático de idioma"},
    {"welcome.autoSwitchWhy",
     "Viene desactivado. Hasta que lo actives, Tavix se queda en la barra de menús y no corrige "
     "nada."},
    {"welcome.back", "Atrás"},
    {"welcome.betaDiagnostics", "Enviar informes de fallos y bloqueos"},
    {"welcome.betaDiagnosticsWhy",
     "Esta es una versión de prueba. Los informes y las estadísticas ayudan a corregir problemas "
     "antes del lanzamiento; nunca contienen lo que escribes."},
    {"welcome.done", "Listo"},
    {"welcome.emailContact", "Contactarme sobre los problemas que comunique"},
    {"welcome.emailPlaceholder", "nombre@example.com"},
    {"welcome.emailReleases", "Avisarme de nuevas versiones"},
    {"welcome.emailTitle", "Sigamos en contacto"},
    {"welcome.emailWhy", "Tu dirección solo se usa para lo que marques y nunca se comparte."},
    {"welcome.grant", "Permitir"},
    {"welcome.granted", "Concedido"},
    {"welcome.inputMonitoring", "Dispositivos de teclado"},
    {"welcome.inputMonitoringWhy",
     "Leer /dev/input permite al vigilante detectar al instante un monitor de teclado bloqueado. "
     "Requiere el grupo input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Primero mueve Tavix a Aplicaciones"},
    {"welcome.moveWarningWhy",
     "Tavix se está ejecutando desde una imagen de disco o una copia temporal. macOS vincula los "
     "permisos al lugar donde está la app, así que un permiso concedido ahora dejará de funcionar "
     "al moverla. Sal, arrastra Tavix a Aplicaciones y ábrelo desde allí."},
    {"welcome.next", "Continuar"},
    {"welcome.optional", "Opcional"},
    {"welcome.restartNeeded",
     "Cierra sesión y vuelve a entrar para que el cambio de grupo surta efecto."},
    {"welcome.skip", "Omitir"},
    {"welcome.step1Body",
     "Escribe una palabra con la distribución de teclado equivocada y Tavix la reescribe al pulsar "
     "espacio, cambiando también la distribución. Pulsa Ctrl+Z antes de cinco segundos para "
     "deshacer "
     "una corrección; Tavix dejará esa palabra en paz."},
    {"welcome.step1Privacy",
     "Todo ocurre en este ordenador. Lo que escribes nunca se guarda ni se envía."},
    {"welcome.step1Title", "¿Distribución equivocada? Tavix lo arregla"},
    {"welcome.step2Title", "Deja que Tavix vea el teclado"},
    {"welcome.step3Title", "Activa el cambio automático"},
    {"welcome.title", "Te damos la bienvenida a Tavix"},
    {"welcome.tryIt",
     "Pruébalo: escribe una palabra con la distribución equivocada en cualquier campo de texto y "
     "pulsa espacio."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> es() {
    return kTexts;
}

}  // namespace tavix::strings
