#include "game/progress/BQSaveFile.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/PropertyList.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameSave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using engine::Value;
using engine::ValueMap;

namespace {

// Counted on the writer thread too.
std::atomic<int> s_failedWrites{0};

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string reason(const char* step)
{
    return std::string(step) + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& bytes)
{
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The whole text on disk under path before anything is renamed, so a crash leaves no torn file behind.
bool writeSynced(const std::string& path, const std::string& bytes, std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = reason("open");
        return false;
    }
    bool ok = writeAll(fd, bytes);
    if (!ok) *error = reason("write");
    if (ok && engine::PropertyList::syncsWritesTo(path) && ::fsync(fd) != 0) {
        *error = reason("fsync");
        ok = false;
    }
    // A full disk may first show at close.
    if (::close(fd) != 0 && ok) {
        *error = reason("close");
        ok = false;
    }
    return ok;
}

bool readWhole(const std::string& path, std::string* bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes->append(buffer, count);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Makes the renames themselves survive a power cut.
bool syncFolder(const std::string& folder)
{
    if (!engine::PropertyList::syncsWritesTo(folder)) return true;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Renames without ever replacing an existing file; false with errno EEXIST when to is taken.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: only this process writes the folder, so a test first is enough.
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool BQSaveFile::isLoadable(const ValueMap& save)
{
    return BQUtils::getValue(save, "campaign").getType() == Value::Type::MAP;
}

bool BQSaveFile::parse(const std::string& path, ValueMap* save)
{
    // A file no campaign could have written would keep the start busy for minutes: not read at all.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && info.st_size > kMaxBytes) {
        engine::log("ERROR: BQGameSave: %s holds %lld bytes, more than the %lld a save may hold", path.c_str(),
                    static_cast<long long>(info.st_size), static_cast<long long>(kMaxBytes));
        return false;
    }
    // Read directly: the writer thread calls this too, and the file utilities' path cache is the main thread's.
    std::string bytes;
    if (!readWhole(path, &bytes)) return false;
    ValueMap map = engine::PropertyList::readValueMap(bytes.data(), bytes.size());
    if (!isLoadable(map)) return false;
    *save = std::move(map);
    return true;
}

bool BQSaveFile::keepAside(const std::string& folder, const std::string& name, std::vector<Report>* reports)
{
    for (int n = 1; n < 10000; ++n) {
        const std::string kept = "save_data.corrupt-" + std::to_string(n) + ".plist";
        // Not synced: should the move be lost, the next start finds the same file and moves it again.
        if (renameNoReplace(folder + name, folder + kept)) {
            reports->push_back({"ERROR: BQGameSave: " + name + " is unreadable; kept as " + kept, kUnreadableErrorCode});
            return true;
        }
        if (errno != EEXIST) break;
    }
    reports->push_back({"ERROR: BQGameSave: " + name + " is unreadable and could not be kept aside (" +
                            std::strerror(errno) + ")",
                        kUnreadableErrorCode});
    return false;
}

bool BQSaveFile::keepNewerAside(const std::string& folder, const std::string& name, const ValueMap& save)
{
    const Value& version = BQUtils::getValue(save, "save_version");
    if (version.getType() == Value::Type::NONE || version.asDouble() <= BQGameSave::kSaveVersion) return true;
    struct stat original;
    if (::stat((folder + name).c_str(), &original) != 0) return false;
    for (int n = 1; n < 10000; ++n) {
        const std::string kept = "save_data.newer-" + std::to_string(n) + ".plist";
        // A second name for the same file: the rewrite makes a new main file, so this one stays as it was.
        if (::link((folder + name).c_str(), (folder + kept).c_str()) == 0) {
            engine::log("BQGameSave: %s has save_version %g, newer than this game's %d; kept as %s before it is "
                        "rewritten", name.c_str(), version.asDouble(), BQGameSave::kSaveVersion, kept.c_str());
            return true;
        }
        if (errno != EEXIST) break;
        // Kept by an earlier start that did not get to rewrite it.
        struct stat other;
        if (::stat((folder + kept).c_str(), &other) == 0 && other.st_ino == original.st_ino &&
            other.st_dev == original.st_dev) {
            return true;
        }
    }
    engine::log("ERROR: BQGameSave: %s has save_version %g, newer than this game's %d, and could not be kept aside "
                "(%s)", name.c_str(), version.asDouble(), BQGameSave::kSaveVersion, std::strerror(errno));
    return false;
}

std::string BQSaveFile::temporaryFor(const std::string& target)
{
    return target + ".tmp-" + std::to_string(::getpid());
}

bool BQSaveFile::read(const std::string& folder, ValueMap* save, bool owner)
{
    // A read sees every write handed over before it.
    waitIdle();
    _trustedMainFolder.clear();
    bool found = false;
    // The backup is checked even behind a good main file: the next write replaces it, and an unreadable
    // file is never overwritten.
    const std::string names[] = {kMainName, kBackupName};
    for (const std::string& name : names) {
        if (!exists(folder + name)) continue;
        ValueMap copy;
        if (!parse(folder + name, &copy)) {
            if (!owner) {
                engine::log("ERROR: BQGameSave: %s is unreadable; left for the game that holds the folder",
                            name.c_str());
                continue;
            }
            std::vector<Report> reports;
            (void)keepAside(folder, name, &reports);
            report(reports);
            continue;
        }
        if (found) continue;
        found = true;
        if (owner) (void)keepNewerAside(folder, name, copy);
        *save = std::move(copy);
        if (name == kMainName) _trustedMainFolder = folder;
    }
    return found;
}

bool BQSaveFile::retireMainFile(const std::string& folder, std::string* error, std::vector<Report>* reports)
{
    const std::string main = folder + kMainName;
    if (!exists(main)) return true;
    ValueMap ignored;
    if (_trustedMainFolder == folder || parse(main, &ignored)) {
        if (std::rename(main.c_str(), (folder + kBackupName).c_str()) == 0) return true;
        *error = reason("rename to the backup");
        return false;
    }
    if (keepAside(folder, kMainName, reports)) return true;
    *error = "the unreadable main file could not be kept aside";
    return false;
}

int BQSaveFile::failedWrites()
{
    return s_failedWrites.load();
}

BQSaveFile::Report BQSaveFile::writeFailure(const std::string& error)
{
    return {"ERROR: BQGameSave: the save file was not written (" + error + ")", kWriteErrorCode};
}

void BQSaveFile::report(const std::vector<Report>& reports)
{
    for (const Report& line : reports) {
        engine::log("%s", line.text.c_str());
        if (line.code != 0) BQUtils::recordError(line.text, line.code);
    }
}

BQSaveFile::Queue& BQSaveFile::queue()
{
    if (_queue->process != 0 && _queue->process != ::getpid()) {
        (void)_queue.release();
        _queue = std::make_unique<Queue>();
    }
    return *_queue;
}

BQSaveFile::~BQSaveFile()
{
    Queue& q = queue();
    if (!q.writer.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(q.mutex);
        q.changed.wait(lock, [&q] { return q.waiting.empty() && !q.writing; });
        q.stopping = true;
    }
    q.changed.notify_all();
    q.writer.join();
}

bool BQSaveFile::write(const std::string& folder, ValueMap save, bool handBack, std::vector<Finisher> finishers)
{
    // Told at once, as the caller keeps the save requested when it cannot be written.
    if (!engine::PropertyList::isWritableOnceCompacted(save)) {
        ++s_failedWrites;
        report({writeFailure("a value a property list cannot hold")});
        return false;
    }
    handOver({folder, std::move(save), handBack, std::string(), std::move(finishers)});
    return true;
}

bool BQSaveFile::writeFile(const std::string& path, const ValueMap& map)
{
    if (!engine::PropertyList::isWritableOnceCompacted(map)) {
        ++s_failedWrites;
        engine::log("ERROR: BQUtils: could not write %s", path.c_str());
        return false;
    }
    handOver({std::string(), map, false, path, {}});
    return true;
}

bool BQSaveFile::textOf(Job& job, std::string* text)
{
    // A null value cannot be written to a property list: dropped instead of failing the whole file. The map
    // handed back keeps them.
    if (!job.handBack) {
        engine::PropertyList::compactValueMap(job.map);
        return engine::PropertyList::toXml(job.map, text);
    }
    ValueMap compact = job.map;
    engine::PropertyList::compactValueMap(compact);
    return engine::PropertyList::toXml(compact, text);
}

void BQSaveFile::handOver(Job job)
{
    Queue& q = queue();
    // A replaced write's map is freed outside the lock, so the writer never waits for it.
    Job replaced;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Only the newest of the writes still waiting for a file needs to reach the disk.
        const auto same = std::find_if(q.waiting.begin(), q.waiting.end(), [&job](const Job& waiting) {
            return waiting.folder == job.folder && waiting.file == job.file;
        });
        if (same != q.waiting.end()) {
            replaced = std::move(*same);
            q.waiting.erase(same);
        }
        q.waiting.push_back(std::move(job));
        if (!q.writer.joinable()) {
            q.writer = std::thread(&BQSaveFile::writerLoop, this, &q);
            q.process = ::getpid();
        }
    }
    q.changed.notify_all();
}

void BQSaveFile::writerLoop(Queue* queue)
{
    Queue& q = *queue;
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        q.changed.wait(lock, [&q] { return q.stopping || !q.waiting.empty(); });
        if (q.waiting.empty()) return;
        Job job = std::move(q.waiting.front());
        q.waiting.pop_front();
        q.writing = true;
        lock.unlock();
        Outcome outcome = writeNow(std::move(job));
        if (!outcome.written) ++s_failedWrites;
        lock.lock();
        q.finished.push_back(std::move(outcome));
        q.writing = false;
        q.changed.notify_all();
    }
}

