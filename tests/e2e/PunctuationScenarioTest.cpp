// Punctuation around words, Latin terms in Russian prose, three layouts of which two share a
// script, and words of one script no dictionary lists. Keys that are
// letters in one layout are punctuation in another (the comma and period keys of us are "б"
// and "ю" on ru), brackets and quotes are typed alike in both, and ru and ua type most
// Cyrillic words alike. The shipped profiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pipeline/PipelineTestSupport.h"

namespace tavix {
namespace {

using pipelinetest::Scene;

// A line typed in pieces, each with the keys of the layout the person means for it.
struct Piece {
    const char* text;
    const char* layout;
};

struct Line {
    std::vector<Piece> pieces;
    const char* start;  // the layout selected when typing starts
    std::vector<std::string> layouts = {"us", "ru"};
};

std::string typedOnDesktop(const Line& line, const AutoSwitcher::ProfileLoader& loader) {
    Scene scene({.layouts = line.layouts, .start = line.start, .profileLoader = loader});
    for (const Piece& piece : line.pieces) {
        scene.type(piece.text, piece.layout);
        scene.wait(1);
    }
    scene.wait(3);
    return scene.text();
}

std::string meant(const Line& line) {
    std::string text;
    for (const Piece& piece : line.pieces) text += piece.text;
    return text;
}

TEST(Punctuation, WordsWithPunctuationTypedInTheWrongLayoutAreFixed) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Line lines[] = {
        // English on ru: the comma and period keys are letters there.
        {{{"I said hello, then left. ", "us"}}, "ru"},
        {{{"Open the file (notes) and save it. ", "us"}}, "ru"},
        {{{"Please check \"settings\" first. ", "us"}}, "ru"},
        // Russian on us: the letters б and ю are the comma and period keys there.
        {{{"Привет, как дела? ", "ru"}}, "us"},
        {{{"Смотри (ниже) пример. ", "ru"}}, "us"},
        // English terms in Russian prose, typed without switching: Tavix switches for them.
        {{{"Запустите ", "ru"}, {"bash, ", "us"}, {"затем ", "ru"}}, "ru"},
        {{{"Открой ", "ru"}, {"(terminal) ", "us"}, {"сейчас ", "ru"}}, "ru"},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

TEST(Punctuation, RightWordsWithPunctuationStayAsTyped) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Line lines[] = {
        // One letter in brackets is a list item, not a word ("(b)" is "(и)" on ru).
        {{{"(b) and (c) are fine. ", "us"}}, "us"},
        {{{"Пункты (б) и (в) верны. ", "ru"}}, "ru"},
        // A real word next to a token that only reads like the other language.
        {{{"Memory Keys (pkeys) are used. ", "us"}}, "us"},
        {{{"Windows NT, then ", "us"}}, "us"},
        {{{"Как (сказал) он, всё ", "ru"}}, "ru"},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// Russian typed on us with us,ru,ua: ru and ua type "программ" alike and "Файлы" a letter
// apart ("Файлі", a Ukrainian word as well); the words decide. Ukrainian the same way.
TEST(Punctuation, ThreeLayoutsTakeTheLanguageTheWordsAreIn) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const std::vector<std::string> three = {"us", "ru", "ua"};
    const Line lines[] = {
        {{{"Файлы установленных программ ", "ru"}}, "us", three},
        {{{"Справочные страницы описывают ", "ru"}}, "us", three},
        {{{"Цю команду виконано ", "ua"}}, "us", three},
        {{{"Он сказал, что придёт. ", "ru"}}, "us", three},
        // The first words are a guess ("Файлі", "Новій" are Ukrainian words too); a word only
        // one language has settles it, and the guessed words follow.
        {{{"Файлы в каталоге ", "ru"}}, "us", three},
        {{{"Новый файл создан ", "ru"}}, "us", three},
        {{{"Файли в каталозі ", "ua"}}, "us", three},
        // Across a comma: the words after it decide for the word before.
        {{{"Файлы, отправленные в очередь ", "ru"}}, "us", three},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// Russian technical prose quotes Latin terms: abbreviations with punctuation around them, tokens
// no dictionary lists, and terms joined to a Russian ending or word by a hyphen. Typed by someone
// who leaves every switch to Tavix, the Latin keys land on ru.
TEST(TechnicalTerms, LatinTermsInRussianProseAreFixed) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Line lines[] = {
        {{{"Процесс с ", "ru"}, {"PID: ", "us"}, {"1 завершён ", "ru"}}, "ru"},
        {{{"Сегмент ", "ru"}, {"(BSS) ", "us"}, {"обнулён ", "ru"}}, "ru"},
        {{{"Укажите ", "ru"}, {"ID ", "us"}, {"пользователя ", "ru"}}, "ru"},
        {{{"Очереди сообщений ", "ru"}, {"POSIX ", "us"}, {"в системе ", "ru"}}, "ru"},
        {{{"Группа ", "ru"}, {"cgroup ", "us"}, {"создана ", "ru"}}, "ru"},
        {{{"Читает ", "ru"}, {"termcap ", "us"}, {"при запуске ", "ru"}}, "ru"},
        // The Latin part is retyped, the rest stays, and so does the layout.
        {{{"Узнайте ", "ru"}, {"IP", "us"}, {"-адрес сервера ", "ru"}}, "ru"},
        {{{"Кодировка ", "ru"}, {"UTF", "us"}, {"-8 по умолчанию ", "ru"}}, "ru"},
        {{{"Все ", "ru"}, {"cgroup", "us"}, {"-ы системы ", "ru"}}, "ru"},
        {{{"Таблица ", "ru"}, {"UDP", "us"}, {"-сокетов пуста ", "ru"}}, "ru"},
        // Brackets typed alike around an abbreviation, and the period typed as "ю".
        {{{"Каталог сетевой системы ", "ru"}, {"(NFS). ", "us"}, {"Он пуст ", "ru"}}, "ru"},
        // Tokens no dictionary lists, in the middle of prose: the letters as typed read as no
        // Russian word ("еьзаы"), the Latin ones as an ordinary term.
        {{{"Смонтируйте временный раздел через ", "ru"}, {"tmpfs ", "us"}, {"и проверьте ", "ru"}},
         "ru"},
        {{{"Потом запустите утилиту ", "ru"}, {"sysfs ", "us"}, {"в режиме отладки ", "ru"}}, "ru"},
        // In brackets or quotes, after one word of prose; the rendering here reads below
        // the ordinary, the Latin one as an ordinary term.
        {{{"Время изменения файла ", "ru"}, {"(mtime) ", "us"}, {"хранится отдельно ", "ru"}},
         "ru"},
        {{{"Сокращение ", "ru"}, {"\"motd\" ", "us"}, {"означает приветствие ", "ru"}}, "ru"},
        // A number ending the term, its comma typed as "б" ("UTF-8,").
        {{{"При использовании ", "ru"}, {"UTF-8, ", "us"}, {"всё совместимо ", "ru"}}, "ru"},
        // Capitals joined by a hyphen to a term that switches.
        {{{"Функции ", "ru"}, {"MT-Unsafe ", "us"}, {"опасны для нитей ", "ru"}}, "ru"},
        // "и" between two terms, typed while the layout stays with them.
        {{{"Сравните файлы ", "ru"},
          {"passwd ", "us"},
          {"и ", "ru"},
          {"shadow ", "us"},
          {"вместе ", "ru"}},
         "ru"},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// A Russian word typed on us after a Latin term waits for the next one; an abbreviation typed
// right after it ("CD-ROM" on us) is no part of that run, whatever becomes of the waiting word.
TEST(TechnicalTerms, AnAbbreviationTypedRightIsNoPartOfARun) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Line line{{{"Дистрибутивы ", "ru"},
                     {"Linux ", "us"},
                     {"на ", "ru"},
                     {"CD-ROM ", "us"},
                     {"могут ", "ru"}},
                    "ru"};
    const std::string text = typedOnDesktop(line, *loader);
    EXPECT_NE(text.find("CD-ROM "), std::string::npos) << text;
}

TEST(TechnicalTerms, RussianWordsTypedRightStay) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const Line lines[] = {
        // "хэша" is "['if" on us: a known word only by the "if" inside the brackets.
        {{{"Хэш-таблица и хэша ключ ", "ru"}}, "ru"},
        {{{"Кто-то сказал, что ВИЧ-инфекция ", "ru"}}, "ru"},
        // Capitals: abbreviations, and words in capitals ("ЕДЫ" is "TLS" on us).
        {{{"Вуз в СССР и США ", "ru"}}, "ru"},
        {{{"НЕТ ЕДЫ И ВОДЫ ", "ru"}}, "ru"},
        // Slang and names in prose whose letters read as Russian as little as a term's would.
        {{{"Он написал хз, пжлст и спс в чате, а потом вкнтктв. ", "ru"}}, "ru"},
        {{{"Мы сидели в кафе и ели шаурму, потом Мцхета и Цхинвал. ", "ru"}}, "ru"},
        {{{"Вчера в Жмеринке был фестиваль, пришли Шойгу и Кшиштоф. ", "ru"}}, "ru"},
        {{{"Ну ок, лол, кек, збс, пжлст, спс, чмоки. ", "ru"}}, "ru"},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// Layouts of one script type a word no dictionary lists as another such word a letter or two
// apart ("Kindprozess" typed right on de is "Kindproyess" on us): letters that read somewhat
// better as the other language are no reason to change it. Dictionary words still switch.
TEST(SameScript, WordsNoDictionaryListsStayAndDictionaryWordsSwitch) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const std::vector<std::string> german = {"us", "de(nodeadkeys)"};
    const Line lines[] = {
        {{{"Der Kindprozess endet. ", "de(nodeadkeys)"}}, "de(nodeadkeys)", german},
        {{{"Ein Spezialfall der Optionszeile ", "de(nodeadkeys)"}}, "de(nodeadkeys)", german},
        {{{"My yellow key ", "us"}}, "de(nodeadkeys)", german},
        // Ukrainian technical text says "файла", which only the Russian dictionary lists; ru
        // and ua type it alike, and switching the layout for it would turn the next "і" to "ы".
        {{{"Назва файла і номер рядка ", "ua"}}, "ua", {"ru", "ua"}},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// German prose borrows English words the German dictionary lacks and types them as they stand.
// Once the words before show German is being written, such a word is no reason to move the
// layout to us (the next "zum" would come out "yum"), nor is its quote; a word whose letters
// already read as English is no reason to swap its y for a z. English typed on de is still fixed.
TEST(SameScript, BorrowedWordsInProseKeepTheLayout) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const std::vector<std::string> german = {"us", "de(nodeadkeys)"};
    const char* de = "de(nodeadkeys)";
    const Line lines[] = {
        {{{"Unsere Firma nutzt Pipes zum Testen. ", de}}, de, german},
        {{{"Diese Werte stehen unter \"Track at Once\" im Menü. ", de}}, de, german},
        {{{"Bitte lies die Datei zuerst mit scriptreplay ein. ", de}}, de, german},
        {{{"Seine Kollegen bauen eine Capability zum Zeichnen. ", de}}, de, german},
        {{{"The system is ready, type your name. ", "us"}}, de, german},
        {{{"Unsere Firma nutzt zwei Rechner zum Zeichnen. ", de}}, "us", german},
        // "über" typed on us is "[ber", whose letters alone read as English; the number after
        // it leaves no run to carry it.
        {{{"über 20 Jahre. ", de}}, "us", german},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// A switch for a word both layouts type alike ("Unit" typed on de) only guesses the language.
// The next word shows whether it was right: a word only the layout left knows ("wird"), or keys
// that type code marks where the layout left types punctuation ("(5)" as "*5("), moves the
// layout back. A word the layout left reads as no word here, or an abbreviation, or a word
// known here that the layout left types otherwise ("für"), leaves it. In the language being
// written, a word that is no dictionary word in the other layout either stays ("bzcat"), and no
// run turns a hyphen into a slash ("Xterm-Befehl").
TEST(SameScript, ALayoutMovedOnAGuessGoesBack) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const std::vector<std::string> german = {"us", "de(nodeadkeys)"};
    const std::vector<std::string> cyrillic = {"ru", "ua"};
    const char* de = "de(nodeadkeys)";
    const Line lines[] = {
        {{{"Die Unit wird zum Neustart gebracht. ", de}}, de, german},
        {{{"Der Timer (5) zählt die Sekunden. ", de}}, de, german},
        {{{"Der Xterm-Befehl clear leert alles. ", de}}, de, german},
        {{{"Wir haben gestern lange gearbeitet und dann bzcat benutzt. ", de}}, de, german},
        {{{"Die Dateien für XML (optional) liegen hier. ", de}}, "us", german},
        {{{"В текущей реализации сокетам, выделенным заранее, разрешено многое. ", "ru"}},
         "ua",
         cyrillic},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// A switch comes a few words late when the first words are typed alike or switch on nothing
// alone: a compound no dictionary lists, a quoted or bracketed word typed as code. When a word
// then switches, those typed just before it go along, by one word or by a run of waiting ones.
// Words right as typed stay: an English word known as typed, German words typed right before
// an English phrase.
TEST(SameScript, WordsTypedJustBeforeASwitchGoAlong) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const std::vector<std::string> german = {"us", "de(nodeadkeys)"};
    const char* de = "de(nodeadkeys)";
    const Line lines[] = {
        {{{"Die Statuszeile zeigt den Fortschritt an. ", de}}, "us", german},
        {{{"Das Feld \"dumpable\" wird beim Start gesetzt. ", de}}, "us", german},
        {{{"Der Wert (optional) wird im Netzwerkprotokoll gespeichert. ", de}}, "us", german},
        {{{"Say yes, wenn alles passt. ", "us"}}, "us", german},
        {{{"Die Ressourcendatensatz-Liste ", de}, {"is used to print them. ", "us"}}, de, german},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// The Russian list keeps every form with a letter Ukrainian lacks, rare roots included: a line
// that starts with one typed on ua is fixed from its first word ("Многопроцессорніе" is no word).
// In Russian prose, a word whose letters read as Russian is no Ukrainian word typed on the wrong
// layout ("токены" stays, although "токені" is Ukrainian).
TEST(SameScript, RussianAndUkrainianTellLongFormsApart) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const std::vector<std::string> cyrillic = {"ru", "ua"};
    const Line lines[] = {
        {{{"Многопроцессорные системы работают быстрее. ", "ru"}}, "ua", cyrillic},
        {{{"Выровненные адреса читаются быстрее. ", "ru"}}, "ua", cyrillic},
        {{{"Записывающая программа закрыла файл. ", "ru"}}, "ua", cyrillic},
        {{{"Если такие ключи больше не используются, токены удаляются. ", "ru"}}, "ru", cyrillic},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

// Layouts of one script type most short words alike ("tun", "люди"): such a word of the run's
// language neither ends a run of waiting words nor decides it, so "zu" typed on us waits past
// "alt" for the next German word. A run across such words still needs a dictionary word of its
// own; names around "und" typed right stay.
TEST(SameScript, WordsTypedAlikeDoNotEndARun) {
    const AutoSwitcher::ProfileLoader* loader = pipelinetest::shippedLoader();
    if (!loader) GTEST_SKIP() << "no shipped profiles";
    const std::vector<std::string> german = {"us", "de(nodeadkeys)"};
    const std::vector<std::string> cyrillic = {"ru", "ua"};
    const char* de = "de(nodeadkeys)";
    const Line lines[] = {
        {{{"Der Hund ist zu alt, um zu spielen. ", de}}, "us", german},
        {{{"Вона сказала, що ці люди тут працюють. ", "ua"}}, "ru", cyrillic},
        // Letter models of one script score "Єти" higher than Russian "Эти": the dictionary
        // word goes first when the typed letters read as no word.
        {{{"Эти люди пришли рано. ", "ru"}}, "ua", cyrillic},
        {{{"Є такий новий дім. ", "ua"}}, "ua", cyrillic},
        {{{"Das Buch schrieben Anna Meyering und Giuseppe Verdi. ", de}}, de, german},
        {{{"Die Tabelle zeigt Mediäval- und Versalziffern nebeneinander. ", de}}, de, german},
    };
    for (const Line& line : lines) EXPECT_EQ(typedOnDesktop(line, *loader), meant(line));
}

}  // namespace
}  // namespace tavix
