// engine::FileUtilsLinux: the file utilities' platform side: an asset folder for resources, a per-user folder for writing.
#pragma once

#include "engine/foundation/FileUtils.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtilsLinux : public FileUtils {
public:
    FileUtilsLinux();
    ~FileUtilsLinux() override;

    // The folder relative resource names are looked up in; "" goes back to finding it automatically.
    // Set it before names are resolved: answers already cached keep the old root.
    static void setResourceRoot(const std::string& path);
    // Absolute, ending with "/": the root set above, else $BQ_ASSET_ROOT, else the first existing of
    // <executable's folder>/assets/, <executable's folder>/../assets/ and <current folder>/assets/
    // (the last also when none exists).
    static std::string getResourceRoot();

    // The path set with setWritablePath, else $XDG_DATA_HOME/bq7/ (or ~/.local/share/bq7/), created if missing.
    std::string getWritablePath() const override;
    bool createDirectory(const std::string& path) override;
    // Logs "Fail to remove: <path> " and stops at the first entry that cannot be removed.
    bool removeDirectory(const std::string& path) override;

protected:
    bool isFileExistInternal(const std::string& filename) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

    // root + folder + file when that file or folder exists, else "". Names that climb out of the
    // root ("..") are refused: they can arrive from remote configuration and data files.
    std::string pathForResource(const std::string& file, const std::string& folder) const;
    // The folder (relative to the asset root) as a path under the root, ending with "/"; room is reserved for a
    // name after it.
    std::string folderUnderRoot(const std::string& folder, std::size_t room) const;
    // Folders under the asset root, outside the writable folder, where saves and downloads come and go.
    bool mayRememberListing(const std::string& folder) const override;
    // The same walk as getPathForFilename at every candidate, with each candidate's folder made once per
    // name folder and one look in the listings answering for every listed folder.
    std::string findInSearchPaths(const std::string& newFilename) const override;

private:
    struct SearchCandidate {
        enum class Kind { Refused, Absolute, Resource };
        Kind kind = Kind::Refused;
        // Absolute, ending with "/": the file's path is this and its name.
        std::string folder;
        bool listed = false;
        const ListedFolder* listing = nullptr;
    };
    // The candidates of a name's own folder, built from the search as it was at generation, under root.
    void buildSearchCandidates(const std::string& nameFolder, std::vector<SearchCandidate>* candidates) const;

    // Name folder to its candidates in search order; held by the listings' lock and dropped with them.
    mutable std::unordered_map<std::string, std::vector<SearchCandidate>> _searchCandidates;
    mutable std::uint64_t _searchCandidatesGeneration = 0;
    mutable std::string _searchCandidatesRoot;
};

} // namespace engine
