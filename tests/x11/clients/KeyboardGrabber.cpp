// Stands in for a password prompt (pinentry, a polkit agent, a screen locker): holds the grab of
// the core keyboard until it gets SIGTERM or its standard input (when a pipe) reaches its end.
//
//   tavix-x11-test-grabber
//       Prints "grabbed" once it holds the grab; exits 1 when it cannot get it within 2 seconds.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopping = 0;

void onSignal(int) {
    stopping = 1;
}

double now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

bool stdinIsPipe() {
    struct stat info {};
    return fstat(STDIN_FILENO, &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

int main() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "tavix-x11-test-grabber: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    // Another client (a test client starting up, a probe) may hold it for a moment.
    const double deadline = now() + 2.0;
    int status = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    while (status != GrabSuccess && now() < deadline && !stopping) {
        usleep(20 * 1000);
        status = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    }
    if (status != GrabSuccess) {
        fprintf(stderr, "tavix-x11-test-grabber: cannot grab the keyboard (status %d)\n", status);
        XCloseDisplay(display);
        return 1;
    }
    printf("grabbed\n");
    fflush(stdout);

    const bool watchStdin = stdinIsPipe();
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (!stopping) {
        // The keys that come to the grab are read and dropped, so the server never has to queue
        // them for this client.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (poll(fds, watchStdin ? 2 : 1, 100) < 0) continue;  // a signal: checked above
        if (watchStdin && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0) break;
        }
    }
    XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
    printf("released\n");
    fflush(stdout);
    return 0;
}
