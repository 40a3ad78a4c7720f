// Portuguese texts of the user interface, in Brazilian usage (pt_BR also reads this table).
#include "support/strings/Strings.h"

namespace tavix::strings {
namespace {

constexpr LocalizedText kTexts[] = {
    {"about.accessGranted", "Concedido"},
    {"about.accessRequired", "Não concedido"},
    {"about.accessibility", "Acesso ao teclado"},
    {"about.author", "Autor"},
    {"about.languages", "Perfis de idioma"},
    {"about.openSettings", "Abrir Ajustes"},
    {"about.version", "Versão"},
    {"editor.add", "Adicionar"},
    {"editor.addFromRunning", "Adicionar app aberto…"},
    {"editor.browseApps", "Escolher app…"},
    {"editor.bundlePlaceholder", "ID do aplicativo, ex.: org.gnome.gedit"},
    {"editor.delete", "Apagar"},
    {"editor.done", "OK"},
    {"editor.emptyExcluded",
     "A troca automática está ativa em todo lugar. Adicione apps em que as correções atrapalham — "
     "campos de senha, jogos, terminais."},
    {"editor.enterWord", "Digite uma palavra"},
    {"editor.excludedApps", "Apps excluídos"},
    {"editor.export", "Exportar…"},
    {"editor.import", "Importar…"},
    {"editor.remove", "Remover"},
    {"editor.search", "Buscar"},
    {"health.noPermission",
     "A correção automática está desligada — o Tavix precisa da permissão de Acessibilidade para "
     "acompanhar a digitação."},
    {"health.relaunch", "Reabrir o Tavix"},
    {"health.resumeMonitor", "Retomar monitoramento"},
    {"health.tapUnavailable",
     "A correção automática está desligada — o monitor de teclado não pôde iniciar. Reinicie o "
     "Tavix para tentar de novo."},
    {"hotkey.cmdSpace", "Super+Espaço para trocar"},
    {"hotkey.command", "Toque duas vezes em Super para trocar"},
    {"hotkey.control", "Toque duas vezes em Control para trocar"},
    {"hotkey.ctrlSpace", "Ctrl+Espaço para trocar"},
    {"hotkey.doubleShift", "Toque duas vezes em Shift para trocar"},
    {"hotkey.fn", "Pressione Fn para trocar"},
    {"hotkey.optCmdSpace", "Alt+Super+Espaço para trocar"},
    {"hotkey.option", "Toque duas vezes em Alt para trocar"},
    {"menu.aggressive", "Agressiva"},
    {"menu.autoSwitch", "Troca automática de idioma"},
    {"menu.balanced", "Equilibrada"},
    {"menu.cautious", "Cautelosa"},
    {"menu.cursorIndicator", "Indicador junto ao cursor"},
    {"menu.pause", "Pausar troca automática"},
    {"menu.paused", "Pausado"},
    {"menu.pausedHoursLeft", "Pausado (faltam %d h)"},
    {"menu.pausedMinLeft", "Pausado (faltam %d min)"},
    {"menu.quit", "Sair do Tavix"},
    {"menu.resume", "Retomar"},
    {"menu.sensitivity", "Sensibilidade"},
    {"menu.settings", "Ajustes…"},
    {"menu.setupGuide", "Guia de configuração…"},
    {"menu.statistics", "Registrar estatísticas"},
    {"quick.activeInApp", "Ativo em %@"},
    {"quick.day", "%d d"},
    {"quick.dontSwitchWord", "Não trocar “%@”"},
    {"quick.hour", "%d h"},
    {"quick.min", "%d min"},
    {"quick.sessionReplacements", "Correções nesta sessão: %d"},
    {"sensitivity.aggressive.tooltip",
     "Corrige assim que uma palavra parece digitada no layout errado. A mais rápida, mas de vez em "
     "quando uma palavra rara pode ser trocada por engano."},
    {"sensitivity.balanced.tooltip",
     "Padrão. A maioria das palavras é corrigida na hora; as duvidosas esperam a próxima palavra "
     "confirmar a direção."},
    {"sensitivity.cautious.tooltip",
     "Corrige só com evidências fortes — muitas vezes espera a próxima palavra confirmar. A mais "
     "segura para palavras raras, mas a primeira palavra da frase é corrigida mais tarde."},
    {"settings.activationPing", "Enviar um sinal único de instalação"},
    {"settings.activationPingWhy",
     "Uma única vez, após a configuração, o Tavix informa anonimamente ao projeto que foi "
     "instalado e até onde a configuração chegou — nunca nada do que você digita."},
    {"settings.activeKeyboards", "Layouts de teclado"},
    {"settings.aggressive", "Agressiva"},
    {"settings.autoRelaunch", "Reiniciar após travamento"},
    {"settings.autoRelaunchFooter",
     "Se o monitor de teclado travar duas vezes seguidas, o Tavix se reinicia sozinho em vez de "
     "esperar por você (no máximo uma vez a cada 10 minutos)."},
    {"settings.autoSwitch", "Troca automática de idioma"},
    {"settings.axReplacement", "Corrigir palavras no lugar"},
    {"settings.axReplacementFooter",
     "Troca a palavra digitada errada no próprio lugar pela API de acessibilidade — mais rápido e "
     "confiável em textos longos. Volta a redigitar quando um app não oferece suporte."},
    {"settings.balanced", "Equilibrada"},
    {"settings.cautious", "Cautelosa"},
    {"settings.checkForUpdates", "Verificar atualizações…"},
    {"settings.comboConflictCommandMessage",
     "Esta combinação de teclas já está atribuída a “%@”. Um toque não pode fazer as duas coisas "
     "— escolha outra combinação para uma das duas ações."},
    {"settings.comboConflictMessage",
     "O ambiente de trabalho já usa esta combinação de teclas para %@ — as duas ações seriam "
     "acionadas a cada toque. Altere ou desative o atalho nas definições de teclado do "
     "ambiente de trabalho, ou escolha outro acionador para o Tavix."},
    {"settings.comboConflictTitle", "Atalho já em uso"},
    {"settings.conflictActionInput", "trocar a fonte de entrada"},
    {"settings.conflictActionSpotlight", "a busca do Spotlight ou do Finder"},
    {"settings.convertSelection", "Converter a seleção"},
    {"settings.convertWord", "Converter a última palavra"},
    {"settings.diagnostics", "Enviar relatórios de falhas e travamentos"},
    {"settings.diagnosticsFooter",
     "Os relatórios contêm só dados técnicos — nunca o que você digita."},
    {"settings.excludedApps", "Troca automática desativada em"},
    {"settings.excludedAppsCount", "Apps: %d"},
    {"settings.exportDiagnostics", "Exportar diagnóstico…"},
    {"settings.exportDiagnosticsHint",
     "Salva um relatório dos problemas recentes para anexar a um relato de bug. Não contém texto "
     "digitado."},
    {"settings.fnConflictMessage",
     "O macOS também troca as fontes de entrada com 🌐 (Fn), o que causaria troca dupla. Em Ajustes "
     "do Sistema → Teclado, defina “Pressionar a tecla 🌐 para” → “Não Fazer Nada” — a partir de "
     "agora o Tavix cuidará da tecla de forma confiável."},
    {"settings.fnConflictTitle", "🌐 (Fn) já troca o layout"},
    {"settings.fnLater", "Mais tarde"},
    {"settings.fnRestoreMessage",
     "O Tavix não usa mais 🌐 (Fn). Se você desativou a ação própria da tecla por causa do Tavix, "
     "reative-a nos ajustes do teclado para que ela volte a trocar o layout."},
    {"settings.fnRestoreTitle", "Devolver 🌐 (Fn) ao sistema?"},
    {"settings.fnSecureFooter",
     "Enquanto um campo ou janela de senha retém o teclado, 🌐 (Fn) não chega ao Tavix."},
    {"settings.freezeWatchdog", "Vigia do teclado"},
    {"settings.freezeWatchdogFooter",
     "Também lê os teclados por /dev/input, para detectar um monitor de teclado travado na próxima "
     "tecla. Requer o grupo input."},
    {"settings.hotkeyOff", "Desativado"},
    {"settings.launchAtLogin", "Abrir ao iniciar sessão"},
    {"settings.learnedWords", "Palavras aprendidas"},
    {"settings.manualSwitch", "Troca manual"},
    {"settings.noSwitchWords", "Palavras sem troca"},
    {"settings.playSound", "Som ao alternar"},
    {"settings.sensitivity", "Sensibilidade"},
    {"settings.skipAfterSwitch", "Não corrigir após trocar o layout"},
    {"settings.switchSound", "Som"},
    {"settings.title", "Ajustes do Tavix"},
    {"settings.triggerKeys", "Teclas de acionamento"},
    {"settings.wordsCount", "Palavras: %d"},
    {"status.tapAutoPaused",
     "A correção automática se pausou sozinha: o monitor de teclado ficou lento várias vezes. Ela "
     "tentará de novo automaticamente."},
    {"status.tapLatched",
     "A correção automática está desligada: o monitor de teclado travou duas vezes seguidas. "
     "Retome-o ou reabra o Tavix se acontecer de novo."},
    {"welcome.accessibility", "Acesso ao teclado no X11"},
    {"welcome.accessibilityWhy",
     "O Tavix acompanha as teclas via XInput2 e digita as correções via XTest. Requer uma sessão "
     "X11; o Wayland não é suportado."},
    {"welcome.activationPing",
     "Ao fechar esta janela, o Tavix envia um único sinal anônimo de configuração: versão, idioma "
     "da interface e até onde a configuração chegou. Nunca nada do que você digita."},
    {"welcome.activationPingDisable", "Não enviar"},
    {"welcome.activationPingEnable", "Enviar"},
    {"welcome.activationPingOff", "O sinal de configuração está desligado; nada será enviado."},
    {"welcome.autoSwitch", "Troca automática de idioma"},
    {"welcome.autoSwitchWhy",
     "Vem desativada. Até você ativá-la, o Tavix fica na barra de menus e não corrige nada."},
    {"welcome.back", "Voltar"},
    {"welcome.betaDiagnostics", "Enviar relatórios de falhas e travamentos"},
    {"welcome.betaDiagnosticsWhy",
     "Esta é uma versão de teste. Relatórios e estatísticas ajudam a corrigir problemas antes do "
     "lançamento; nunca contêm o que você digita."},
    {"welcome.done", "Concluir"},
    {"welcome.emailContact", "Entrar em contato sobre problemas que eu relatar"},
    {"welcome.emailPlaceholder", "nome@example.com"},
    {"welcome.emailReleases", "Avisar sobre novas versões"},
    {"welcome.emailTitle", "Vamos manter contato"},
    {"welcome.emailWhy", "Seu endereço é usado só para o que você marcar e nunca é compartilhado."},
    {"welcome.grant", "Permitir"},
    {"welcome.granted", "Concedido"},
    {"welcome.inputMonitoring", "Dispositivos de teclado"},
    {"welcome.inputMonitoringWhy",
     "Ler /dev/input permite ao vigia notar na hora um monitor de teclado travado. Requer o grupo "
     "input: sudo usermod -aG input $USER"},
    {"welcome.moveWarning", "Mova o Tavix para Aplicativos primeiro"},
    {"welcome.moveWarningWhy",
     "O Tavix está rodando de uma imagem de disco ou de uma cópia temporária. O macOS vincula as "
     "permissões ao local do app, então uma permissão concedida agora deixa de funcionar quando "
     "você o move. Saia, arraste o Tavix para Aplicativos e abra-o de lá."},
    {"welcome.next", "Continuar"},
    {"welcome.optional", "Opcional"},
    {"welcome.restartNeeded", "Saia da sessão e entre de novo para a mudança de grupo valer."},
    {"welcome.skip", "Pular"},
    {"welcome.step1Body",
     "Digite uma palavra no layout de teclado errado e o Tavix a reescreve quando você pressiona "
     "espaço, trocando também o layout. Pressione Ctrl+Z em até cinco segundos para desfazer uma "
     "correção — o Tavix então deixa essa palavra em paz."},
    {"welcome.step1Privacy",
     "Tudo acontece neste computador. O que você digita nunca é salvo nem enviado."},
    {"welcome.step1Title", "Layout errado? O Tavix corrige"},
    {"welcome.step2Title", "Deixe o Tavix ver o teclado"},
    {"welcome.step3Title", "Ative a troca automática"},
    {"welcome.title", "Boas-vindas ao Tavix"},
    {"welcome.tryIt",
     "Experimente: digite uma palavra no layout errado em qualquer campo de texto e pressione "
     "espaço."},
};
static_assert(sortedByKey(kTexts));

}  // namespace

std::span<const LocalizedText> pt() {
    return kTexts;
}

}  // namespace tavix::strings
