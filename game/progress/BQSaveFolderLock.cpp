#include "game/progress/BQSaveFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex s_mutex;
// The open lock file whose lock this process holds (-1: none), and which file it is.
int s_fd = -1;
dev_t s_device = 0;
ino_t s_inode = 0;

std::string lockPath(const std::string& folder)
{
    if (!folder.empty() && folder.back() == '/') return folder + BQSaveFolderLock::kFileName;
    return folder + "/" + BQSaveFolderLock::kFileName;
}

// Whether the open file is the one whose lock is held: the same file whatever path named the folder.
bool isHeldFile(int fd)
{
    struct stat info;
    return s_fd >= 0 && ::fstat(fd, &info) == 0 && info.st_dev == s_device && info.st_ino == s_inode;
}

void releaseLocked()
{
    if (s_fd < 0) return;
    ::close(s_fd);
    s_fd = -1;
}

// The holder's process id as its lock file says it, for the refusal.
std::string holderOf(int fd)
{
    char text[32] = {};
    const ssize_t count = ::pread(fd, text, sizeof(text) - 1, 0);
    if (count <= 0) return "in use by another process";
    std::string pid(text, static_cast<std::size_t>(count));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return "in use by process " + pid;
}

} // namespace

BQSaveFolderLock::Result BQSaveFolderLock::take(const std::string& folder, std::string* reason)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    const std::string path = lockPath(folder);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (reason != nullptr) *reason = "its lock file " + path + " cannot be opened (" + std::strerror(errno) + ")";
        return Result::NoLockFile;
    }
    if (isHeldFile(fd)) {
        ::close(fd);
        return Result::Taken;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (reason != nullptr) {
            *reason = error == EWOULDBLOCK ? holderOf(fd)
                                           : "its lock file " + path + " cannot be locked (" + std::strerror(error) + ")";
        }
        ::close(fd);
        return error == EWOULDBLOCK ? Result::InUse : Result::NoLockFile;
    }
    releaseLocked();
    struct stat info;
    if (::fstat(fd, &info) == 0) {
        s_device = info.st_dev;
        s_inode = info.st_ino;
    }
    s_fd = fd;
    // Only said for the one refused: a lock file that keeps no id still locks.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    return Result::Taken;
}

void BQSaveFolderLock::release()
{
    std::lock_guard<std::mutex> guard(s_mutex);
    releaseLocked();
}

bool BQSaveFolderLock::holds(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    const int fd = ::open(lockPath(folder).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = isHeldFile(fd);
    ::close(fd);
    return held;
}