void BQSaveFile::waitIdle()
{
    Queue& q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    q.changed.wait(lock, [&q] { return q.waiting.empty() && !q.writing; });
}

std::vector<BQSaveFile::Outcome> BQSaveFile::drain()
{
    waitIdle();
    return takeFinished();
}

std::vector<BQSaveFile::Outcome> BQSaveFile::takeFinished()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    std::vector<Outcome> finished;
    finished.swap(q.finished);
    return finished;
}

bool BQSaveFile::isIdle()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.waiting.empty() && !q.writing && q.finished.empty();
}

BQSaveFile::Outcome BQSaveFile::writeFileNow(const Job& job, const std::string& text)
{
    Outcome outcome;
    outcome.file = job.file;
    const std::string temporary = temporaryFor(job.file);
    std::string error;
    if (writeSynced(temporary, text, &error) && std::rename(temporary.c_str(), job.file.c_str()) == 0) {
        const auto slash = job.file.find_last_of('/');
        // Only the rename's durability hangs on it: not worth a report.
        (void)syncFolder(slash == std::string::npos ? "." : job.file.substr(0, slash + 1));
        outcome.written = true;
        return outcome;
    }
    ::unlink(temporary.c_str());
    outcome.reports.push_back({"ERROR: BQUtils: could not write " + job.file});
    return outcome;
}

