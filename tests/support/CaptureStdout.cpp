/*
 * Points a descriptor at an unnamed temporary file while the capture lasts, then reads that file
 * back as the text. finish puts the saved descriptor back before it reads, so what it writes for a
 * failed test reaches the original target; later calls, the destructor's included, do no more
 * work.
 */
#include "tests/support/CaptureStdout.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

namespace bqtest {

CaptureStdout::CaptureStdout(int fd) : _fd(fd) {
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* tmp = std::tmpfile();
    if (!tmp) std::abort();
    _fileFd = dup(fileno(tmp));
    std::fclose(tmp);
    _savedFd = dup(_fd);
    dup2(_fileFd, _fd);
}

CaptureStdout::~CaptureStdout() { finish(); }

std::string CaptureStdout::finish() {
    if (_done) return _text;
    _done = true;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(_savedFd, _fd);
    close(_savedFd);
    // The captured writes went through a duplicate sharing this file offset, which now stands at
    // the end.
    lseek(_fileFd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(_fileFd, buf, sizeof(buf))) > 0) _text.append(buf, static_cast<size_t>(n));
    close(_fileFd);
    // A failure's message printed while captured would be lost with the text: a failed test shows it all.
    if (::testing::Test::HasFailure()) {
        for (size_t at = 0; at < _text.size();) {
            const ssize_t written = write(_fd, _text.data() + at, _text.size() - at);
            if (written <= 0) break;
            at += static_cast<size_t>(written);
        }
    }
    return _text;
}

} // namespace bqtest
