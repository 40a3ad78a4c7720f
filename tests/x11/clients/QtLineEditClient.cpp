// A Qt Widgets text field for the X11 tests: one window with one focused QLineEdit.
//
//   tavix-x11-test-qt [--password] [--text INITIAL] [--class CLASS] [--clipboard TEXT] FILE
//
// FILE holds the whole text (UTF-8) and FILE.caret the caret position in characters (code points,
// not Qt's UTF-16 units), both rewritten through a temporary file and a rename. FILE.caret is
// written first, so whoever reads a new text finds the caret that goes with it. FILE.window (the
// top-level window id) and then FILE appear once the window is on screen: the harness's sign that
// the client is ready for keys. A password field reports its real text all the same: the tests
// check which keys arrived.
//
// Qt's accessibility bridge comes up by itself when the session bus says accessibility is on.
#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <string>

#include "ClientFiles.h"

namespace {

void writeState(const std::string& file, const QLineEdit& edit) {
    const QString text = edit.text();
    const auto caret = text.left(edit.cursorPosition()).toUcs4().size();
    writeAtomically(file + ".caret", std::to_string(caret) + "\n");
    const QByteArray utf8 = text.toUtf8();
    writeAtomically(file, std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
}

int usage() {
    fprintf(stderr,
            "usage: tavix-x11-test-qt [--password] [--text INITIAL] [--class CLASS] "
            "[--clipboard TEXT] FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool password = false;
    QString initial;
    QString className = "TavixTestQt";
    QString clipboard;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--password") {
            password = true;
        } else if (arg == "--text" && i + 1 < argc) {
            initial = QString::fromUtf8(argv[++i]);
        } else if (arg == "--clipboard" && i + 1 < argc) {
            clipboard = QString::fromUtf8(argv[++i]);
        } else if (arg == "--class" && i + 1 < argc) {
            className = QString::fromUtf8(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();

    // Qt sees none of our options: some of its own (-name, -title) would be taken from them.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // The xcb plugin takes WM_CLASS's class from the application name (the instance from argv[0]).
    QApplication::setApplicationName(className);

    // A field inside a window, as in an application's dialog (the tree AT-SPI shows follows it).
    QWidget window;
    window.setWindowTitle("Tavix Qt test client");
    window.setMinimumWidth(480);
    QLineEdit edit;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&edit);
    if (password) edit.setEchoMode(QLineEdit::Password);
    edit.setText(initial);
    edit.setCursorPosition(static_cast<int>(initial.size()));
    edit.setFocus();
    window.show();
    // What the user copied before: the tests check it is still there afterwards.
    if (!clipboard.isEmpty()) QApplication::clipboard()->setText(clipboard, QClipboard::Clipboard);

    // The caret has moved already when textChanged comes, so each signal writes a consistent pair.
    // Nothing before FILE.window: the harness takes FILE as the sign that the window is known.
    bool announced = false;
    const auto changed = [&] {
        if (announced) writeState(file, edit);
    };
    QObject::connect(&edit, &QLineEdit::textChanged, changed);
    QObject::connect(&edit, &QLineEdit::cursorPositionChanged, changed);

    // Ready once the server shows the window: before that it cannot take the focus.
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        const QWindow* handle = window.windowHandle();
        if (!handle || !handle->isExposed()) return;
        ready.stop();
        announced = true;
        writeAtomically(file + ".window", std::to_string(window.winId()) + "\n");
        writeState(file, edit);
    });
    ready.start(10);
    return app.exec();
}
