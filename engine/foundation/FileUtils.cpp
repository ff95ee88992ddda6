/*
 * Resolves relative file names against search folders, then reads, writes, lists and removes files
 * at the paths found. A lookup goes from fullPathForFilename through the path cache and the name
 * dictionary to findInSearchPaths, which tries pairs of search path and resolution folder until
 * one holds the file. Successful answers stay cached, so replacing the dictionary, the search
 * paths or the resolution order clears them first. existsInFolder can answer a miss from
 * remembered folder listings, which an inotify watch invalidates. The path cache and the listings
 * have a mutex each.
 */
#include "engine/foundation/FileUtils.h"

#include "engine/foundation/PropertyList.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/linux/FileUtilsLinux.h"

#include <unzip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

FileUtils* s_sharedFileUtils = nullptr;
// Shared by the whole process, so the setting outlives destroyInstance.
bool s_popupNotify = true;
std::atomic<std::uint64_t> s_missedProbes{0};

// The size of a zip entry comes from the archive itself; larger claims are refused rather than allocated.
constexpr ZPOS64_T kMaxZipEntrySize = 256u * 1024u * 1024u;
constexpr std::size_t kMaxListedPath = 4096;
constexpr std::size_t kMaxEntryName = 256;
constexpr int kMaxOpenDescriptors = 64;

// An empty path stays empty: as a resolution folder it means "no subfolder", and a "/" here would
// turn it into a separate path part.
std::string withTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool isDirectoryPath(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sizes the buffer from the open descriptor rather than the path, so the size belongs to the very
// file being read even if the path is replaced meanwhile.
FileUtils::Status readOpenFile(std::FILE* file, ResizableBuffer* buffer)
{
    struct stat info;
    // A folder opens but has no contents; its st_size would be read as garbage.
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) return FileUtils::Status::ReadFailed;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (!buffer->resize(size)) return FileUtils::Status::ReadFailed;
    // Returning here matters because an adapter may answer a null buffer for size 0, which the
    // next test would take for a failure.
    if (size == 0) return FileUtils::Status::OK;
    if (buffer->buffer() == nullptr) return FileUtils::Status::ReadFailed;
    const std::size_t got = std::fread(buffer->buffer(), 1, size, file);
    // On a short read the buffer is cut to the bytes that arrived. If 100 were expected and 60
    // came, it holds 60 and the status is ReadFailed, so a caller that ignores the status gets the
    // partial contents.
    if (got == size) return FileUtils::Status::OK;
    (void)buffer->resize(got);
    return FileUtils::Status::ReadFailed;
}

// Reads exactly the expected number of bytes from the entry already opened, or answers null. The
// caller must have capped the size: that keeps both the extra byte and the cast to unsigned within
// range. The block comes from malloc and belongs to the caller.
unsigned char* readCurrentZipEntry(unzFile zip, ZPOS64_T expected)
{
    // One spare byte so that an empty entry still answers a block.
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(expected) + 1));
    if (block == nullptr) return nullptr;
    ZPOS64_T total = 0;
    while (total < expected) {
        const int got = unzReadCurrentFile(zip, block + total, static_cast<unsigned>(expected - total));
        // Zero means the entry ended early and a negative value is an error; either leaves total
        // below expected, so the block is freed below.
        if (got <= 0) break;
        total += static_cast<ZPOS64_T>(got);
    }
    if (total == expected) return block;
    std::free(block);
    return nullptr;
}

unsigned char* readZipEntry(unzFile zip, const std::string& name, std::int64_t* size)
{
    // The last argument asks for a case-sensitive match on the entry name.
    if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) return nullptr;
    char entryName[260];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) != UNZ_OK) {
        return nullptr;
    }
    if (info.uncompressed_size > kMaxZipEntrySize) return nullptr;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return nullptr;
    unsigned char* block = readCurrentZipEntry(zip, info.uncompressed_size);
    // Closing checks the checksum once the whole entry was read: a header that lied shows here.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        std::free(block);
        return nullptr;
    }
    // The size is written only on success; getFileDataFromZip has already set it to 0 for the
    // other outcomes.
    if (block != nullptr && size != nullptr) *size = static_cast<std::int64_t>(info.uncompressed_size);
    return block;
}

