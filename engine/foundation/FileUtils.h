// engine::FileUtils: the one gateway that turns resource names into paths and reads, writes and manages files.
#pragma once

#include "engine/foundation/Data.h"
#include "engine/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// A growable byte container that getContents fills, so callers choose the container.
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    // True when the buffer now holds exactly size bytes; on false it is left as it was.
    [[nodiscard]] virtual bool resize(std::size_t size) = 0;
    // The first byte, writable; may be null while the buffer is empty.
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter;

template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* text) : _text(text) {}
    // New bytes are zero.
    bool resize(std::size_t size) override;
    void* buffer() const override;

private:
    std::string* _text;
};

template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* data) : _data(data) {}
    // Reallocates without copying through the Data; a failed reallocation keeps the old bytes.
    bool resize(std::size_t size) override;
    void* buffer() const override;

private:
    Data* _data;
};

class FileUtils {
public:
    enum class Status : int {
        OK = 0,
        NotExists = 1,
        OpenFailed = 2,
        ReadFailed = 3,
    };

    // The singleton, created on first use; null when it cannot be created.
    static FileUtils* getInstance();
    // Destroys the singleton; the next getInstance builds a fresh one with empty state.
    static void destroyInstance();

    virtual ~FileUtils();
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // Forgets every resolved name and every remembered folder listing.
    virtual void purgeCachedEntries();
    // A copy of the resolved names: requested name to full path.
    std::unordered_map<std::string, std::string> getFullPathCache() const;

    // Whole-file reads of a resource name; empty (or short) results on failure.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    // Reads a whole resource into the caller's buffer; the buffer is untouched on NotExists and OpenFailed.
    virtual Status getContents(const std::string& filename, ResizableBuffer* buffer);
    // A malloc'd copy of the file (the caller frees it), or null with *size set to 0. The mode is ignored.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, std::int64_t* size);
    // One entry of a zip archive (path used unchanged) as a malloc'd block, or null with *size set to 0.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              std::int64_t* size);

    // The absolute path of a resource name, or "" when it is not found. Absolute names come back unchanged.
    virtual std::string fullPathForFilename(const std::string& filename) const;
    // Reads a lookup-dictionary property list (metadata/version must be 1) and installs its "filenames".
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    // Replaces the requested-name to replacement-name table and forgets every resolved name.
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The folder of relativeFile followed by the (looked-up) filename; no search, no existence test.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    // Resolution folders tried inside each search path; entries end with "/", one empty entry is always kept.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    // Search paths in lookup order; relative ones are joined to the default root.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    void addSearchPath(const std::string& path, bool front = false);
    virtual const std::vector<std::string>& getSearchPaths() const;
    // The search paths as callers gave them.
    virtual const std::vector<std::string>& getOriginalSearchPaths() const;

    // Where the program's own files go: the path set with setWritablePath, else the per-user data folder.
    virtual std::string getWritablePath() const = 0;
    // Stored unchanged (no "/" is added).
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists (XML or binary) read into values; empty when the file is missing or its root is no dictionary.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    // writeValueMapToFile of a copy: the caller's map is left as it is.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    // Removes NONE values from the caller's map, then writes it as an XML property list atomically; false, with
    // the old file untouched, when the map holds a kind a property list cannot (INT_KEY_MAP).
    virtual bool writeValueMapToFile(ValueMap& dict, const std::string& fullPath);
    // The same for a list, without compaction: a NONE at any depth fails the write.
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);

    // Whole-file writes to a path used unchanged; false when any part of the write fails.
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);

    // The path to hand to the C library's open calls.
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;

    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    // From the last "." to the end, lower-cased; "" without a ".".
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;

    // Creates the folder and every missing folder above it.
    virtual bool createDirectory(const std::string& path);
    // Removes the folder and everything under it without following symbolic links.
    virtual bool removeDirectory(const std::string& path);
    virtual bool removeFile(const std::string& filepath);
    // Renames path + oldname to path + newname (joined without adding a separator).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // Size in bytes; 0 when a relative name does not resolve, -1 when the file cannot be examined.
    virtual std::int64_t getFileSize(const std::string& filepath);

    // Entry paths of a folder, "." and ".." included; folders end with "/".
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    // Appends every entry below the folder, depth first, without "." and "..".
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;

    // Asynchronous forms: each runs its synchronous form on the task pool's file worker, one after another in
    // queue order, and hands the answer to the callback on the main thread. The reads, isFileExist, removeFile,
    // getFileSize and the listings resolve the name before queueing; the data to write is moved, not copied.
    virtual void getStringFromFile(const std::string& path, std::function<void(std::string)> callback);
    virtual void getDataFromFile(const std::string& filename, std::function<void(Data)> callback);
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath, std::function<void(bool)> callback);
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback);
    virtual void writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback);
    virtual void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                        std::function<void(bool)> callback);
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback) const;
    virtual void isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback) const;
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual void removeFile(const std::string& filepath, std::function<void(bool)> callback);
    virtual void renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                            std::function<void(bool)> callback);
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback);
    virtual void getFileSize(const std::string& filepath, std::function<void(std::int64_t)> callback);
    virtual void listFilesAsync(const std::string& dirPath, std::function<void(std::vector<std::string>)> callback) const;
    virtual void listFilesRecursivelyAsync(const std::string& dirPath,
                                           std::function<void(std::vector<std::string>)> callback) const;

    // The replacement name from the lookup dictionary, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;

    // Candidate paths that name resolution looked for on disk and did not find, over the whole process.
    static std::uint64_t getMissedProbeCount();

