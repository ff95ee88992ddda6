/*
 * Resolves resource names to absolute paths under an asset root, and creates, checks and removes
 * folders on disk. The root is one process-wide string, found on first need from the environment,
 * the executable's folder or the working folder. Relative names go through pathForResource, which
 * refuses ".." parts and probes the disk, while absolute ones are probed directly.
 * findInSearchPaths keeps the joined folders of each name folder in a table and uses folder
 * listings to skip probes that must miss. That table shares the listings' lock and is dropped when
 * their generation or the root changes.
 */
#include "engine/platform/linux/FileUtilsLinux.h"

#include "engine/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Limits the folders nftw holds open at once, not the depth it can remove: in a deeper tree it
// closes and reopens folders, which is only slower.
constexpr int kMaxOpenDescriptors = 64;
constexpr const char* kAssetRootVariable = "BQ_ASSET_ROOT";
constexpr const char* kWritableFolderName = "bq7/";

// Empty until set or first detected.
std::string s_resourceRoot;

// An empty path stays empty, since adding the slash would turn "nothing" into the file system's
// root.
std::string withTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// True for folders as well as files. stat follows links, so a link whose target is gone counts as
// missing.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Works on the text only, so the folder need not exist: "/opt/game/bin/../assets" becomes
// "/opt/game/assets/". If the working folder can't be read, the path is normalized as given.
std::string absoluteFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    return withTrailingSlash(absolute.lexically_normal().string());
}

// Follows the kernel's link to the running program, so the answer doesn't depend on the working
// folder. Returns "" when the link can't be read, and the caller then skips the candidates beside
// the executable.
std::string executableFolder()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : withTrailingSlash(executable.parent_path().string());
}

std::string detectResourceRoot()
{
    const char* variable = std::getenv(kAssetRootVariable);
    // A non-empty variable wins without a check that its folder exists.
    if (variable != nullptr && variable[0] != '\0') return absoluteFolder(variable);
    const std::string executable = executableFolder();
    if (!executable.empty()) {
        for (const char* candidate : {"assets", "../assets"}) {
            if (isDirectory(executable + candidate)) return absoluteFolder(executable + candidate);
        }
    }
    return absoluteFolder("assets");
}

const std::string& resourceRoot()
{
    // Empty means "not known yet": detection runs once and its answer stays until setResourceRoot
    // replaces or clears it.
    if (s_resourceRoot.empty()) s_resourceRoot = detectResourceRoot();
    return s_resourceRoot;
}

// Compares whole parts, so "a/../b" is refused even though it would stay inside the root, while
// "a..b/c" passes because neither "a..b" nor "c" equals "..".
bool climbsOut(const std::string& relative)
{
    // Most names have no two dots anywhere; their parts need no walk.
    if (relative.find("..") == std::string::npos) return false;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0) return true;
        // At the last part end is the text's size, so start moves one past it and ends the loop.
        start = end + 1;
    }
    return false;
}

std::string userDataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid for this variable and are ignored.
    if (xdg != nullptr && xdg[0] == '/') return withTrailingSlash(xdg);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return withTrailingSlash(home) + ".local/share/";
    // Without HOME, the user database still gives the home folder; /tmp/ is left for a user
    // without an entry.
    if (const passwd* user = getpwuid(getuid())) return withTrailingSlash(user->pw_dir) + ".local/share/";
    return "/tmp/";
}

// Creates every missing level; a level that exists as a file makes the next level fail.
bool makeFolders(const std::string& path)
{
    if (path.empty()) return false;
    // Starts at 1 so that the leading "/" isn't cut into an empty name. For "/a/b/" the prefixes
    // are "/a", "/a/b" and "/a/b/"; the last already exists, which EEXIST lets pass.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string prefix = path.substr(0, i);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also reported for a plain file, so the last level is checked to be a folder.
    return isDirectory(path);
}

