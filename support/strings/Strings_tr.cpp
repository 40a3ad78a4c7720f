// Turkish texts of the user interface.
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Verildi"},
    {"about.accessRequired", "Verilmedi"},
    {"about.accessibility", "Klavye erişimi"},
    {"about.author", "Yazar"},
    {"about.languages", "Dil profilleri"},
    {"about.openSettings", "Ayarları Aç"},
    {"about.version", "Sürüm"},
    {"editor.add", "Ekle"},
    {"editor.addFromRunning", "Çalışan uygulamayı ekle…"},
    {"editor.browseApps", "Uygulama seç…"},
    {"editor.bundlePlaceholder", "Uygulama kimliği, ör. org.gnome.gedit"},
    {"editor.delete", "Sil"},
    {"editor.done", "Bitti"},
    {"editor.emptyExcluded",
     "Otomatik geçiş her yerde etkin. Düzeltmelerin engel olduğu uygulamaları ekleyin — parola "
     "alanları, oyunlar, terminaller."},
    {"editor.enterWord", "Bir sözcük girin"},
    {"editor.excludedApps", "Hariç tutulan uygulamalar"},
    {"editor.export", "Dışa aktar…"},
    {"editor.import", "İçe aktar…"},
    {"editor.remove", "Kaldır"},
    {"editor.search", "Ara"},
    {"health.noPermission",
     "Otomatik düzeltme kapalı — Tavix’in yazmayı izlemek için Erişilebilirlik iznine ihtiyacı "
     "var."},
    {"health.relaunch", "Tavix’i yeniden başlat"},
    {"health.resumeMonitor", "İzlemeyi sürdür"},
    {"health.tapUnavailable",
     "Otomatik düzeltme kapalı — klavye izleyicisi başlatılamadı. Yeniden denemek için Tavix’i "
     "yeniden başlatın."},
    {"hotkey.cmdSpace", "Geçiş: Super+Boşluk"},
    {"hotkey.command", "Geçiş: iki kez Super"},
    {"hotkey.control", "Geçiş: iki kez Control"},
    {"hotkey.ctrlSpace", "Geçiş: Ctrl+Boşluk"},
    {"hotkey.doubleShift", "Geçiş: iki kez Shift"},
    {"hotkey.fn", "Geçiş: Fn tuşu"},
    {"hotkey.optCmdSpace", "Geçiş: Alt+Super+Boşluk"},
    {"hotkey.option", "Geçiş: iki kez Alt"},
    {"menu.aggressive", "Agresif"},
    {"menu.autoSwitch", "Dili otomatik değiştir"},
    {"menu.balanced", "Dengeli"},
    {"menu.cautious", "Temkinli"},
    {"menu.cursorIndicator", "İmleçte gösterge"},
    {"menu.pause", "Otomatik geçişi duraklat"},
    {"menu.paused", "Duraklatıldı"},
    {"menu.pausedHoursLeft", "Duraklatıldı (%d sa kaldı)"},
    {"menu.pausedMinLeft", "Duraklatıldı (%d dk kaldı)"},
    {"menu.quit", "Tavix’ten Çık"},
    {"menu.resume", "Sürdür"},
    {"menu.sensitivity", "Hassasiyet"},
    {"menu.settings", "Ayarlar…"},
    {"menu.setupGuide", "Kurulum Rehberi…"},
    {"menu.statistics", "İstatistik kaydı"},
    {"quick.activeInApp", "%@ içinde etkin"},
    {"quick.day", "%d g"},
    {"quick.dontSwitchWord", "“%@” değiştirilmesin"},
    {"quick.hour", "%d sa"},
    {"quick.min", "%d dk"},
    {"quick.sessionReplacements", "Bu oturumda %d düzeltme"},
    {"sensitivity.aggressive.tooltip",
     "Bir sözcük yanlış düzende yazılmış gibi görünür görünmez düzeltir. En hızlısı, ancak ara "
     "sıra nadir bir sözcük yanlışlıkla değiştirilebilir."},
    {"sensitivity.balanced.tooltip",
     "Varsayılan. Çoğu sözcük hemen düzeltilir; sınırdakiler, sonraki sözcük yönü doğrulayana "
     "kadar bekler."},
    {"sensitivity.cautious.tooltip",
     "Yalnızca güçlü kanıt varsa düzeltir — çoğu zaman onay için sonraki sözcüğü bekler. Nadir "
     "sözcükler için en güvenlisi, ancak cümlenin ilk sözcüğü daha geç düzeltilir."},
    {"settings.activationPing", "Tek seferlik kurulum sinyali gönder"},
    {"settings.activationPingWhy",
     "Kurulumdan sonra bir kez Tavix, projeye kurulduğunu ve kurulumun ne kadar ilerlediğini "
     "anonim olarak bildirir — yazdıklarınızdan hiçbir şeyi değil."},
    {"settings.activeKeyboards", "Klavye düzenleri"},
    {"settings.aggressive", "Agresif"},
    {"settings.autoRelaunch", "Donmadan sonra yeniden başlat"},
    {"settings.autoRelaunchFooter",
     "Klavye izleyicisi art arda iki kez takılırsa Tavix sizi beklemeden kendini yeniden başlatır "
     "(en fazla 10 dakikada bir)."},
    {"settings.autoSwitch", "Dili otomatik değiştir"},
    {"settings.axReplacement", "Sözcükleri yerinde düzelt"},
    {"settings.axReplacementFooter",
     "Yanlış yazılan sözcüğü Erişilebilirlik API’si ile yerinde değiştirir — uzun metinlerde daha "
     "hızlı ve güvenilir. Uygulama desteklemiyorsa yeniden yazmaya döner."},
    {"settings.balanced", "Dengeli"},
    {"settings.cautious", "Temkinli"},
    {"settings.checkForUpdates", "Güncellemeleri Denetle…"},
    {"settings.comboConflictCommandMessage",
     "Bu tuş birleşimi zaten “%@” için ayarlı. Tek basış iki işlemi birden yapamaz — işlemlerden "
     "biri için başka bir birleşim seçin."},
    {"settings.comboConflictMessage",
     "Masaüstü bu tuş birleşimini zaten %@ için kullanıyor — her basışta iki işlem de "
     "tetiklenir. Kısayolu masaüstünün klavye ayarlarından değiştirin veya kapatın ya da Tavix "
     "için başka bir tetikleyici seçin."},
    {"settings.comboConflictTitle", "Kısayol zaten kullanılıyor"},
    {"settings.conflictActionInput", "girdi kaynağını değiştirmek"},
    {"settings.conflictActionSpotlight", "Spotlight veya Finder araması"},
    {"settings.convertSelection", "Seçimi dönüştür"},
    {"settings.convertWord", "Son kelimeyi dönüştür"},
    {"settings.diagnostics", "Çökme ve donma raporları gönder"},
    {"settings.diagnosticsFooter", "Raporlar yalnızca teknik bilgi içerir — yazdıklarınızı asla."},
    {"settings.excludedApps", "Otomatik geçişin kapalı olduğu yerler"},
    {"settings.excludedAppsCount", "%d uygulama"},
    {"settings.exportDiagnostics", "Tanılamayı Dışa Aktar…"},
    {"settings.exportDiagnosticsHint",
     "Bir hata bildirimine eklemek için son sorunların raporunu kaydeder. Yazılmış metin içermez."},
    {"settings.fnConflictMessage",
     "macOS da 🌐 (Fn) ile girdi kaynağını değiştirir; bu da çift geçişe yol açar. Sistem Ayarları "
     "→ Klavye’de “🌐 tuşuna basınca” seçeneğini “Hiçbir Şey Yapma” olarak ayarlayın — artık tuşu "
     "Tavix güvenilir biçimde yönetecek."},
    {"settings.fnConflictTitle", "🌐 (Fn) zaten düzen değiştiriyor"},
    {"settings.fnLater", "Daha sonra"},
    {"settings.fnRestoreMessage",
     "Tavix artık 🌐 (Fn) kullanmıyor. Tuşun kendi eylemini Tavix için kapattıysanız, yeniden düzen "
     "değiştirmesi için klavye ayarlarından tekrar açın."},
    {"settings.fnRestoreTitle", "🌐 (Fn) sisteme geri verilsin mi?"},
    {"settings.fnSecureFooter",
     "Bir parola alanı veya penceresi klavyeyi tutarken 🌐 (Fn) Tavix’e ulaşmaz."},
    {"settings.freezeWatchdog", "Klavye bekçisi"},
    {"settings.freezeWatchdogFooter",
     "Klavyeleri ayrıca /dev/input üzerinden okur; böylece takılan bir klavye izleyicisi bir "
     "sonraki tuşta fark edilir. input grubu gerekir."},
    {"settings.hotkeyOff", "Kapalı"},
    {"settings.launchAtLogin", "Oturum açılınca başlat"},
    {"settings.learnedWords", "Öğrenilen sözcükler"},
    {"settings.manualSwitch", "Elle geçiş"},
    {"settings.noSwitchWords", "Değiştirilmeyecek sözcükler"},
    {"settings.playSound", "Geçişte ses çal"},
    {"settings.sensitivity", "Hassasiyet"},
    {"settings.skipAfterSwitch", "Düzen değişince düzeltme yapma"},
    {"settings.switchSound", "Ses"},
    {"settings.title", "Tavix Ayarları"},
    {"settings.triggerKeys", "Tetikleyici tuşlar"},
    {"settings.wordsCount", "%d sözcük"},
    {"status.tapAutoPaused",
     "Otomatik düzeltme kendini duraklattı: klavye izleyicisi defalarca yavaş kaldı. Otomatik "
     "olarak yeniden denenecek."},
    {"status.tapLatched",
     "Otomatik düzeltme kapalı: klavye izleyicisi art arda iki kez takıldı. Sürdürün ya da yine "
     "olursa Tavix’i yeniden başlatın."},
    {"welcome.accessibility", "X11 klavye erişimi"},
    {"welcome.accessibilityWhy",
     "Tavix tuş vuruşlarını XInput2 ile izler ve düzeltmeleri XTest ile yazar. X11 oturumu "
     "gerekir; Wayland desteklenmez."},
    {"welcome.activationPing",
     "Bu pencereyi kapattığınızda Tavix tek bir anonim kurulum sinyali gönderir: sürüm, arayüz "
     "dili ve kurulumun ne kadar ilerlediği. Yazdıklarınızdan hiçbir şey gönderilmez."},
    {"welcome.activationPingDisable", "Gönderme"},
    {"welcome.activationPingEnable", "Gönder"},
    {"welcome.activationPingOff", "Kurulum sinyali kapalı; hiçbir şey gönderilmeyecek."},
    {"welcome.autoSwitch", "Dili otomatik değiştir"},
    {"welcome.autoSwitchWhy",
     "Bu özellik kapalı gelir. Siz açana kadar Tavix menü çubuğunda durur ve hiçbir şeyi "
     "düzeltmez."},
    {"welcome.back", "Geri"},
    {"welcome.betaDiagnostics", "Çökme ve donma raporları gönder"},
    {"welcome.betaDiagnosticsWhy",
     "Bu bir test sürümüdür. Raporlar ve istatistikler sorunların yayından önce giderilmesine "
     "yardım eder; yazdıklarınızı asla içermez."},
    {"welcome.done", "Bitti"},
    {"welcome.emailContact", "Bildirdiğim sorunlarla ilgili benimle iletişime geç"},
    {"welcome.emailPlaceholder", "ad@example.com"},
    {"welcome.emailReleases", "Yeni sürümlerden haberdar et"},
    {"welcome.emailTitle", "İletişimde kalalım"},
    {"welcome.emailWhy",
     "Adresiniz yalnızca işaretlediğiniz amaçlar için kullanılır ve asla paylaşılmaz."},
    {"welcome.grant", "İzin ver"},
    {"welcome.granted", "Verildi"},
    {"welcome.inputMonitoring", "Klavye aygıtları"},
    {"welcome.inputMonitoringWhy",
     "/dev/input okumak, bekçinin takılan klavye izleyicisini anında fark etmesini sağlar. input "
     "grubu gerekir: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Önce Tavix’i Uygulamalar’a taşıyın"},
    {"welcome.moveWarningWhy",
     "Tavix bir disk görüntüsünden veya geçici bir kopyadan çalışıyor. macOS izinleri uygulamanın "
     "bulunduğu yere bağlar, bu yüzden şimdi verilen bir izin uygulamayı taşıdığınızda çalışmaz. "
     "Çıkın, Tavix’i Uygulamalar’a sürükleyin ve oradan açın."},
    {"welcome.next", "Devam"},
    {"welcome.optional", "İsteğe bağlı"},
    {"welcome.restartNeeded",
     "Grup değişikliğinin geçerli olması için oturumu kapatıp yeniden açın."},
    {"welcome.skip", "Atla"},
    {"welcome.step1Body",
     "Bir sözcüğü yanlış klavye düzeninde yazın; boşluğa bastığınızda Tavix onu yeniden yazar ve "
     "düzeni de değiştirir. Bir düzeltmeyi geri almak için beş saniye içinde Ctrl+Z’ye basın — "
     "Tavix o "
     "sözcüğe bir daha dokunmaz."},
    {"welcome.step1Privacy",
     "Her şey bu bilgisayarda olur. Yazdıklarınız asla saklanmaz ve gönderilmez."},
    {"welcome.step1Title", "Yanlış düzen mi? Tavix düzeltir"},
    {"welcome.step2Title", "Tavix’in klavyeyi görmesine izin verin"},
    {"welcome.step3Title", "Otomatik geçişi açın"},
    {"welcome.title", "Tavix’e hoş geldiniz"},
    {"welcome.tryIt",
     "Deneyin: herhangi bir metin alanına yanlış düzende bir sözcük yazıp boşluğa basın."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> tr() {
    return kTexts;
}

}  // namespace tavix::strings
