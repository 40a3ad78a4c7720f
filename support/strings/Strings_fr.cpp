// French texts of the user interface. French typography wants a no-break space before
// ":", ";", "?" and inside guillemets, written here as \u00a0.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Accordé"},
    {"about.accessRequired", "Non accordé"},
    {"about.accessibility", "Accès au clavier"},
    {"about.author", "Auteur"},
    {"about.languages", "Profils de langue"},
    {"about.openSettings", "Ouvrir les réglages"},
    {"about.version", "Version"},
    {"editor.add", "Ajouter"},
    {"editor.addFromRunning", "Ajouter une app ouverte…"},
    {"editor.browseApps", "Choisir une app…"},
    {"editor.bundlePlaceholder", "ID de l’application, p.\u00a0ex. org.gnome.gedit"},
    {"editor.delete", "Supprimer"},
    {"editor.done", "OK"},
    {"editor.emptyExcluded",
     "Le changement automatique est actif partout. Ajoutez les apps où les corrections gênent — "
     "champs de mot de passe, jeux, terminaux."},
    {"editor.enterWord", "Saisissez un mot"},
    {"editor.excludedApps", "Apps exclues"},
    {"editor.export", "Exporter…"},
    {"editor.import", "Importer…"},
    {"editor.remove", "Retirer"},
    {"editor.search", "Rechercher"},
    {"health.noPermission",
     "La correction automatique est désactivée — Tavix a besoin de l’autorisation Accessibilité "
     "pour suivre la frappe."},
    {"health.relaunch", "Relancer Tavix"},
    {"health.resumeMonitor", "Reprendre la surveillance"},
    {"health.tapUnavailable",
     "La correction automatique est désactivée — le moniteur clavier n’a pas pu démarrer. "
     "Redémarrez Tavix pour réessayer."},
    {"hotkey.cmdSpace", "Super+Espace pour changer"},
    {"hotkey.command", "Appuyez deux fois sur Super pour changer"},
    {"hotkey.control", "Appuyez deux fois sur Contrôle pour changer"},
    {"hotkey.ctrlSpace", "Ctrl+Espace pour changer"},
    {"hotkey.doubleShift", "Appuyez deux fois sur Maj pour changer"},
    {"hotkey.fn", "Appuyez sur Fn pour changer"},
    {"hotkey.optCmdSpace", "Alt+Super+Espace pour changer"},
    {"hotkey.option", "Appuyez deux fois sur Alt pour changer"},
    {"menu.aggressive", "Agressive"},
    {"menu.autoSwitch", "Changement automatique de langue"},
    {"menu.balanced", "Équilibrée"},
    {"menu.cautious", "Prudente"},
    {"menu.cursorIndicator", "Indicateur au curseur"},
    {"menu.pause", "Suspendre le changement automatique"},
    {"menu.paused", "En pause"},
    {"menu.pausedHoursLeft", "En pause (encore %d\u00a0h)"},
    {"menu.pausedMinLeft", "En pause (encore %d\u00a0min)"},
    {"menu.quit", "Quitter Tavix"},
    {"menu.resume", "Reprendre"},
    {"menu.sensitivity", "Sensibilité"},
    {"menu.settings", "Réglages…"},
    {"menu.setupGuide", "Guide de configuration…"},
    {"menu.statistics", "Journal des statistiques"},
    {"quick.activeInApp", "Actif dans %@"},
    {"quick.day", "%d\u00a0j"},
    {"quick.dontSwitchWord", "Ne pas changer «\u00a0%@\u00a0»"},
    {"quick.hour", "%d\u00a0h"},
    {"quick.min", "%d\u00a0min"},
    {"quick.sessionReplacements", "Corrections dans cette session\u00a0: %d"},
    {"sensitivity.aggressive.tooltip",
     "Corrige dès qu’un mot semble tapé dans la mauvaise disposition. Le plus rapide, mais un mot "
     "rare peut parfois être changé par erreur."},
    {"sensitivity.balanced.tooltip",
     "Par défaut. La plupart des mots sont corrigés immédiatement\u00a0; les cas limites attendent "
     "que le mot suivant confirme la direction."},
    {"sensitivity.cautious.tooltip",
     "Ne corrige qu’avec des indices solides — attend souvent le mot suivant pour confirmer. Le "
     "plus sûr pour les mots rares, mais le premier mot d’une phrase est corrigé plus tard."},
    {"settings.activationPing", "Envoyer un signal d’installation unique"},
    {"settings.activationPingWhy",
     "Une seule fois, après la configuration, Tavix indique anonymement au projet qu’il a été "
     "installé et jusqu’où la configuration est allée — jamais rien de ce que vous tapez."},
    {"settings.activeKeyboards", "Dispositions de clavier"},
    {"settings.aggressive", "Agressive"},
    {"settings.autoRelaunch", "Redémarrer après un blocage"},
    {"settings.autoRelaunchFooter",
     "Si le moniteur clavier se bloque deux fois de suite, Tavix redémarre de lui-même au lieu de "
     "vous attendre (au plus une fois toutes les 10 minutes)."},
    {"settings.autoSwitch", "Changement automatique de langue"},
    {"settings.axReplacement", "Corriger les mots sur place"},
    {"settings.axReplacementFooter",
     "Remplace le mot mal tapé sur place via l’API d’accessibilité — plus rapide et plus fiable "
     "dans les longs textes. Revient à la resaisie quand une app ne le permet pas."},
    {"settings.balanced", "Équilibrée"},
    {"settings.cautious", "Prudente"},
    {"settings.checkForUpdates", "Rechercher des mises à jour…"},
    {"settings.comboConflictCommandMessage",
     "Ce raccourci est déjà attribué à «\u00a0%@\u00a0». Un seul appui ne peut pas déclencher "
     "les deux actions — choisissez un autre raccourci pour l’une d’elles."},
    {"settings.comboConflictMessage",
     "Le bureau utilise déjà ce raccourci pour %@ — les deux actions se déclencheraient à "
     "chaque appui. Modifiez ou désactivez le raccourci dans les réglages du clavier du "
     "bureau, ou choisissez un autre déclencheur pour Tavix."},
    {"settings.comboConflictTitle", "Raccourci déjà utilisé"},
    {"settings.conflictActionInput", "changer de source de saisie"},
    {"settings.conflictActionSpotlight", "la recherche Spotlight ou Finder"},
    {"settings.convertSelection", "Convertir la sélection"},
    {"settings.convertWord", "Convertir le dernier mot"},
    {"settings.diagnostics", "Envoyer les rapports de plantage et de blocage"},
    {"settings.diagnosticsFooter",
     "Les rapports ne contiennent que des données techniques — jamais ce que vous tapez."},
    {"settings.excludedApps", "Changement automatique désactivé dans"},
    {"settings.excludedAppsCount", "Apps\u00a0: %d"},
    {"settings.exportDiagnostics", "Exporter les diagnostics…"},
    {"settings.exportDiagnosticsHint",
     "Enregistre un rapport des problèmes récents à joindre à un signalement de bogue. Il ne "
     "contient aucun texte saisi."},
    {"settings.fnConflictMessage",
     "macOS change aussi de source de saisie avec 🌐 (Fn), ce qui provoquerait un double "
     "changement. Dans Réglages Système → Clavier, réglez «\u00a0Appuyer sur la touche 🌐 "
     "pour\u00a0» sur «\u00a0Ne rien faire\u00a0» — Tavix gérera désormais la touche de façon "
     "fiable."},
    {"settings.fnConflictTitle", "🌐 (Fn) change déjà de disposition"},
    {"settings.fnLater", "Plus tard"},
    {"settings.fnRestoreMessage",
     "Tavix n’utilise plus 🌐 (Fn). Si vous aviez désactivé l’action propre de la touche pour "
     "Tavix, réactivez-la dans les réglages du clavier pour qu’elle change de nouveau de "
     "disposition."},
    {"settings.fnRestoreTitle", "Rendre 🌐 (Fn) au système\u00a0?"},
    {"settings.fnSecureFooter",
     "Tant qu’un champ ou une fenêtre de mot de passe accapare le clavier, 🌐 (Fn) n’atteint pas "
     "Tavix."},
    {"settings.freezeWatchdog", "Surveillance du clavier"},
    {"settings.freezeWatchdogFooter",
     "Lit aussi les claviers depuis /dev/input pour repérer un moniteur clavier bloqué dès la "
     "frappe suivante. Nécessite le groupe input."},
    {"settings.hotkeyOff", "Désactivé"},
    {"settings.launchAtLogin", "Lancer à l’ouverture de session"},
    {"settings.learnedWords", "Mots appris"},
    {"settings.manualSwitch", "Changement manuel"},
    {"settings.noSwitchWords", "Mots à ne jamais changer"},
    {"settings.playSound", "Son lors du changement"},
    {"settings.sensitivity", "Sensibilité"},
    {"settings.skipAfterSwitch", "Ne pas corriger après un changement de disposition"},
    {"settings.switchSound", "Son"},
    {"settings.title", "Réglages de Tavix"},
    {"settings.triggerKeys", "Touches de déclenchement"},
    {"settings.wordsCount", "Mots\u00a0: %d"},
    {"status.tapAutoPaused",
     "La correction automatique s’est mise en pause d’elle-même\u00a0: le moniteur clavier a été "
     "lent à plusieurs reprises. Elle réessaiera automatiquement."},
    {"status.tapLatched",
     "La correction automatique est désactivée\u00a0: le moniteur clavier s’est bloqué deux fois "
     "de suite. Reprenez-la, ou relancez Tavix si cela se reproduit."},
    {"welcome.accessibility", "Accès au clavier X11"},
    {"welcome.accessibilityWhy",
     "Tavix suit les frappes via XInput2 et tape les corrections via XTest. Une session X11 est "
     "nécessaire\u00a0; Wayland n’est pas pris en charge."},
    {"welcome.activationPing",
     "À la fermeture de cette fenêtre, Tavix envoie un seul signal anonyme de configuration\u00a0: "
     "version, langue de l’interface et avancement de la configuration. Jamais rien de ce que vous "
     "tapez."},
    {"welcome.activationPingDisable", "Ne pas envoyer"},
    {"welcome.activationPingEnable", "L’envoyer"},
    {"welcome.activationPingOff",
     "Le signal de configuration est désactivé\u00a0; rien ne sera envoyé."},
    {"welcome.autoSwitch", "Changement automatique de langue"},
    {"welcome.autoSwitchWhy",
     "Il est désactivé à l’installation. Tant que vous ne l’activez pas, Tavix reste dans la barre "
     "des menus et ne corrige rien."},
    {"welcome.back", "Retour"},
    {"welcome.betaDiagnostics", "Envoyer les rapports de plantage et de blocage"},
    {"welcome.betaDiagnosticsWhy",
     "Ceci est une version de test. Les rapports et statistiques aident à corriger les problèmes "
     "avant la sortie\u00a0; ils ne contiennent jamais ce que vous tapez."},
    {"welcome.done", "Terminé"},
    {"welcome.emailContact", "Me contacter au sujet des problèmes que je signale"},
    {"welcome.emailPlaceholder", "nom@example.com"},
    {"welcome.emailReleases", "M’informer des nouvelles versions"},
    {"welcome.emailTitle", "Restons en contact"},
    {"welcome.emailWhy", "Votre adresse ne sert qu’à ce que vous cochez et n’est jamais partagée."},
    {"welcome.grant", "Autoriser"},
    {"welcome.granted", "Accordé"},
    {"welcome.inputMonitoring", "Périphériques clavier"},
    {"welcome.inputMonitoringWhy",
     "La lecture de /dev/input permet à la surveillance de repérer aussitôt un moniteur clavier "
     "bloqué. Nécessite le groupe input\u00a0: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Placez d’abord Tavix dans Applications"},
    {"welcome.moveWarningWhy",
     "Tavix s’exécute depuis une image disque ou une copie temporaire. macOS lie les autorisations "
     "à l’emplacement de l’app\u00a0: une autorisation accordée maintenant cessera de fonctionner "
     "une fois l’app déplacée. Quittez, faites glisser Tavix dans Applications et ouvrez-le depuis "
     "là."},
    {"welcome.next", "Continuer"},
    {"welcome.optional", "Facultatif"},
    {"welcome.restartNeeded",
     "Déconnectez-vous puis reconnectez-vous pour que le changement de groupe prenne effet."},
    {"welcome.skip", "Passer"},
    {"welcome.step1Body",
     "Tapez un mot dans la mauvaise disposition de clavier et Tavix le réécrit quand vous appuyez "
     "sur Espace, en changeant aussi la disposition. Appuyez sur Ctrl+Z dans les cinq secondes "
     "pour "
     "annuler une correction — Tavix laissera ensuite ce mot tranquille."},
    {"welcome.step1Privacy",
     "Tout se passe sur cet ordinateur. Ce que vous tapez n’est jamais enregistré ni envoyé."},
    {"welcome.step1Title", "Mauvaise disposition\u00a0? Tavix corrige"},
    {"welcome.step2Title", "Laissez Tavix voir le clavier"},
    {"welcome.step3Title", "Activez le changement automatique"},
    {"welcome.title", "Bienvenue dans Tavix"},
    {"welcome.tryIt",
     "Essayez\u00a0: tapez un mot dans la mauvaise disposition dans n’importe quel champ de texte "
     "et appuyez sur Espace."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> fr() {
    return kTexts;
}

}  // namespace tavix::strings
