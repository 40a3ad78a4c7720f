// Italian texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Concesso"},
    {"about.accessRequired", "Non concesso"},
    {"about.accessibility", "Accesso alla tastiera"},
    {"about.author", "Autore"},
    {"about.languages", "Profili linguistici"},
    {"about.openSettings", "Apri impostazioni"},
    {"about.version", "Versione"},
    {"editor.add", "Aggiungi"},
    {"editor.addFromRunning", "Aggiungi app aperta…"},
    {"editor.browseApps", "Scegli app…"},
    {"editor.bundlePlaceholder", "ID dell’applicazione, es. org.gnome.gedit"},
    {"editor.delete", "Elimina"},
    {"editor.done", "Fine"},
    {"editor.emptyExcluded",
     "Il cambio automatico è attivo ovunque. Aggiungi le app in cui le correzioni danno fastidio: "
     "campi password, giochi, terminali."},
    {"editor.enterWord", "Inserisci una parola"},
    {"editor.excludedApps", "App escluse"},
    {"editor.export", "Esporta…"},
    {"editor.import", "Importa…"},
    {"editor.remove", "Rimuovi"},
    {"editor.search", "Cerca"},
    {"health.noPermission",
     "La correzione automatica è disattivata: Tavix ha bisogno del permesso Accessibilità per "
     "seguire la digitazione."},
    {"health.relaunch", "Riavvia Tavix"},
    {"health.resumeMonitor", "Riprendi il monitoraggio"},
    {"health.tapUnavailable",
     "La correzione automatica è disattivata: il monitor della tastiera non si è avviato. Riavvia "
     "Tavix per riprovare."},
    {"hotkey.cmdSpace", "Super+Spazio per cambiare"},
    {"hotkey.command", "Premi due volte Super per cambiare"},
    {"hotkey.control", "Premi due volte Control per cambiare"},
    {"hotkey.ctrlSpace", "Ctrl+Spazio per cambiare"},
    {"hotkey.doubleShift", "Premi due volte Maiusc per cambiare"},
    {"hotkey.fn", "Premi Fn per cambiare"},
    {"hotkey.optCmdSpace", "Alt+Super+Spazio per cambiare"},
    {"hotkey.option", "Premi due volte Alt per cambiare"},
    {"menu.aggressive", "Aggressiva"},
    {"menu.autoSwitch", "Cambio automatico della lingua"},
    {"menu.balanced", "Bilanciata"},
    {"menu.cautious", "Prudente"},
    {"menu.cursorIndicator", "Indicatore vicino al cursore"},
    {"menu.pause", "Sospendi cambio automatico"},
    {"menu.paused", "In pausa"},
    {"menu.pausedHoursLeft", "In pausa (ancora %d h)"},
    {"menu.pausedMinLeft", "In pausa (ancora %d min)"},
    {"menu.quit", "Esci da Tavix"},
    {"menu.resume", "Riprendi"},
    {"menu.sensitivity", "Sensibilità"},
    {"menu.settings", "Impostazioni…"},
    {"menu.setupGuide", "Guida alla configurazione…"},
    {"menu.statistics", "Registra statistiche"},
    {"quick.activeInApp", "Attivo in %@"},
    {"quick.day", "%d g"},
    {"quick.dontSwitchWord", "Non cambiare «%@»"},
    {"quick.hour", "%d h"},
    {"quick.min", "%d min"},
    {"quick.sessionReplacements", "Correzioni in questa sessione: %d"},
    {"sensitivity.aggressive.tooltip",
     "Corregge appena una parola sembra scritta nel layout sbagliato. La più veloce, ma a volte "
     "una parola rara può essere cambiata per errore."},
    {"sensitivity.balanced.tooltip",
     "Predefinita. La maggior parte delle parole viene corretta subito; quelle incerte aspettano "
     "che la parola successiva confermi la direzione."},
    {"sensitivity.cautious.tooltip",
     "Corregge solo con indizi forti: spesso aspetta la parola successiva per conferma. La più "
     "sicura per le parole rare, ma la prima parola di una frase viene corretta più tardi."},
    {"settings.activationPing", "Invia un segnale di installazione una tantum"},
    {"settings.activationPingWhy",
     "Una sola volta, dopo la configurazione, Tavix comunica in forma anonima al progetto che è "
     "stato installato e fin dove è arrivata la configurazione, mai nulla di ciò che scrivi."},
    {"settings.activeKeyboards", "Layout di tastiera"},
    {"settings.aggressive", "Aggressiva"},
    {"settings.autoRelaunch", "Riavvia dopo un blocco"},
    {"settings.autoRelaunchFooter",
     "Se il monitor della tastiera si blocca due volte di seguito, Tavix si riavvia da solo invece "
     "di aspettarti (al massimo una volta ogni 10 minuti)."},
    {"settings.autoSwitch", "Cambio automatico della lingua"},
    {"settings.axReplacement", "Correggi le parole sul posto"},
    {"settings.axReplacementFooter",
     "Sostituisce la parola sbagliata sul posto tramite l’API di accessibilità: più veloce e "
     "affidabile nei testi lunghi. Se un’app non lo supporta, la riscrive."},
    {"settings.balanced", "Bilanciata"},
    {"settings.cautious", "Prudente"},
    {"settings.checkForUpdates", "Verifica aggiornamenti…"},
    {"settings.comboConflictCommandMessage",
     "Questa combinazione di tasti è già assegnata a «%@». Una sola pressione non può eseguire "
     "entrambe le azioni: scegli un'altra combinazione per una delle due."},
    {"settings.comboConflictMessage",
     "Il desktop usa già questa combinazione di tasti per %@: entrambe le azioni si "
     "attiverebbero a ogni pressione. Modifica o disattiva la scorciatoia nelle impostazioni "
     "della tastiera del desktop, oppure scegli un altro attivatore per Tavix."},
    {"settings.comboConflictTitle", "Scorciatoia già in uso"},
    {"settings.conflictActionInput", "cambiare la sorgente di input"},
    {"settings.conflictActionSpotlight", "la ricerca di Spotlight o del Finder"},
    {"settings.convertSelection", "Converti la selezione"},
    {"settings.convertWord", "Converti l'ultima parola"},
    {"settings.diagnostics", "Invia segnalazioni di crash e blocchi"},
    {"settings.diagnosticsFooter",
     "Le segnalazioni contengono solo dati tecnici, mai ciò che scrivi."},
    {"settings.excludedApps", "Cambio automatico disattivato in"},
    {"settings.excludedAppsCount", "%d app"},
    {"settings.exportDiagnostics", "Esporta diagnostica…"},
    {"settings.exportDiagnosticsHint",
     "Salva un resoconto dei problemi recenti da allegare a una segnalazione di bug. Non contiene "
     "testo digitato."},
    {"settings.fnConflictMessage",
     "Anche macOS cambia la sorgente di input con 🌐 (Fn), causando un doppio cambio. In "
     "Impostazioni di Sistema → Tastiera imposta “Premi il tasto 🌐 per” su “Non fare nulla”: da "
     "ora Tavix gestirà il tasto in modo affidabile."},
    {"settings.fnConflictTitle", "🌐 (Fn) cambia già layout"},
    {"settings.fnLater", "Più tardi"},
    {"settings.fnRestoreMessage",
     "Tavix non usa più 🌐 (Fn). Se avevi disattivato l’azione propria del tasto per Tavix, "
     "riattivala nelle impostazioni della tastiera perché torni a cambiare layout."},
    {"settings.fnRestoreTitle", "Restituire 🌐 (Fn) al sistema?"},
    {"settings.fnSecureFooter",
     "Finché un campo o una finestra di password trattiene la tastiera, 🌐 (Fn) non raggiunge "
     "Tavix."},
    {"settings.freezeWatchdog", "Controllo della tastiera"},
    {"settings.freezeWatchdogFooter",
     "Legge le tastiere anche da /dev/input, così un monitor della tastiera bloccato viene "
     "rilevato al tasto successivo. Richiede il gruppo input."},
    {"settings.hotkeyOff", "Disattivato"},
    {"settings.launchAtLogin", "Apri al login"},
    {"settings.learnedWords", "Parole apprese"},
    {"settings.manualSwitch", "Cambio manuale"},
    {"settings.noSwitchWords", "Parole da non cambiare"},
    {"settings.playSound", "Suono al cambio"},
    {"settings.sensitivity", "Sensibilità"},
    {"settings.skipAfterSwitch", "Non correggere dopo un cambio di layout"},
    {"settings.switchSound", "Suono"},
    {"settings.title", "Impostazioni di Tavix"},
    {"settings.triggerKeys", "Tasti di attivazione"},
    {"settings.wordsCount", "Parole: %d"},
    {"status.tapAutoPaused",
     "La correzione automatica si è messa in pausa da sola: il monitor della tastiera è stato "
     "lento più volte. Riproverà automaticamente."},
    {"status.tapLatched",
     "La correzione automatica è disattivata: il monitor della tastiera si è bloccato due volte di "
     "seguito. Riprendilo, o riavvia Tavix se succede di nuovo."},
    {"welcome.accessibility", "Accesso alla tastiera X11"},
    {"welcome.accessibilityWhy",
     "Tavix segue i tasti premuti tramite XInput2 e digita le correzioni tramite XTest. Serve una "
     "sessione X11; Wayland non è supportato."},
    {"welcome.activationPing",
     "Quando chiudi questa finestra, Tavix invia un unico segnale anonimo di configurazione: "
     "versione, lingua dell’interfaccia e fin dove è arrivata la configurazione. Mai nulla di ciò "
     "che scrivi."},
    {"welcome.activationPingDisable", "Non inviare"},
    {"welcome.activationPingEnable", "Invialo"},
    {"welcome.activationPingOff",
     "Il segnale di configurazione è disattivato; non verrà inviato nulla."},
    {"welcome.autoSwitch", "Cambio automatico della lingua"},
    {"welcome.autoSwitchWhy",
     "All’installazione è disattivato. Finché non lo attivi, Tavix resta nella barra dei menu e "
     "non corregge nulla."},
    {"welcome.back", "Indietro"},
    {"welcome.betaDiagnostics", "Invia segnalazioni di crash e blocchi"},
    {"welcome.betaDiagnosticsWhy",
     "Questa è una versione di prova. Segnalazioni e statistiche aiutano a risolvere i problemi "
     "prima del rilascio; non contengono mai ciò che scrivi."},
    {"welcome.done", "Fine"},
    {"welcome.emailContact", "Contattami sui problemi che segnalo"},
    {"welcome.emailPlaceholder", "nome@example.com"},
    {"welcome.emailReleases", "Avvisami delle nuove versioni"},
    {"welcome.emailTitle", "Restiamo in contatto"},
    {"welcome.emailWhy",
     "Il tuo indirizzo è usato solo per ciò che selezioni e non viene mai condiviso."},
    {"welcome.grant", "Consenti"},
    {"welcome.granted", "Concesso"},
    {"welcome.inputMonitoring", "Dispositivi tastiera"},
    {"welcome.inputMonitoringWhy",
     "Leggere /dev/input permette al controllo di accorgersi subito di un monitor della tastiera "
     "bloccato. Richiede il gruppo input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Prima sposta Tavix in Applicazioni"},
    {"welcome.moveWarningWhy",
     "Tavix è in esecuzione da un’immagine disco o da una copia temporanea. macOS lega i permessi "
     "alla posizione dell’app, quindi un permesso concesso ora smetterà di funzionare quando la "
     "sposti. Esci, trascina Tavix in Applicazioni e aprilo da lì."},
    {"welcome.next", "Continua"},
    {"welcome.optional", "Facoltativo"},
    {"welcome.restartNeeded",
     "Esci e rientra nella sessione perché il cambio di gruppo abbia effetto."},
    {"welcome.skip", "Salta"},
    {"welcome.step1Body",
     "Scrivi una parola con il layout di tastiera sbagliato e Tavix la riscrive quando premi "
     "spazio, cambiando anche il layout. Premi Ctrl+Z entro cinque secondi per annullare una "
     "correzione: Tavix lascerà stare quella parola."},
    {"welcome.step1Privacy",
     "Tutto avviene su questo computer. Ciò che scrivi non viene mai salvato né inviato."},
    {"welcome.step1Title", "Layout sbagliato? Ci pensa Tavix"},
    {"welcome.step2Title", "Fai vedere la tastiera a Tavix"},
    {"welcome.step3Title", "Attiva il cambio automatico"},
    {"welcome.title", "Benvenuto in Tavix"},
    {"welcome.tryIt",
     "Provalo: scrivi una parola con il layout sbagliato in un campo di testo qualsiasi e premi "
     "spazio."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> it() {
    return kTexts;
}

}  // namespace tavix::strings