// Loops because write may accept only part of the data: if 4 of 10 bytes are taken, the pointer
// moves on by 4 and 6 are left. A null block counts as nothing to write and succeeds.
bool writeAll(int fd, const Data& data)
{
    const unsigned char* bytes = data.getBytes();
    std::int64_t left = bytes == nullptr ? 0 : data.getSize();
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, static_cast<std::size_t>(left));
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        left -= written;
    }
    return true;
}

bool writeInPlace(const Data& data, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = writeAll(fd, data);
    // A close can be the first place a full disk shows.
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

// Keeps the final slash: "ui/a.png" gives "ui/", and a bare "a.png" gives an empty string, so the
// result can be put straight in front of a name.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name lies in the target's own folder because rename cannot cross file systems. The process
// id separates processes, and the atomic counter separates calls within one process.
std::string temporaryNameBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return folderOf(target) + ".write-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Writing through a link must change the file it points at, not replace the link.
std::string followLink(const std::string& path)
{
    struct stat info;
    // lstat looks at the link itself; stat would follow it and never report a link.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    // With a null second argument realpath allocates the result with malloc, hence the free below.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// The whole file is written beside the target and renamed over it, so a failure leaves the old file whole.
bool writeThroughTemporary(const Data& data, const std::string& target)
{
    const std::string temporary = temporaryNameBeside(target);
    // O_EXCL makes the open fail if the name is already taken, so an existing file is never
    // overwritten here.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat old;
    // A new file gets default permissions reduced by the umask, so the old file's mode bits are
    // copied over to survive the replacement.
    if (stat(target.c_str(), &old) == 0) (void)fchmod(fd, old.st_mode & 07777);
    // The contents are flushed before the rename, so that the target's name does not come to point
    // at data still waiting to be written.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when writing
    // has already failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// Gives a string's bytes back to it even if the write unwinds.
class LentBytes {
public:
    // The const_cast is needed only because Data takes a mutable pointer; the write path just
    // reads the bytes. The string must outlive this object and stay unchanged, since nothing is
    // copied.
    explicit LentBytes(const std::string& text)
    {
        _data.fastSet(reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                      static_cast<std::int64_t>(text.size()));
    }
    // A destructor body runs before the members are destroyed, so _data has let go of the string's
    // memory by the time its own destructor runs.
    ~LentBytes() { (void)_data.takeBuffer(nullptr); }
    LentBytes(const LentBytes&) = delete;
    LentBytes& operator=(const LentBytes&) = delete;
    const Data& data() const { return _data; }

private:
    Data _data;
};

// Callback for the nftw walk in removeDirectory. A nonzero return stops the walk and becomes its
// result, so the first entry that cannot be removed ends the whole removal with -1.
int removeEntryReporting(const char* path, const struct stat*, int, struct FTW*)
{
    const int result = std::remove(path);
    if (result != 0) std::perror(path);
    return result;
}

// Trailing separators go, the first character always stays, so "/" is kept.
std::string trimTrailingSeparators(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 1 && (path[end - 1] == '/' || path[end - 1] == '\\')) --end;
    return path.substr(0, end);
}

bool isDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// A link to a folder is listed as a folder but never entered, so a link cycle cannot make the walk endless.
bool isRealFolder(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void listFolder(const std::string& full, bool recursive, std::vector<std::string>* files);

// An entry that cannot be examined is skipped; the rest of the folder is still listed.
void listEntry(const std::string& folder, const char* name, bool recursive, std::vector<std::string>* files)
{
    // Only the recursive walk drops "." and "..", which would lead it back into the same or the
    // parent folder. A plain listing of "/a" therefore contains "/a/./" and "/a/../".
    if (recursive && isDotEntry(name)) return;
    if (std::strlen(name) >= kMaxEntryName) return;
    const std::string path = folder + "/" + name;
    if (path.size() >= kMaxListedPath) return;
    struct stat info;
    // stat follows links, so a link to a file is listed as a file and a dangling link is skipped.
    if (stat(path.c_str(), &info) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
        files->push_back(path);
        return;
    }
    // The trailing slash is what tells folders from files in the result. A folder is added before
    // its contents.
    files->push_back(path + "/");
    if (recursive && isRealFolder(path)) listFolder(path, true, files);
}

// Appends to the list without clearing it, in whatever order readdir yields. A folder that cannot
// be opened adds nothing.
void listFolder(const std::string& full, bool recursive, std::vector<std::string>* files)
{
    if (full.empty() || full.size() >= kMaxListedPath) return;
    DIR* dir = opendir(full.c_str());
    if (dir == nullptr) return;
    // Trimming lets listEntry join with a single "/", so "/a" and "/a/" give the same paths.
    const std::string folder = trimTrailingSeparators(full);
    while (const dirent* entry = readdir(dir)) listEntry(folder, entry->d_name, recursive, files);
    closedir(dir);
}

// Set while one resolution walks the search folders, so that the watch is read once a walk, not once a folder.
class SearchWalk {
public:
    // Only the outermost walk on a thread starts and ends the state; one created inside it changes
    // nothing, so the watch is not read again halfway through.
    SearchWalk() : _outer(!s_walking)
    {
        if (!_outer) return;
        s_walking = true;
        s_changesRead = false;
    }
    ~SearchWalk()
    {
        if (_outer) s_walking = false;
    }
    SearchWalk(const SearchWalk&) = delete;
    SearchWalk& operator=(const SearchWalk&) = delete;

    // False the first time in a walk, and every time outside one.
    static bool changesRead()
    {
        // For a name tried in three folders during one walk, the first call answers false and the
        // next two answer true, so the caller drains the watch once.
        const bool read = s_walking && s_changesRead;
        s_changesRead = true;
        return read;
    }

private:
    bool _outer;
    // Thread-local, so that a walk on one thread does not make another thread skip reading the
    // watch.
    static thread_local bool s_walking;
    static thread_local bool s_changesRead;
};

thread_local bool SearchWalk::s_walking = false;
thread_local bool SearchWalk::s_changesRead = false;

// Only events that can add a name, or that move or delete the folder itself, are wanted. Removed
// names need no event, because existsInFolder still calls stat on a listed name. IN_ONLYDIR makes
// the watch fail on anything but a folder.
constexpr std::uint32_t kFolderChanges = IN_CREATE | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

// Drains the watch; true when anything was made or moved in a watched folder since the last read. A full queue
// reports an overflow, which counts as a change too.
bool readFolderChanges(int watch)
{
    if (watch < 0) return false;
    bool changed = false;
    alignas(inotify_event) char events[4096];
    while (true) {
        const ssize_t got = ::read(watch, events, sizeof(events));
        // The events are not decoded, since the caller drops all its listings on any change;
        // reading on empties the queue.
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // waiting.
        return changed;
    }
}

// Watches the folder, or when it does not exist its nearest folder above that does, where it would be made.
// 0 when watched itself, 1 when an ancestor is watched, -1 when nothing could be.
int watchFolderOrAncestor(int watch, const std::string& folder)
{
    std::string path = trimTrailingSeparators(folder);
    int level = 0;
    while (!path.empty()) {
        // For "/a/b/c" where only "/a" exists, the first two tries fail with ENOENT and "/a" is
        // watched at level 2, which answers 1. Making "/a/b" later then raises an event.
        if (inotify_add_watch(watch, path.c_str(), kFolderChanges) >= 0) return level == 0 ? 0 : 1;
        if (errno != ENOENT || path == "/") return -1;
        const auto slash = path.find_last_of('/');
        // A slash at position 0 leaves the root as the parent. A relative name without a slash has
        // no parent to try, so the path becomes empty and the loop ends.
        path = slash == 0 ? std::string("/") : path.substr(0, slash == std::string::npos ? 0 : slash);
        ++level;
    }
    return -1;
}

// Fills names with the names in folder; false when it cannot be both watched and read. The watch is placed
// first, so a name made while the folder is read is reported as a change.
bool listWatchedFolder(int watch, const std::string& folder, std::vector<std::string>* names)
{
    if (watch < 0) return false;
    const int watched = watchFolderOrAncestor(watch, folder);
    if (watched < 0) return false;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        // Missing, with the folder where it would appear watched: nothing is in it until a change is seen.
        return watched == 1 && errno == ENOENT;
    }
    // Made after its watch failed and before it was read: unwatched, so not remembered.
    if (watched == 0) {
        while (const dirent* entry = readdir(dir)) names->emplace_back(entry->d_name);
    }
    closedir(dir);
    return watched == 0;
}

}  // namespace

// --- buffers ---

bool ResizableBufferAdapter<std::string>::resize(std::size_t size)
{
    // Growing a string can throw for lack of memory or excessive length; readOpenFile expects a
    // plain false instead.
    try {
        _text->resize(size);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void* ResizableBufferAdapter<std::string>::buffer() const
{
    return _text->empty() ? nullptr : &(*_text)[0];
}

bool ResizableBufferAdapter<Data>::resize(std::size_t size)
{
    const auto wanted = static_cast<std::int64_t>(size);
    if (_data->getSize() == wanted) return true;
    // Zero is handled apart because realloc with size 0 may free the block and return null, which
    // would look like a failed allocation.
    if (size == 0) {
        _data->clear();
        return true;
    }
    std::int64_t oldSize = 0;
    // The block is taken out of Data so that realloc may move it. When realloc fails the old block
    // is still valid, so it is handed back with its old size and nothing is lost.
    unsigned char* old = _data->takeBuffer(&oldSize);
    void* grown = std::realloc(old, size);
    if (grown == nullptr) {
        _data->fastSet(old, oldSize);
        return false;
    }
    _data->fastSet(static_cast<unsigned char*>(grown), wanted);
    return true;
}

void* ResizableBufferAdapter<Data>::buffer() const
{
    return _data->getBytes();
}

// --- lifetime ---

FileUtils* FileUtils::getInstance()
{
    if (s_sharedFileUtils != nullptr) return s_sharedFileUtils;
    s_sharedFileUtils = new (std::nothrow) FileUtilsLinux();
    if (s_sharedFileUtils != nullptr && !s_sharedFileUtils->init()) {
        delete s_sharedFileUtils;
        s_sharedFileUtils = nullptr;
    }
    return s_sharedFileUtils;
}

void FileUtils::destroyInstance()
{
    // The count is recorded only when an instance existed. It is kept outside the instance and is
    // not reset, so it spans successive instances.
    if (s_sharedFileUtils != nullptr) TimingTrace::mark("file_probes_missed", std::to_string(getMissedProbeCount()));
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils()
{
    // Negative values mean no descriptor is held: -2 until the watch is first needed, -1 if
    // opening it failed. Closing drops every folder watch with it.
    if (_folderWatch >= 0) ::close(_folderWatch);
}

bool FileUtils::init()
{
    // The default root is copied as it stands now, so it must be set before this runs. The empty
    // resolution entry makes lookups try the search folder directly.
    _searchPaths.push_back(_defaultRootPath);
    _resolutionOrder.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries()
{
    {
        // The inner scope releases this mutex before the listings' mutex is taken, so the two are
        // not held together.
        std::lock_guard<std::mutex> lock(_pathCacheMutex);
        _pathCache.clear();
    }
    forgetFolderListings();
}

std::unordered_map<std::string, std::string> FileUtils::getFullPathCache() const
{
    // Returns a copy made under the lock, so the caller can go through it while other threads
    // resolve names.
    std::lock_guard<std::mutex> lock(_pathCacheMutex);
    return _pathCache;
}

// --- reading ---

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    (void)getContents(filename, &buffer);
    return text;
}

// The status is dropped, so failures to find or open a file look the same as an empty file.
Data FileUtils::getDataFromFile(const std::string& filename)
{
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    (void)getContents(filename, &buffer);
    return data;
}

FileUtils::Status FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer)
{
    if (filename.empty()) return Status::NotExists;
    const std::string fullPath = fullPathForFilename(filename);
    // An absolute name is passed through without a check, so a missing absolute file shows up as
    // OpenFailed below, while an unresolved relative one is NotExists.
    if (fullPath.empty()) return Status::NotExists;
    std::FILE* file = std::fopen(getSuitableFOpen(fullPath).c_str(), "rb");
    if (file == nullptr) return Status::OpenFailed;
    const Status status = readOpenFile(file, buffer);
    std::fclose(file);
    return status;
}

// The mode argument is ignored, as reading is always binary. On success the block is detached from
// the local Data and belongs to the caller; on failure any partial contents are dropped and the
// size is 0.
unsigned char* FileUtils::getFileData(const std::string& filename, const char*, std::int64_t* size)
{
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    if (getContents(filename, &buffer) != Status::OK) {
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    return data.takeBuffer(size);
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             std::int64_t* size)
{
    if (size != nullptr) *size = 0;
    if (zipFilePath.empty()) return nullptr;
    unzFile zip = unzOpen64(getSuitableFOpen(zipFilePath).c_str());
    if (zip == nullptr) return nullptr;
    unsigned char* block = readZipEntry(zip, filename, size);
    unzClose(zip);
    return block;
}

// --- resolution ---

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty()) return "";
    if (isAbsolutePath(filename)) return filename;
    {
        std::lock_guard<std::mutex> lock(_pathCacheMutex);
        const auto cached = _pathCache.find(filename);
        if (cached != _pathCache.end()) return cached->second;
    }
    std::string found = findInSearchPaths(getNewFilename(filename));
    // Misses are not cached, so a file that appears later can still be found.
    if (found.empty()) return found;
    std::lock_guard<std::mutex> lock(_pathCacheMutex);
    // The key is the name as asked for, before the dictionary maps it, which is why changing the
    // dictionary must purge the cache.
    _pathCache[filename] = found;
    return found;
}

std::string FileUtils::findInSearchPaths(const std::string& newFilename) const
{
    const SearchWalk walk;
    // Search paths outrank resolutions. With paths A and B and resolutions "hd/" and "", the order
    // is A with "hd/", A alone, B with "hd/", B alone.
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            std::string candidate = getPathForFilename(newFilename, resolution, searchPath);
            if (!candidate.empty()) return candidate;
        }
    }
    return "";
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    const auto found = _lookupDictionary.find(filename);
    return found == _lookupDictionary.end() ? filename : found->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    // Called for every search path a name is looked for in, most of them missing it.
    const auto slash = filename.find_last_of('/');
    const std::size_t folderSize = slash == std::string::npos ? 0 : slash + 1;
    std::string directory;
    directory.reserve(searchPath.size() + folderSize + resolutionDirectory.size());
    // The resolution folder goes between the name's own folder and the file: "/res/", "ui/btn.png"
    // and "hd/" give the directory "/res/ui/hd/" and the file "btn.png".
    directory.append(searchPath).append(filename, 0, folderSize).append(resolutionDirectory);
    if (folderSize == 0) return getFullPathForDirectoryAndFilename(directory, filename);
    return getFullPathForDirectoryAndFilename(directory, filename.substr(folderSize));
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    const std::string path = withTrailingSlash(directory) + filename;
    if (isFileExistInternal(path)) return path;
    countMissedProbe();
    return std::string();
}

