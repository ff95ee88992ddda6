// Redirects the process's standard output (file descriptor 1), or another descriptor such as the standard
// error, into a buffer while alive. If the running test has failed when the capture stops, the captured text is
// also written to the descriptor, so that the failure's own messages are seen.
#pragma once

#include <string>

namespace bqtest {

class CaptureStdout {
public:
    explicit CaptureStdout(int fd = 1);
    ~CaptureStdout();
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;

    // Everything written so far; stops the capture on first call.
    std::string finish();

private:
    int _fd = 1;
    int _savedFd = -1;
    int _fileFd = -1;
    std::string _text;
    bool _done = false;
};

} // namespace bqtest
