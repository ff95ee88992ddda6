/*
 * Acts as the window manager of an X display for as long as the object lives. start() claims the
 * root window's redirected requests, then hands the connection to a thread, where loop() passes
 * each event to handle(). The times of the first map cross back to the caller's thread through
 * atomics.
 */
#include "tests/shell/MiniWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <atomic>
#include <thread>

namespace bqtest {

struct MiniWindowManager::Connection {
    ~Connection()
    {
        // The thread must be joined before the display closes, since loop() uses it until it sees
        // the flag drop.
        running = false;
        if (thread.joinable()) thread.join();
        if (display != nullptr) XCloseDisplay(display);
    }

    void loop()
    {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        while (running) {
            // Xlib may already hold events it has read from the socket, which poll() would not
            // report, so its queue is emptied before waiting.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            // The 10 ms limit lets the loop notice a stop even when no event comes.
            poll(&connection, 1, 10);
        }
    }

    void handle(XEvent& event)
    {
        if (event.type == MapRequest) {
            // A restored window arrives here too, so its hidden mark is dropped before it is
            // mapped.
            XDeleteProperty(display, event.xmaprequest.window, netState);
            XMapWindow(display, event.xmaprequest.window);
            if (firstMapped.load() == 0) {
                // Stored before firstMapped, so a reader that sees a nonzero time there also finds
                // the processor time set.
                firstMappedCpu = processSeconds();
                firstMapped = std::chrono::steady_clock::now().time_since_epoch().count();
            }
        } else if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent& request = event.xconfigurerequest;
            XWindowChanges changes{};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            changes.sibling = request.above;
            changes.stack_mode = request.detail;
            // The request's own mask goes along, so fields the client did not set are ignored.
            XConfigureWindow(display, request.window, static_cast<unsigned int>(request.value_mask), &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == changeState &&
                   event.xclient.data.l[0] == IconicState) {
            XChangeProperty(display, event.xclient.window, netState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&hidden), 1);
            XUnmapWindow(display, event.xclient.window);
        }
        XFlush(display);
    }

    Display* display = nullptr;
    std::atomic<bool> running{false};
    std::atomic<std::chrono::steady_clock::rep> firstMapped{0};
    std::atomic<double> firstMappedCpu{0.0};
    std::thread thread;
    Atom changeState = 0;
    Atom netState = 0;
    Atom hidden = 0;
};

MiniWindowManager::MiniWindowManager() : _x(std::make_unique<Connection>()) {}

// Defined here because unique_ptr needs the complete Connection to delete it.
MiniWindowManager::~MiniWindowManager() = default;

std::chrono::steady_clock::time_point MiniWindowManager::firstMapped() const
{
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(_x->firstMapped.load()));
}

double MiniWindowManager::firstMappedProcessSeconds() const
{
    return _x->firstMappedCpu.load();
}

double MiniWindowManager::processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool MiniWindowManager::start()
{
    Connection& x = *_x;
    x.display = XOpenDisplay(nullptr);
    if (x.display == nullptr) return false;
    XSelectInput(x.display, DefaultRootWindow(x.display), SubstructureRedirectMask | SubstructureNotifyMask);
    // Waits until the server has handled the selection, so windows mapped after start() returns
    // are redirected.
    XSync(x.display, False);
    x.changeState = XInternAtom(x.display, "WM_CHANGE_STATE", False);
    x.netState = XInternAtom(x.display, "_NET_WM_STATE", False);
    x.hidden = XInternAtom(x.display, "_NET_WM_STATE_HIDDEN", False);
    // Set before the thread starts, or loop() could end at once.
    x.running = true;
    x.thread = std::thread([&x] { x.loop(); });
    return true;
}

} // namespace bqtest