// The two parts are joined as they are, so the folder must end in "/". A listing can only prove
// absence; presence is always confirmed by stat, which also accepts folders.
bool FileUtils::existsInFolder(const std::string& folder, const std::string& file) const
{
    // A name with a folder of its own, or none, is not one entry of the listing.
    if (!file.empty() && file.find('/') == std::string::npos) {
        std::lock_guard<std::mutex> lock(_folderListingsMutex);
        // Changes are read before the listing is consulted, so an outdated listing is dropped
        // before it can deny a new file.
        if (!SearchWalk::changesRead()) readFolderChangesLocked();
        const ListedFolder* listing = folderListingLocked(folder);
        // A listed name is still examined: a dangling link is listed but is no file.
        if (listing != nullptr) {
            const auto* holders = listingsWithNameLocked(file);
            // The index gives every remembered folder holding this name, and the pointer
            // identifies the one asked about. A miss settled here costs no stat and is not counted
            // as a missed probe.
            if (holders == nullptr || std::find(holders->begin(), holders->end(), listing) == holders->end()) {
                return false;
            }
        }
    }
    struct stat info;
    if (stat((folder + file).c_str(), &info) == 0) return true;
    countMissedProbe();
    return false;
}

void FileUtils::readFolderChangesLocked() const
{
    // Opened on first use. After a failed open the value is -1 rather than -2, so opening is not
    // attempted again.
    if (_folderWatch == -2) _folderWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (readFolderChanges(_folderWatch)) forgetFolderListingsLocked();
}

