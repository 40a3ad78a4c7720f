// Greek texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Παραχωρήθηκε"},
    {"about.accessRequired", "Δεν παραχωρήθηκε"},
    {"about.accessibility", "Πρόσβαση στο πληκτρολόγιο"},
    {"about.author", "Δημιουργός"},
    {"about.languages", "Προφίλ γλωσσών"},
    {"about.openSettings", "Άνοιγμα ρυθμίσεων"},
    {"about.version", "Έκδοση"},
    {"editor.add", "Προσθήκη"},
    {"editor.addFromRunning", "Προσθήκη ανοιχτής εφαρμογής…"},
    {"editor.browseApps", "Επιλογή εφαρμογής…"},
    {"editor.bundlePlaceholder", "ID εφαρμογής, π.χ. org.gnome.gedit"},
    {"editor.delete", "Διαγραφή"},
    {"editor.done", "Τέλος"},
    {"editor.emptyExcluded",
     "Η αυτόματη αλλαγή είναι ενεργή παντού. Προσθέστε εφαρμογές όπου οι διορθώσεις ενοχλούν — "
     "πεδία κωδικών, παιχνίδια, τερματικά."},
    {"editor.enterWord", "Εισαγάγετε μια λέξη"},
    {"editor.excludedApps", "Εξαιρούμενες εφαρμογές"},
    {"editor.export", "Εξαγωγή…"},
    {"editor.import", "Εισαγωγή…"},
    {"editor.remove", "Αφαίρεση"},
    {"editor.search", "Αναζήτηση"},
    {"health.noPermission",
     "Η αυτόματη διόρθωση είναι ανενεργή — το Tavix χρειάζεται άδεια Προσβασιμότητας για να "
     "παρακολουθεί την πληκτρολόγηση."},
    {"health.relaunch", "Επανεκκίνηση Tavix"},
    {"health.resumeMonitor", "Συνέχιση παρακολούθησης"},
    {"health.tapUnavailable",
     "Η αυτόματη διόρθωση είναι ανενεργή — η παρακολούθηση πληκτρολογίου δεν μπόρεσε να ξεκινήσει. "
     "Επανεκκινήστε το Tavix για να δοκιμάσετε ξανά."},
    {"hotkey.cmdSpace", "Εναλλαγή: Super+Διάστημα"},
    {"hotkey.command", "Εναλλαγή: διπλό πάτημα Super"},
    {"hotkey.control", "Εναλλαγή: διπλό πάτημα Control"},
    {"hotkey.ctrlSpace", "Εναλλαγή: Ctrl+Διάστημα"},
    {"hotkey.doubleShift", "Εναλλαγή: διπλό πάτημα Shift"},
    {"hotkey.fn", "Εναλλαγή: πλήκτρο Fn"},
    {"hotkey.optCmdSpace", "Εναλλαγή: Alt+Super+Διάστημα"},
    {"hotkey.option", "Εναλλαγή: διπλό πάτημα Alt"},
    {"menu.aggressive", "Επιθετική"},
    {"menu.autoSwitch", "Αυτόματη αλλαγή γλώσσας"},
    {"menu.balanced", "Ισορροπημένη"},
    {"menu.cautious", "Προσεκτική"},
    {"menu.cursorIndicator", "Ένδειξη στον δρομέα"},
    {"menu.pause", "Παύση αυτόματης αλλαγής"},
    {"menu.paused", "Σε παύση"},
    {"menu.pausedHoursLeft", "Σε παύση (απομένουν %d ώρ.)"},
    {"menu.pausedMinLeft", "Σε παύση (απομένουν %d λεπ.)"},
    {"menu.quit", "Έξοδος από το Tavix"},
    {"menu.resume", "Συνέχεια"},
    {"menu.sensitivity", "Ευαισθησία"},
    {"menu.settings", "Ρυθμίσεις…"},
    {"menu.setupGuide", "Οδηγός ρύθμισης…"},
    {"menu.statistics", "Καταγραφή στατιστικών"},
    {"quick.activeInApp", "Ενεργό στην εφαρμογή %@"},
    {"quick.day", "%d ημ."},
    {"quick.dontSwitchWord", "Να μην αλλάζει το «%@»"},
    {"quick.hour", "%d ώρ."},
    {"quick.min", "%d λεπ."},
    {"quick.sessionReplacements", "Διορθώσεις σε αυτή τη συνεδρία: %d"},
    {"sensitivity.aggressive.tooltip",
     "Διορθώνει μόλις μια λέξη μοιάζει γραμμένη σε λάθος διάταξη. Η πιο γρήγορη, αλλά πού και πού "
     "μια σπάνια λέξη μπορεί να αλλάξει κατά λάθος."},
    {"sensitivity.balanced.tooltip",
     "Προεπιλογή. Οι περισσότερες λέξεις διορθώνονται αμέσως· οι οριακές περιμένουν ώσπου η "
     "επόμενη λέξη να επιβεβαιώσει την κατεύθυνση."},
    {"sensitivity.cautious.tooltip",
     "Διορθώνει μόνο με ισχυρές ενδείξεις — συχνά περιμένει την επόμενη λέξη για επιβεβαίωση. Η "
     "πιο ασφαλής για σπάνιες λέξεις, αλλά η πρώτη λέξη της πρότασης διορθώνεται αργότερα."},
    {"settings.activationPing", "Αποστολή μοναδικού σήματος εγκατάστασης"},
    {"settings.activationPingWhy",
     "Μία φορά, μετά τη ρύθμιση, το Tavix ενημερώνει ανώνυμα το έργο ότι εγκαταστάθηκε και πόσο "
     "προχώρησε η ρύθμιση — ποτέ τίποτα από όσα πληκτρολογείτε."},
    {"settings.activeKeyboards", "Διατάξεις πληκτρολογίου"},
    {"settings.aggressive", "Επιθετική"},
    {"settings.autoRelaunch", "Επανεκκίνηση μετά από πάγωμα"},
    {"settings.autoRelaunchFooter",
     "Αν η παρακολούθηση πληκτρολογίου κολλήσει δύο φορές στη σειρά, το Tavix επανεκκινείται μόνο "
     "του αντί να σας περιμένει (το πολύ μία φορά ανά 10 λεπτά)."},
    {"settings.autoSwitch", "Αυτόματη αλλαγή γλώσσας"},
    {"settings.axReplacement", "Διόρθωση λέξεων επί τόπου"},
    {"settings.axReplacementFooter",
     "Αντικαθιστά τη λάθος λέξη επί τόπου μέσω του Accessibility API — πιο γρήγορα και αξιόπιστα "
     "σε μεγάλα κείμενα. Αν μια εφαρμογή δεν το υποστηρίζει, την ξαναπληκτρολογεί."},
    {"settings.balanced", "Ισορροπημένη"},
    {"settings.cautious", "Προσεκτική"},
    {"settings.checkForUpdates", "Έλεγχος για ενημερώσεις…"},
    {"settings.comboConflictCommandMessage",
     "Αυτός ο συνδυασμός πλήκτρων έχει ήδη οριστεί για «%@». Ένα πάτημα δεν μπορεί να κάνει και "
     "τα δύο — επιλέξτε άλλον συνδυασμό για μία από τις δύο ενέργειες."},
    {"settings.comboConflictMessage",
     "Το περιβάλλον εργασίας χρησιμοποιεί ήδη αυτόν τον συνδυασμό πλήκτρων για %@ — και οι δύο "
     "ενέργειες θα εκτελούνται σε κάθε πάτημα. Αλλάξτε ή απενεργοποιήστε τη συντόμευση στις "
     "ρυθμίσεις πληκτρολογίου του περιβάλλοντος εργασίας ή επιλέξτε άλλο πλήκτρο για το Tavix."},
    {"settings.comboConflictTitle", "Η συντόμευση χρησιμοποιείται ήδη"},
    {"settings.conflictActionInput", "την αλλαγή πηγής εισόδου"},
    {"settings.conflictActionSpotlight", "την αναζήτηση Spotlight ή Finder"},
    {"settings.convertSelection", "Μετατροπή επιλογής"},
    {"settings.convertWord", "Μετατροπή τελευταίας λέξης"},
    {"settings.diagnostics", "Αποστολή αναφορών σφαλμάτων και παγωμάτων"},
    {"settings.diagnosticsFooter",
     "Οι αναφορές περιέχουν μόνο τεχνικά στοιχεία — ποτέ όσα πληκτρολογείτε."},
    {"settings.excludedApps", "Αυτόματη αλλαγή ανενεργή σε"},
    {"settings.excludedAppsCount", "Εφαρμογές: %d"},
    {"settings.exportDiagnostics", "Εξαγωγή διαγνωστικών…"},
    {"settings.exportDiagnosticsHint",
     "Αποθηκεύει μια αναφορά για τα πρόσφατα προβλήματα, για να την επισυνάψετε σε αναφορά "
     "σφάλματος. Δεν περιέχει πληκτρολογημένο κείμενο."},
    {"settings.fnConflictMessage",
     "Το macOS αλλάζει επίσης πηγή εισόδου με το 🌐 (Fn), κάτι που θα προκαλούσε διπλή εναλλαγή. "
     "Στις Ρυθμίσεις συστήματος → Πληκτρολόγιο ορίστε «Πάτημα πλήκτρου 🌐 για» → «Καμία ενέργεια» — "
     "από εδώ και πέρα το Tavix θα χειρίζεται το πλήκτρο αξιόπιστα."},
    {"settings.fnConflictTitle", "Το 🌐 (Fn) ήδη αλλάζει διάταξη"},
    {"settings.fnLater", "Αργότερα"},
    {"settings.fnRestoreMessage",
     "Το Tavix δεν χρησιμοποιεί πια το 🌐 (Fn). Αν απενεργοποιήσατε τη δική του ενέργεια για χάρη "
     "του Tavix, ενεργοποιήστε την ξανά στις ρυθμίσεις πληκτρολογίου ώστε να αλλάζει πάλι "
     "διάταξη."},
    {"settings.fnRestoreTitle", "Επιστροφή του 🌐 (Fn) στο σύστημα;"},
    {"settings.fnSecureFooter",
     "Όσο ένα πεδίο ή παράθυρο κωδικού κρατά το πληκτρολόγιο, το 🌐 (Fn) δεν φτάνει στο Tavix."},
    {"settings.freezeWatchdog", "Φύλακας πληκτρολογίου"},
    {"settings.freezeWatchdogFooter",
     "Διαβάζει επίσης τα πληκτρολόγια από το /dev/input, ώστε μια κολλημένη παρακολούθηση "
     "πληκτρολογίου να εντοπίζεται στο επόμενο πάτημα. Απαιτεί την ομάδα input."},
    {"settings.hotkeyOff", "Ανενεργό"},
    {"settings.launchAtLogin", "Εκκίνηση κατά τη σύνδεση"},
    {"settings.learnedWords", "Λέξεις που έμαθε"},
    {"settings.manualSwitch", "Χειροκίνητη εναλλαγή"},
    {"settings.noSwitchWords", "Λέξεις χωρίς αλλαγή"},
    {"settings.playSound", "Ήχος κατά την εναλλαγή"},
    {"settings.sensitivity", "Ευαισθησία"},
    {"settings.skipAfterSwitch", "Χωρίς διόρθωση μετά από αλλαγή διάταξης"},
    {"settings.switchSound", "Ήχος"},
    {"settings.title", "Ρυθμίσεις Tavix"},
    {"settings.triggerKeys", "Πλήκτρα ενεργοποίησης"},
    {"settings.wordsCount", "Λέξεις: %d"},
    {"status.tapAutoPaused",
     "Η αυτόματη διόρθωση έκανε παύση μόνη της: η παρακολούθηση πληκτρολογίου ήταν επανειλημμένα "
     "αργή. Θα ξαναδοκιμάσει αυτόματα."},
    {"status.tapLatched",
     "Η αυτόματη διόρθωση είναι ανενεργή: η παρακολούθηση πληκτρολογίου κόλλησε δύο φορές στη "
     "σειρά. Συνεχίστε την ή επανεκκινήστε το Tavix αν ξανασυμβεί."},
    {"welcome.accessibility", "Πρόσβαση πληκτρολογίου X11"},
    {"welcome.accessibilityWhy",
     "Το Tavix παρακολουθεί τα πλήκτρα μέσω XInput2 και πληκτρολογεί τις διορθώσεις μέσω XTest. "
     "Απαιτείται συνεδρία X11· το Wayland δεν υποστηρίζεται."},
    {"welcome.activationPing",
     "Όταν κλείσετε αυτό το παράθυρο, το Tavix στέλνει ένα μόνο ανώνυμο σήμα ρύθμισης: έκδοση, "
     "γλώσσα περιβάλλοντος και πόσο προχώρησε η ρύθμιση. Ποτέ τίποτα από όσα πληκτρολογείτε."},
    {"welcome.activationPingDisable", "Να μη σταλεί"},
    {"welcome.activationPingEnable", "Αποστολή"},
    {"welcome.activationPingOff", "Το σήμα ρύθμισης είναι ανενεργό· δεν θα σταλεί τίποτα."},
    {"welcome.autoSwitch", "Αυτόματη αλλαγή γλώσσας"},
    {"welcome.autoSwitchWhy",
     "Έρχεται απενεργοποιημένη. Μέχρι να την ενεργοποιήσετε, το Tavix κάθεται στη γραμμή μενού και "
     "δεν διορθώνει τίποτα."},
    {"welcome.back", "Πίσω"},
    {"welcome.betaDiagnostics", "Αποστολή αναφορών σφαλμάτων και παγωμάτων"},
    {"welcome.betaDiagnosticsWhy",
     "Αυτή είναι δοκιμαστική έκδοση. Οι αναφορές και τα στατιστικά βοηθούν να διορθωθούν "
     "προβλήματα πριν από την κυκλοφορία· δεν περιέχουν ποτέ όσα πληκτρολογείτε."},
    {"welcome.done", "Τέλος"},
    {"welcome.emailContact", "Επικοινωνία για προβλήματα που αναφέρω"},
    {"welcome.emailPlaceholder", "onoma@example.com"},
    {"welcome.emailReleases", "Ενημέρωση για νέες εκδόσεις"},
    {"welcome.emailTitle", "Ας μείνουμε σε επαφή"},
    {"welcome.emailWhy",
     "Η διεύθυνσή σας χρησιμοποιείται μόνο για ό,τι επιλέξετε και δεν κοινοποιείται ποτέ."},
    {"welcome.grant", "Να επιτρέπεται"},
    {"welcome.granted", "Παραχωρήθηκε"},
    {"welcome.inputMonitoring", "Συσκευές πληκτρολογίου"},
    {"welcome.inputMonitoringWhy",
     "Η ανάγνωση του /dev/input επιτρέπει στον φύλακα να εντοπίζει αμέσως μια κολλημένη "
     "παρακολούθηση πληκτρολογίου. Απαιτεί την ομάδα input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Μετακινήστε πρώτα το Tavix στις Εφαρμογές"},
    {"welcome.moveWarningWhy",
     "Το Tavix εκτελείται από είδωλο δίσκου ή από προσωρινό αντίγραφο. Το macOS συνδέει τις άδειες "
     "με τη θέση της εφαρμογής, οπότε μια άδεια που δίνεται τώρα θα πάψει να ισχύει μόλις τη "
     "μετακινήσετε. Κλείστε το, σύρετε το Tavix στις Εφαρμογές και ανοίξτε το από εκεί."},
    {"welcome.next", "Συνέχεια"},
    {"welcome.optional", "Προαιρετικό"},
    {"welcome.restartNeeded", "Αποσυνδεθείτε και συνδεθείτε ξανά για να ισχύσει η αλλαγή ομάδας."},
    {"welcome.skip", "Παράλειψη"},
    {"welcome.step1Body",
     "Πληκτρολογήστε μια λέξη σε λάθος διάταξη πληκτρολογίου και το Tavix την ξαναγράφει μόλις "
     "πατήσετε διάστημα, αλλάζοντας μαζί και τη διάταξη. Πατήστε Ctrl+Z μέσα σε πέντε δευτερόλεπτα "
     "για "
     "να αναιρέσετε μια διόρθωση — τότε το Tavix αφήνει αυτή τη λέξη ήσυχη."},
    {"welcome.step1Privacy",
     "Όλα γίνονται σε αυτόν τον υπολογιστή. Όσα πληκτρολογείτε δεν αποθηκεύονται ούτε "
     "αποστέλλονται ποτέ."},
    {"welcome.step1Title", "Λάθος διάταξη; Το Tavix το διορθώνει"},
    {"welcome.step2Title", "Αφήστε το Tavix να βλέπει το πληκτρολόγιο"},
    {"welcome.step3Title", "Ενεργοποιήστε την αυτόματη αλλαγή"},
    {"welcome.title", "Καλώς ήρθατε στο Tavix"},
    {"welcome.tryIt",
     "Δοκιμάστε: πληκτρολογήστε μια λέξη σε λάθος διάταξη σε οποιοδήποτε πεδίο κειμένου και "
     "πατήστε διάστημα."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> el() {
    return kTexts;
}

}  // namespace tavix::strings
