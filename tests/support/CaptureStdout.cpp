#include "tests/support/CaptureStdout.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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
    lseek(_fileFd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(_fileFd, buf, sizeof(buf))) > 0) _text.append(buf, static_cast<size_t>(n));
    close(_fileFd);
    return _text;
}

} // namespace bqtest