// Answers null for a folder that cannot be remembered. The null is stored as well, so the attempt
// is not repeated until the listings are forgotten.
const FileUtils::ListedFolder* FileUtils::folderListingLocked(const std::string& folder) const
{
    auto listing = _folderListings.find(folder);
    if (listing != _folderListings.end()) return listing->second.get();
    if (_folderWatch == -2) _folderWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::unique_ptr<ListedFolder> listed;
    std::vector<std::string> names;
    if (mayRememberListing(folder) && listWatchedFolder(_folderWatch, folder, &names)) {
        listed = std::make_unique<ListedFolder>();
        // Names are indexed across all folders, each with the listings that contain it. The raw
        // pointers stay valid when the map grows because the objects are held by unique_ptr.
        for (auto& name : names) _listedNames[std::move(name)].push_back(listed.get());
    }
    return _folderListings.emplace(folder, std::move(listed)).first->second.get();
}

const std::vector<const FileUtils::ListedFolder*>* FileUtils::listingsWithNameLocked(const std::string& name) const
{
    const auto found = _listedNames.find(name);
    return found == _listedNames.end() ? nullptr : &found->second;
}

void FileUtils::forgetFolderListingsLocked() const
{
    // Both containers must be cleared together under the mutex, since the name index points at
    // objects the first one owns.
    _folderListings.clear();
    _listedNames.clear();
    ++_listingGeneration;
}