std::string defaultWritableFolder()
{
    return userDataHome() + kWritableFolderName;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare cuts the range to the text's length, so a text shorter than the prefix simply
    // doesn't match.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Called by nftw for each entry; a nonzero result ends the walk and becomes nftw's own result.
// std::remove takes both files and emptied folders.
int removeEntryLogging(const char* path, const struct stat*, int, struct FTW*)
{
    if (std::remove(path) == 0) return 0;
    log("Fail to remove: %s ", path);
    return -1;
}

}  // namespace

FileUtilsLinux::FileUtilsLinux() = default;

FileUtilsLinux::~FileUtilsLinux() = default;

void FileUtilsLinux::setResourceRoot(const std::string& path)
{
    s_resourceRoot = path.empty() ? std::string() : absoluteFolder(path);
}

std::string FileUtilsLinux::getResourceRoot()
{
    return resourceRoot();
}

std::string FileUtilsLinux::getWritablePath() const
{
    // A path that was set is returned as it is and isn't created here; only the default folder is
    // made.
    if (!_writablePath.empty()) return _writablePath;
    const std::string folder = defaultWritableFolder();
    // The platform's documents folder always exists; ours may have to be made first.
    (void)makeFolders(folder);
    return folder;
}

bool FileUtilsLinux::createDirectory(const std::string& path)
{
    if (isDirectoryExist(path)) return true;
    return makeFolders(path);
}

