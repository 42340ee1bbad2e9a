// The demo in a real window (under Xvfb), closed at a random moment the way a
// window manager asks: WM_DELETE_WINDOW sent until it arrives (with no window
// manager one request is sometimes lost). The program must end with code 0
// soon after the request that arrived, with no sanitizer report.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The top-level window of process `pid` once it takes WM_DELETE_WINDOW; 0 before.
Window closable_window(Display* d, pid_t pid) {
    const Atom wm_pid = XInternAtom(d, "_NET_WM_PID", True);
    const Atom wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    if (wm_pid == None) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                               &data) == Success &&
            data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            Atom* protocols = nullptr;
            int n = 0;
            if (XGetWMProtocols(d, children[i], &protocols, &n)) {
                for (int k = 0; k < n; ++k)
                    if (protocols[k] == wm_delete) found = children[i];
                XFree(protocols);
            }
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

void request_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// scripts/window-close runs the Release program many times: SELVA_LUMEN_WINDOW_EXECUTABLE
// names it and SELVA_LUMEN_WINDOW_CLOSES says how many random moments.
std::string executable() {
    const char* e = std::getenv("SELVA_LUMEN_WINDOW_EXECUTABLE");
    return e && *e ? e : SELVA_LUMEN_EXECUTABLE;
}

int random_closes() {
    const char* n = std::getenv("SELVA_LUMEN_WINDOW_CLOSES");
    return n && *n ? std::atoi(n) : 1;
}

struct Closed {
    bool exited = false;
    int code = -1;
    std::chrono::milliseconds window_gone{-1};  // from the last request sent to the window's end
    std::chrono::milliseconds exit{-1};         // from the last request sent to the exit
    int requests = 0;                           // close requests sent
    bool display_opened = false;
    std::string output;
};

Closed close_after(std::chrono::milliseconds delay, const std::string& name) {
    const std::string out = temp_dir(name) + "/output.txt";
    const std::string cmd = std::string("SDL_AUDIODRIVER=dummy exec ") + executable() + " --data " + SELVA_LUMEN_BUILD_DIR +
                            " > " + out + " 2>&1";
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    pid_t pid = 0;
    Closed r;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return r;
    // Windows come and go while they are looked at: such errors are expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = nullptr;
    std::this_thread::sleep_for(delay);
    const auto give_up = Clock::now() + 60s;
    Clock::time_point last_request{}, gone{};
    bool seen = false;
    int status = 0;
    while (Clock::now() < give_up) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            r.exited = true;
            break;
        }
        // A busy X server may refuse a connection for a moment: try again.
        if (!d) d = XOpenDisplay(nullptr);
        r.display_opened = r.display_opened || d;
        if (d) {
            if (const Window w = closable_window(d, pid)) {
                request_close(d, w);
                ++r.requests;
                last_request = Clock::now();
                seen = true;
                gone = {};  // SDL may make the window again for its renderer
            } else if (seen && gone == Clock::time_point{}) {
                gone = Clock::now();
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    const auto since_request = [&](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - last_request);
    };
    r.exit = since_request(Clock::now());
    if (gone != Clock::time_point{}) r.window_gone = since_request(gone);
    if (!r.exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (d) XCloseDisplay(d);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = read_text(out);
    return r;
}

TEST(WindowClose, AtARandomMomentEndsWithCode0SoonAfterTheRequest) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    std::random_device seed;
    std::mt19937 random(seed());
    // Early (opening the window, the title's fade) and random later moments.
    std::vector<std::chrono::milliseconds> delays = {0ms, 400ms};
    for (int i = 0; i < random_closes(); ++i) delays.push_back(std::chrono::milliseconds(random() % 8000));
    for (const auto delay : delays) {
        const Closed r = close_after(delay, "close-" + std::to_string(delay.count()));
        ASSERT_TRUE(r.exited) << "still running 60 s after " << delay.count() << " ms, " << r.requests
                              << " close requests sent" << (r.display_opened ? "" : ", the display never opened")
                              << "; its output:\n"
                              << r.output;
        EXPECT_EQ(r.code, 0) << "closed after " << delay.count() << " ms: ";
        // Requests go every 5 ms, so the one that arrived is among the last
        // few; the window goes at once. The exit follows once the program has
        // unwound and closed its sound device (in a sanitizer build, after the
        // leak check): printed, for scripts/window-close to report.
        EXPECT_GE(r.window_gone.count(), 0) << "closed after " << delay.count() << " ms";
        EXPECT_LE(r.window_gone, 100ms) << "closed after " << delay.count() << " ms";
        std::cout << "closed after " << delay.count() << " ms: window gone " << r.window_gone.count()
                  << " ms, exit " << r.exit.count() << " ms after the last request\n";
        EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos);
    }
}

// The window as a desktop sees it: titled with the show's name, classed with
// the desktop entry's name (so that docks match the two), and with the icon.
TEST(Window, IsNamedClassedAndHasTheIcon) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const std::string out = temp_dir("window-identity") + "/output.txt";
    const std::string cmd = std::string("SDL_AUDIODRIVER=dummy exec ") + executable() + " --segment title --data " +
                            SELVA_LUMEN_BUILD_DIR + " > " + out + " 2>&1";
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = nullptr;
    Window w = 0;
    std::string res_name, res_class, title;
    unsigned long icon_size[2] = {};
    // The window is made, named and given its icon in steps (and may be made
    // again for the renderer): look until all three are there.
    for (const auto give_up = Clock::now() + 60s; icon_size[0] == 0 && Clock::now() < give_up;
         std::this_thread::sleep_for(10ms)) {
        if (!d) d = XOpenDisplay(nullptr);
        if (!d || !(w = closable_window(d, pid))) continue;
        XClassHint hint{};
        char* name = nullptr;
        if (!XGetClassHint(d, w, &hint)) continue;
        res_name = hint.res_name;
        res_class = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (!XFetchName(d, w, &name)) continue;
        title = name;
        XFree(name);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* icon = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type, &format,
                               &items, &left, &icon) == Success &&
            icon && items == 2)
            std::copy_n(reinterpret_cast<unsigned long*>(icon), 2, icon_size);  // width, height
        if (icon) XFree(icon);
    }
    EXPECT_EQ(res_name, "selva-lumen");
    EXPECT_EQ(res_class, "selva-lumen");
    EXPECT_EQ(title, "Selva Lumen");
    EXPECT_EQ(icon_size[0], 48u);
    EXPECT_EQ(icon_size[1], 48u);
    if (d && w) request_close(d, w);
    if (d) XCloseDisplay(d);
    if (!w) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(out);
}

}  // namespace