bool FileUtils::mayRememberListing(const std::string&) const
{
    // With this answer folderListingLocked stores null and existsInFolder goes straight to stat.
    return false;
}

void FileUtils::forgetFolderListings() const
{
    std::lock_guard<std::mutex> lock(_folderListingsMutex);
    forgetFolderListingsLocked();
}

void FileUtils::countMissedProbe()
{
    // Relaxed order is enough, because the counter is only a statistic and no other data depends
    // on it.
    s_missedProbes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t FileUtils::getMissedProbeCount()
{
    return s_missedProbes.load(std::memory_order_relaxed);
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    // The name is taken relative to the other file's folder: "a.png" beside "ui/a.plist" gives
    // "ui/a.png". The dictionary is applied, but existence is not checked.
    return folderOf(relativeFile) + getNewFilename(filename);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    purgeCachedEntries();
    // The test guards against being handed the member itself.
    if (&filenameLookupDict != &_lookupDictionary) _lookupDictionary = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    const ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end()) return;
    const ValueMap& meta = metadata->second.asValueMap();
    const auto version = meta.find("version");
    // Any missing metadata, or a version other than 1, leaves the present dictionary in force. A
    // valid file without "filenames" replaces it with an empty one.
    if (version == meta.end() || version->second.asInt() != 1) return;
    const auto filenames = dict.find("filenames");
    setFilenameLookupDictionary(filenames == dict.end() ? ValueMap()
                                                        : filenames->second.asValueMap());
}

