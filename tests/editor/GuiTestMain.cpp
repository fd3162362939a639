// Main of the GUI tests. Unless the run only lists the tests, it starts a private Xvfb server
// (the display number chosen by the server itself, so parallel runs never collide), points
// DISPLAY at it before JUCE opens its X connection, and stops it after the run.

#include "support/Deadline.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The screen every GUI test sees: fixed, so fit-zoom expectations are stable.
constexpr const char* screenGeometry = "1920x1080x24";

// A program the run starts beside the tests, ended and waited for when they finish.
struct ChildProgram
{
    pid_t pid = -1;

    void stop()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
};

struct XvfbServer : ChildProgram
{

    bool start()
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;

        pid = fork();
        if (pid == 0)
        {
            close (fds[0]);
            prctl (PR_SET_PDEATHSIG, SIGTERM); // never outlive a crashed test run
            const auto fdText = std::to_string (fds[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screenGeometry, "-nolisten", "tcp",
                    "-noreset", (char*) nullptr);
            _exit (127);
        }
        close (fds[1]);
        if (pid < 0)
        {
            close (fds[0]);
            return false;
        }

        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (fds[0]);
        if (number.empty())
        {
            stop();
            return false;
        }
        setenv ("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
};

// JUCE looks up window-manager atoms only if they exist, and a bare server without a window
// manager has none of them: a window that needs one (an alert box) then makes a request with
// atom 0, and Xlib ends the process. Creating the atoms first makes the server look like a
// desktop's.
void createWindowManagerAtoms()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);
    const auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    const auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    if (open != nullptr && intern != nullptr && close != nullptr)
    {
        if (auto* display = open (nullptr))
        {
            for (const auto* name :
                 { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
                   "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
                   "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
                   "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
                   "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
                intern (display, name, 0);
            close (display); // the server runs with -noreset, so the atoms stay
        }
    }
    dlclose (x11);
}

// openbox on the same display, started before JUCE opens its X connection: JUCE looks up the
// window manager's atoms once, when it connects, and a desktop window with a title bar fails on
// the missing ones when no window manager ran by then. Tests that need it look for
// TULVEX_TEST_WINDOW_MANAGER.
struct WindowManager : ChildProgram
{

    bool start()
    {
        char readyPath[] = "/tmp/openbox-readyXXXXXX";
        const auto fd = mkstemp (readyPath);
        if (fd < 0)
            return false;
        close (fd);
        unlink (readyPath);
        pid = fork();
        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const auto startup = std::string ("touch ") + readyPath;
            execlp ("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), (char*) nullptr);
            _exit (127);
        }
        if (pid < 0)
            return false;
        for (const tulvex::test::Deadline deadline; ! deadline.passed();)
        {
            if (access (readyPath, F_OK) == 0)
            {
                unlink (readyPath);
                setenv ("TULVEX_TEST_WINDOW_MANAGER", "openbox", 1);
                return true;
            }
            if (waitpid (pid, nullptr, WNOHANG) == pid)
                break;
            usleep (50000);
        }
        stop();
        return false;
    }
};

bool onlyListing (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (onlyListing (argc, argv))
        return RUN_ALL_TESTS();

    XvfbServer server;
    if (! server.start())
    {
        std::fprintf (stderr, "GUI tests: could not start Xvfb (install the xvfb package)\n");
        return 1;
    }

    createWindowManagerAtoms();
    WindowManager windowManager;
    if (! windowManager.start())
        std::fprintf (stderr, "GUI tests: openbox did not start; the desktop window tests will fail\n");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    windowManager.stop();
    server.stop();
    return result;
}
