// BQSaveFolderLock: one game per save folder. A game holds an exclusive lock (flock) on "bq7.lock" in its
// save folder from its start to its end; a second game on the folder finds it taken. The lock file holds the
// holder's process id, so the one refused can say who has the folder. A forked child shares its parent's lock.
#pragma once

#include <string>

class BQSaveFolderLock {
public:
    static constexpr const char* kFileName = "bq7.lock";

    enum class Result {
        // This process holds the folder's lock (it held it already, or took it now).
        Taken,
        // Another process holds it.
        InUse,
        // The lock file could not be made or opened (a folder that cannot be written, say).
        NoLockFile,
    };

    // Takes the lock of the folder for this process, letting go of one held on another folder first. reason
    // (when not null) says why it was not taken: "in use by process N" or the failed step.
    static Result take(const std::string& folder, std::string* reason = nullptr);
    // Lets go of the lock this process holds, if any.
    static void release();
    // Whether this process holds the lock of the folder.
    static bool holds(const std::string& folder);
};
