// The least of a window manager, for tests under a bare X server: it maps and configures windows as
// their clients ask, and iconifies a window that asks to be minimised (unmapped, marked hidden), which is
// what lets SDL report minimising and restoring. It answers on its own connection and thread, since SDL
// waits for the map that restores a window.
#pragma once

#include <chrono>
#include <memory>

namespace bqtest {

class MiniWindowManager {
public:
    MiniWindowManager();
    MiniWindowManager(const MiniWindowManager&) = delete;
    MiniWindowManager& operator=(const MiniWindowManager&) = delete;
    ~MiniWindowManager();

    // When the first window asked to be shown was mapped; the clock's epoch until then.
    std::chrono::steady_clock::time_point firstMapped() const;

    // The processor time of this whole process, in seconds, when the first window was mapped (0 until then).
    double firstMappedProcessSeconds() const;

    static double processSeconds();

    // False when there is no display to manage.
    bool start();

private:
    // The X connection lives in MiniWindowManager.cpp: Xlib's macros (None, Status, Bool, ...) would rename
    // the code of every test that includes this header.
    struct Connection;
    std::unique_ptr<Connection> _x;
};

} // namespace bqtest