// --- search paths and resolution folders ---

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    // Past this test the list cannot be the member itself.
    if (searchResolutionsOrder == _resolutionOrder) return;
    purgeCachedEntries();
    _resolutionOrder.clear();
    bool hasDefault = false;
    for (const auto& entry : searchResolutionsOrder) {
        if (entry.empty()) hasDefault = true;
        _resolutionOrder.push_back(withTrailingSlash(entry));
    }
    // Without an empty entry, files lying directly in a search folder would no longer be found, so
    // one is added last: {"hd"} becomes {"hd/", ""}.
    if (!hasDefault) _resolutionOrder.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    const std::string entry = withTrailingSlash(order);
    if (front) _resolutionOrder.insert(_resolutionOrder.begin(), entry);
    else _resolutionOrder.push_back(entry);
    // Names resolved before keep their answers; the listings are of folders no longer all the ones searched.
    forgetFolderListings();
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _resolutionOrder;
}

// Keeps the entries as given and builds the searched paths from them. With root "/res/", the entry
// "ui" becomes "/res/ui/", and the root itself is added last unless it was listed.
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    if (&searchPaths != &_originalSearchPaths) _originalSearchPaths = searchPaths;
    purgeCachedEntries();
    _searchPaths.clear();
    bool hasDefaultRoot = false;
    for (const auto& entry : _originalSearchPaths) {
        std::string full = (isAbsolutePath(entry) ? std::string() : _defaultRootPath) + entry;
        // The final "/" is decided by the entry as given, not by the joined path.
        if (!entry.empty() && entry.back() != '/') full += '/';
        if (entry == _defaultRootPath) hasDefaultRoot = true;
        _searchPaths.push_back(full);
    }
    if (!hasDefaultRoot) _searchPaths.push_back(_defaultRootPath);
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    const std::string full = withTrailingSlash((isAbsolutePath(path) ? std::string() : _defaultRootPath) + path);
    if (front) {
        _originalSearchPaths.insert(_originalSearchPaths.begin(), path);
        _searchPaths.insert(_searchPaths.begin(), full);
    } else {
        _originalSearchPaths.push_back(path);
        _searchPaths.push_back(full);
    }
    // Only the listings are dropped; names already in the path cache keep their answers, even when
    // the new folder goes in front.
    forgetFolderListings();
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return _searchPaths;
}

