// The least of a window manager, for tests under a bare X server: it maps and configures windows as
// their clients ask, and iconifies a window that asks to be minimised (unmapped, marked hidden), which is
// what lets SDL report minimising and restoring. It answers on its own connection and thread, since SDL
// waits for the map that restores a window.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace bqtest {

class MiniWindowManager {
public:
    MiniWindowManager() = default;
    MiniWindowManager(const MiniWindowManager&) = delete;
    MiniWindowManager& operator=(const MiniWindowManager&) = delete;

    ~MiniWindowManager()
    {
        _running = false;
        if (_thread.joinable()) _thread.join();
        if (_display != nullptr) XCloseDisplay(_display);
    }

    // When the first window asked to be shown was mapped; the clock's epoch until then.
    std::chrono::steady_clock::time_point firstMapped() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(_firstMapped.load()));
    }

    // The processor time of this whole process, in seconds, when the first window was mapped (0 until then).
    double firstMappedProcessSeconds() const { return _firstMappedCpu.load(); }

    static double processSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    // False when there is no display to manage.
    bool start()
    {
        _display = XOpenDisplay(nullptr);
        if (_display == nullptr) return false;
        XSelectInput(_display, DefaultRootWindow(_display), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(_display, False);
        _changeState = XInternAtom(_display, "WM_CHANGE_STATE", False);
        _netState = XInternAtom(_display, "_NET_WM_STATE", False);
        _hidden = XInternAtom(_display, "_NET_WM_STATE_HIDDEN", False);
        _running = true;
        _thread = std::thread([this] { loop(); });
        return true;
    }

private:
    void loop()
    {
        pollfd connection{ConnectionNumber(_display), POLLIN, 0};
        while (_running) {
            while (XPending(_display) > 0) {
                XEvent event;
                XNextEvent(_display, &event);
                handle(event);
            }
            poll(&connection, 1, 10);
        }
    }

    void handle(XEvent& event)
    {
        if (event.type == MapRequest) {
            XDeleteProperty(_display, event.xmaprequest.window, _netState);
            XMapWindow(_display, event.xmaprequest.window);
            if (_firstMapped.load() == 0) {
                _firstMappedCpu = processSeconds();
                _firstMapped = std::chrono::steady_clock::now().time_since_epoch().count();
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
            XConfigureWindow(_display, request.window, static_cast<unsigned int>(request.value_mask), &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == _changeState &&
                   event.xclient.data.l[0] == IconicState) {
            XChangeProperty(_display, event.xclient.window, _netState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&_hidden), 1);
            XUnmapWindow(_display, event.xclient.window);
        }
        XFlush(_display);
    }

    Display* _display = nullptr;
    std::atomic<bool> _running{false};
    std::atomic<std::chrono::steady_clock::rep> _firstMapped{0};
    std::atomic<double> _firstMappedCpu{0.0};
    std::thread _thread;
    Atom _changeState = 0;
    Atom _netState = 0;
    Atom _hidden = 0;
};

} // namespace bqtest