BQSaveFile::Outcome BQSaveFile::writeNow(Job job)
{
    const bool finished = !job.finishers.empty();
    for (const Finisher& finish : job.finishers) finish(job.map);
    // The snapshots are let go before the syncs, so their owners change them again without a copy.
    job.finishers.clear();
    std::string text;
    // A failed allocation, or a value a finisher added that a property list cannot hold: the rest of the map
    // was checked when it was handed over.
    const bool serialised = (!finished || engine::PropertyList::isWritableOnceCompacted(job.map)) &&
                            textOf(job, &text);
    // Not held through the syncs.
    if (!job.handBack) ValueMap().swap(job.map);
    if (!job.file.empty()) {
        if (serialised) return writeFileNow(job, text);
        Outcome outcome;
        outcome.file = job.file;
        outcome.reports.push_back({"ERROR: BQUtils: could not write " + job.file});
        return outcome;
    }
    Outcome outcome;
    if (job.handBack) outcome.save = std::move(job.map);
    if (!serialised) {
        outcome.reports.push_back(writeFailure("a value a property list cannot hold"));
        return outcome;
    }
    const std::string& folder = job.folder;
    const std::string temporary = temporaryFor(folder + kMainName);
    std::string error;
    if (!writeSynced(temporary, text, &error)) {
        ::unlink(temporary.c_str());
        outcome.reports.push_back(writeFailure(error));
        return outcome;
    }
    if (!retireMainFile(folder, &error, &outcome.reports)) {
        ::unlink(temporary.c_str());
        outcome.reports.push_back(writeFailure(error));
        return outcome;
    }
    if (std::rename(temporary.c_str(), (folder + kMainName).c_str()) != 0) {
        error = reason("rename over the main file");
        ::unlink(temporary.c_str());
        // The backup now holds the last good save.
        _trustedMainFolder.clear();
        outcome.reports.push_back(writeFailure(error));
        return outcome;
    }
    _trustedMainFolder = folder;
    if (!syncFolder(folder)) outcome.reports.push_back({"ERROR: BQGameSave: the writable folder could not be synced"});
    outcome.written = true;
    return outcome;
}