const std::vector<std::string>& FileUtils::getOriginalSearchPaths() const
{
    return _originalSearchPaths;
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    _writablePath = writablePath;
    forgetFolderListings();
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

// --- property lists: the conversions live in PropertyList ---

ValueMap FileUtils::getValueMapFromFile(const std::string& filename)
{
    const TimingTrace::Span span("plist", filename);
    const Data data = getDataFromFile(filename);
    return PropertyList::readValueMap(reinterpret_cast<const char*>(data.getBytes()),
                                      static_cast<std::size_t>(data.getSize()));
}

ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize)
{
    // A negative size would turn into a huge one in the cast below.
    if (filesize <= 0) return ValueMap();
    return PropertyList::readValueMap(filedata, static_cast<std::size_t>(filesize));
}

bool FileUtils::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    // Compacting changes the map in place, so this overload works on a copy to leave the caller's
    // map untouched, whereas writeValueMapToFile alters its argument.
    ValueMap copy = dict;
    return writeValueMapToFile(copy, fullPath);
}

bool FileUtils::writeValueMapToFile(ValueMap& dict, const std::string& fullPath)
{
    compactValueMap(dict);
    return PropertyList::writeValueMap(dict, fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath)
{
    return PropertyList::writeValueVector(vecData, fullPath);
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename)
{
    const TimingTrace::Span span("plist", filename);
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return ValueVector();
    const Data data = getDataFromFile(fullPath);
    return PropertyList::readValueVector(reinterpret_cast<const char*>(data.getBytes()),
                                         static_cast<std::size_t>(data.getSize()));
}

void FileUtils::compactValueMap(ValueMap& valueMap) const
{
    PropertyList::compactValueMap(valueMap);
}

void FileUtils::compactValueVector(ValueVector& valueVector) const
{
    PropertyList::compactValueVector(valueVector);
}

// --- writing ---

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath)
{
    // The string is written without copying it; the lent object lives until the write has
    // returned.
    const LentBytes lent(dataStr);
    return writeDataToFile(lent.data(), fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath)
{
    const std::string path = getSuitableFOpen(fullPath);
    struct stat info;
    // Devices and pipes cannot be replaced by renaming a file over them: write to them directly.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return writeInPlace(data, path);
    return writeThroughTemporary(data, followLink(path));
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const
{
    return filenameUtf8;
}

// --- existence ---

bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    // A relative name exists if it resolves, and a cached path answers without another look at the
    // disk until the cache is purged.
    return !fullPathForFilename(filename).empty();
}

std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    const auto dot = filePath.find_last_of('.');
    if (dot == std::string::npos) return "";
    // The dot is part of the result, so "btn.PNG" gives ".png". Only ASCII letters are lowered,
    // which keeps the outcome independent of the locale.
    std::string extension = filePath.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);
    std::string cachedPath;
    {
        std::lock_guard<std::mutex> lock(_pathCacheMutex);
        const auto cached = _pathCache.find(dirPath);
        if (cached != _pathCache.end()) cachedPath = cached->second;
    }
    // Folders share the path cache with files, so a cached path is examined again to make sure it
    // is a folder.
    if (!cachedPath.empty()) return isDirectoryExistInternal(cachedPath);
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            const std::string candidate = fullPathForFilename(searchPath + dirPath + resolution);
            if (!isDirectoryExistInternal(candidate)) continue;
            std::lock_guard<std::mutex> lock(_pathCacheMutex);
            _pathCache[dirPath] = candidate;
            return true;
        }
    }
    return false;
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    return isDirectoryPath(dirPath);
}