bool FileUtilsLinux::removeDirectory(const std::string& path)
{
    if (path.empty()) return false;
    // FTW_DEPTH visits a folder after its contents, since only an empty folder can be removed.
    // FTW_PHYS doesn't follow links, so a link goes and its target stays.
    return nftw(path.c_str(), removeEntryLogging, kMaxOpenDescriptors, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filename) const
{
    if (filename.empty()) return false;
    if (filename[0] == '/') return exists(filename);
    const auto slash = filename.find_last_of('/');
    if (slash == std::string::npos) return !pathForResource(filename, "").empty();
    // "ui/icons/a.png" is asked for as file "a.png" in folder "ui/icons/".
    return !pathForResource(filename.substr(slash + 1), filename.substr(0, slash + 1)).empty();
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    if (directory.empty() || directory[0] != '/') return pathForResource(filename, directory);
    // Nothing is put between the two, so an absolute directory has to bring its own trailing
    // slash.
    const std::string path = directory + filename;
    if (exists(path)) return path;
    countMissedProbe();
    return std::string();
}

std::string FileUtilsLinux::pathForResource(const std::string& file, const std::string& folder) const
{
    // Every search path is probed for a name until one has it: the path is made only where it may climb out,
    // and the folder once.
    const bool slashed = folder.empty() || folder.back() == '/';
    // The slash is added as folderUnderRoot adds it: folder ".." with file "x" must be checked as
    // "../x", because "..x" would pass as an ordinary name.
    if ((folder.find("..") != std::string::npos || file.find("..") != std::string::npos) &&
        climbsOut(slashed ? folder + file : folder + '/' + file)) {
        return "";
    }
    // Room for the name is reserved now, so the append below needs no new allocation.
    std::string inFolder = folderUnderRoot(folder, file.size());
    if (!existsInFolder(inFolder, file)) return std::string();
    return inFolder.append(file);
}

std::string FileUtilsLinux::folderUnderRoot(const std::string& folder, std::size_t room) const
{
    const std::string& root = resourceRoot();
    std::string path;
    path.reserve(root.size() + folder.size() + 1 + room);
    path.append(root).append(folder);
    if (!folder.empty() && folder.back() != '/') path += '/';
    return path;
}

bool FileUtilsLinux::mayRememberListing(const std::string& folder) const
{
    // The root ends with "/", so a sibling such as "/opt/assets2/" doesn't match "/opt/assets/".
    if (!startsWith(folder, resourceRoot())) return false;
    // Saves and downloads land in the writable folder all the time: its folders are examined name by name.
    return !startsWith(folder, absoluteFolder(_writablePath.empty() ? defaultWritableFolder() : _writablePath));
}

std::string FileUtilsLinux::findInSearchPaths(const std::string& newFilename) const
{
    const auto slash = newFilename.find_last_of('/');
    // Counts the slash: "ui/a.png" gives 3, folder "ui/" and file "a.png". Without a slash it is 0
    // and the folder is empty.
    const std::size_t folderSize = slash == std::string::npos ? 0 : slash + 1;
    // A folder's own name, and a name that climbs out by itself, are rare: the plain walk answers them.
    if (folderSize == newFilename.size() || newFilename.compare(folderSize, std::string::npos, "..") == 0) {
        return FileUtils::findInSearchPaths(newFilename);
    }
    const std::string file = newFilename.substr(folderSize);
    // Held to the end, because the candidate table and the listing pointers in it are read and
    // changed below.
    std::lock_guard<std::mutex> lock(_folderListingsMutex);
    // Comes before the generations are compared, so that the table is judged against the state
    // after these changes.
    readFolderChangesLocked();
    const std::string& root = resourceRoot();
    // Candidates hold paths made from the root and pointers to listings, so a change of either
    // makes the whole table stale.
    if (_searchCandidatesGeneration != _listingGeneration || _searchCandidatesRoot != root) {
        _searchCandidates.clear();
        _searchCandidatesGeneration = _listingGeneration;
        _searchCandidatesRoot = root;
    }
    auto table = _searchCandidates.find(newFilename.substr(0, folderSize));
    if (table == _searchCandidates.end()) {
        table = _searchCandidates.emplace(newFilename.substr(0, folderSize), std::vector<SearchCandidate>()).first;
        buildSearchCandidates(table->first, &table->second);
    }
    const std::vector<const ListedFolder*>* holders = listingsWithNameLocked(file);
    for (SearchCandidate& candidate : table->second) {
        if (candidate.kind == SearchCandidate::Kind::Refused) continue;
        if (candidate.kind == SearchCandidate::Kind::Resource) {
            if (!candidate.listed) {
                // A folder is listed only when a walk first gets this far. The flag is kept apart
                // from the pointer so that a null listing isn't asked for again.
                candidate.listing = folderListingLocked(candidate.folder);
                candidate.listed = true;
                // Looked up again because the listing just made may hold the name too, and the
                // earlier answer didn't count it.
                holders = listingsWithNameLocked(file);
            }
            // A listed name is still examined: a dangling link is listed but is no file.
            if (candidate.listing != nullptr &&
                (holders == nullptr || std::find(holders->begin(), holders->end(), candidate.listing) == holders->end())) {
                // The folder is listed without this name, so no disk access is needed. A null
                // listing can't rule the name out and goes on to the probe.
                continue;
            }
        }
        std::string path = candidate.folder + file;
        if (exists(path)) return path;
        countMissedProbe();
    }
    return std::string();
}

// The order of the two loops is the search order, and the first hit wins: two search paths and
// three resolutions give six candidates, the first path's three coming first.
void FileUtilsLinux::buildSearchCandidates(const std::string& nameFolder, std::vector<SearchCandidate>* candidates) const
{
    candidates->reserve(_searchPaths.size() * _resolutionOrder.size());
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            // As getPathForFilename and getFullPathForDirectoryAndFilename join them.
            std::string directory = searchPath + nameFolder + resolution;
            // Starts as Refused and stays so for a relative directory with a ".." part, which the
            // search then passes over.
            SearchCandidate candidate;
            if (!directory.empty() && directory[0] == '/') {
                candidate.kind = SearchCandidate::Kind::Absolute;
                candidate.folder = std::move(directory);
            } else if (!climbsOut(directory)) {
                candidate.kind = SearchCandidate::Kind::Resource;
                candidate.folder = folderUnderRoot(directory, 0);
            }
            candidates->push_back(std::move(candidate));
        }
    }
}

}  // namespace engine
