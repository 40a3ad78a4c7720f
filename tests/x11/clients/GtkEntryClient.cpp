// A GTK 3 text field for the X11 tests: one window with one focused GtkEntry.
//
//   tavix-x11-test-gtk [--password] [--text INITIAL] [--class CLASS] FILE
//
// FILE holds the whole text (UTF-8) and FILE.caret the caret position in characters, both
// rewritten through a temporary file and a rename. FILE.caret is written first, so whoever reads
// a new text finds the caret that goes with it. FILE.window (the top-level window id) and then
// FILE appear once the window is mapped: the harness's sign that the client is ready for keys. A
// password field reports its real text all the same: the tests check which keys arrived.
//
// GTK loads its accessibility bridge by itself when the session bus offers org.a11y.Bus.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ClientFiles.h"

namespace {

struct State {
    std::string file;
    GtkWidget* entry = nullptr;
    bool announced = false;
    guint pendingWrite = 0;  // the idle source that writes the files, while one is due
};

void writeState(State& state) {
    const int caret = gtk_editable_get_position(GTK_EDITABLE(state.entry));  // in characters
    writeAtomically(state.file + ".caret", std::to_string(caret) + "\n");
    writeAtomically(state.file, gtk_entry_get_text(GTK_ENTRY(state.entry)));
}

gboolean writePending(gpointer data) {
    auto& state = *static_cast<State*>(data);
    state.pendingWrite = 0;
    writeState(state);
    return G_SOURCE_REMOVE;
}

// GtkEntry says "changed" before it moves the caret past an insertion: the files are written
// once the change is complete, from the main loop.
void scheduleWrite(State& state) {
    if (state.announced && !state.pendingWrite)
        state.pendingWrite = g_idle_add(writePending, &state);
}

void onChanged(GtkEditable*, gpointer data) {
    scheduleWrite(*static_cast<State*>(data));
}

void onCaretMoved(GObject*, GParamSpec*, gpointer data) {
    scheduleWrite(*static_cast<State*>(data));
}

gboolean onMapped(GtkWidget* window, GdkEvent*, gpointer data) {
    auto& state = *static_cast<State*>(data);
    if (!state.announced) {
        state.announced = true;
        const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(window));
        writeAtomically(state.file + ".window", std::to_string(xid) + "\n");
        writeState(state);
    }
    return FALSE;
}

int usage() {
    fprintf(stderr,
            "usage: tavix-x11-test-gtk [--password] [--text INITIAL] [--class CLASS] FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool password = false;
    std::string initial;
    std::string className = "TavixTestGtk";
    State state;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--password") {
            password = true;
        } else if (arg == "--text" && i + 1 < argc) {
            initial = argv[++i];
        } else if (arg == "--class" && i + 1 < argc) {
            className = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && state.file.empty()) {
            state.file = arg;
        } else {
            return usage();
        }
    }
    if (state.file.empty()) return usage();

    // GTK sees none of our options: it has a --class of its own.
    int gtkArgc = 1;
    char** gtkArgv = argv;
    gtk_init(&gtkArgc, &gtkArgv);
    // WM_CLASS: the instance is the program name, the class is ours.
    g_set_prgname("tavix-x11-test-gtk");
    gdk_set_program_class(className.c_str());

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tavix GTK test client");
    gtk_window_set_default_size(GTK_WINDOW(window), 480, -1);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    state.entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), state.entry);
    if (password) gtk_entry_set_visibility(GTK_ENTRY(state.entry), FALSE);
    gtk_entry_set_text(GTK_ENTRY(state.entry), initial.c_str());
    // Plain grab_focus would select the whole text, and the first key would replace it.
    gtk_entry_grab_focus_without_selecting(GTK_ENTRY(state.entry));
    gtk_editable_set_position(GTK_EDITABLE(state.entry), -1);

    g_signal_connect(state.entry, "changed", G_CALLBACK(onChanged), &state);
    g_signal_connect(state.entry, "notify::cursor-position", G_CALLBACK(onCaretMoved), &state);
    g_signal_connect(window, "map-event", G_CALLBACK(onMapped), &state);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