// --- folders and files ---

bool FileUtils::createDirectory(const std::string& path)
{
    if (isDirectoryExist(path)) return true;
    std::vector<std::string> levels;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/' && path[i] != '\\') continue;
        // Each level keeps its separator: "/a/b" splits into "/", "a/" and "b", and the loop below
        // then tries "/", "/a/" and "/a/b" in turn.
        levels.push_back(path.substr(start, i + 1 - start));
        start = i + 1;
    }
    if (start < path.size()) levels.push_back(path.substr(start));
    std::string prefix;
    for (const auto& level : levels) {
        prefix += level;
        if (DIR* dir = opendir(prefix.c_str())) {
            closedir(dir);
            continue;
        }
        // EEXIST is accepted because the folder may have been made since opendir looked, or may
        // exist without being readable.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // "Already exists" may have been a file of that name.
    return isDirectoryExistInternal(path);
}

bool FileUtils::removeDirectory(const std::string& path)
{
    // FTW_DEPTH visits contents before their folder, so each folder is empty when its turn comes.
    // FTW_PHYS does not follow links, so a link is removed and its target is left alone.
    return nftw(path.c_str(), removeEntryReporting, kMaxOpenDescriptors, FTW_DEPTH | FTW_PHYS) != -1;
}

bool FileUtils::removeFile(const std::string& filepath)
{
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    // The parts are joined without a separator, so path must end in "/".
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath)
{
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

std::int64_t FileUtils::getFileSize(const std::string& filepath)
{
    std::string path = filepath;
    if (!isAbsolutePath(path)) {
        path = fullPathForFilename(path);
        // An unresolved relative name answers 0, while a path that stat cannot examine answers -1.
        if (path.empty()) return 0;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    std::vector<std::string> files;
    const std::string fullPath = fullPathForFilename(dirPath);
    if (!isDirectoryExist(fullPath)) return files;
    listFolder(fullPath, false, &files);
    return files;
}

// Appends to the caller's list, so earlier entries stay. A null list or a missing folder makes it
// do nothing.
void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    const std::string fullPath = fullPathForFilename(dirPath);
    if (files == nullptr || !isDirectoryExist(fullPath)) return;
    listFolder(fullPath, true, files);
}

}  // namespace engine