protected:
    FileUtils();

    virtual bool init();
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    // One candidate of the search: searchPath + the name's folder + resolutionDirectory, then the file.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    // Whether folder (absolute, ending with "/") holds file, by a stat. A resolution tries each name in every
    // search folder until one has it, and nearly all of those tries miss: so a folder whose listing may be
    // remembered is listed once and watched, and a name its listing lacks is answered without a stat until
    // something is made or moved in a listed folder, or the search changes.
    bool existsInFolder(const std::string& folder, const std::string& file) const;
    // Whether folder's listing may stand in for stats.
    virtual bool mayRememberListing(const std::string& folder) const;
    void forgetFolderListings() const;
    static void countMissedProbe();

    // The walk over search paths and resolution folders for a name already looked up in the dictionary; the
    // first candidate that exists wins, "" when none does.
    virtual std::string findInSearchPaths(const std::string& newFilename) const;

    // One remembered folder listing; its address identifies it in _listedNames.
    struct ListedFolder {};
    // The rest hold _folderListingsMutex. Reads the watch, forgetting every listing when something changed.
    void readFolderChangesLocked() const;
    // The listing of folder (absolute, ending with "/"), listed now if it was not; null when it is examined name
    // by name.
    const ListedFolder* folderListingLocked(const std::string& folder) const;
    // The listings that hold name, or null when none does.
    const std::vector<const ListedFolder*>* listingsWithNameLocked(const std::string& name) const;
    void forgetFolderListingsLocked() const;

    virtual void compactValueMap(ValueMap& valueMap) const;
    virtual void compactValueVector(ValueVector& valueVector) const;

    // Runs action(args...) on the file worker and delivers its result to callback on the main thread.
    template <typename Action, typename Callback, typename... Args>
    static void performOperationOffthread(Action&& action, Callback&& callback, Args&&... args);

    ValueMap _lookupDictionary;
    std::vector<std::string> _resolutionOrder;
    std::vector<std::string> _searchPaths;
    std::vector<std::string> _originalSearchPaths;
    std::string _defaultRootPath;
    // Requested name to resolved path; filled by const lookups, hence mutable.
    mutable std::unordered_map<std::string, std::string> _pathCache;
    // The file worker resolves names too, so every use of the cache holds this lock.
    mutable std::mutex _pathCacheMutex;
    // Absolute folder to its listing; null for a folder that is examined name by name. The lock also holds
    // the watch on the listed folders: -2 until first needed, -1 when the system gives none (nothing is kept).
    mutable std::unordered_map<std::string, std::unique_ptr<ListedFolder>> _folderListings;
    // Each name of every listed folder to the listings that hold it, so one look answers for every folder of a
    // search.
    mutable std::unordered_map<std::string, std::vector<const ListedFolder*>> _listedNames;
    // Counts the times every listing was forgotten, so that what points at listings can tell they are gone.
    mutable std::uint64_t _listingGeneration = 0;
    mutable std::mutex _folderListingsMutex;
    mutable int _folderWatch = -2;
    std::string _writablePath;
};

} // namespace engine
