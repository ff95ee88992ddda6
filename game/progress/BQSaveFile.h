// BQSaveFile: the save file on disk, kept loadable through crashes and torn writes: every write goes
// through a synced temporary file, the last good file stays as the backup, and unreadable copies are
// moved aside, never overwritten or deleted.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

class BQSaveFile {
public:
    // File names inside the writable folder.
    static constexpr const char* kMainName = "save_data.plist";
    static constexpr const char* kBackupName = "save_data.bak.plist";
    static constexpr const char* kTemporaryName = "save_data.plist.tmp";

    // A larger file is taken for unreadable: far more than a whole campaign's save.
    static constexpr long long kMaxBytes = 16LL * 1024 * 1024;

    // Error codes handed to the crash reporter.
    static constexpr int kUnreadableErrorCode = 12;
    static constexpr int kWriteErrorCode = 13;

    // The main file, else the backup, into *save; false when neither holds a readable save. Every
    // unreadable copy met on the way (one above kMaxBytes too) is kept aside as "save_data.corrupt-N.plist"
    // and recorded. A save written by a newer game ("save_version" above this one's) is kept as
    // "save_data.newer-N.plist" before the game rewrites it in its own form.
    [[nodiscard]] bool read(const std::string& folder, engine::ValueMap* save);
    // Writes the temporary file and syncs it, turns the current good file into the backup, renames the
    // temporary file over the main one and syncs the folder. False (logged and recorded) when any step
    // fails; the files already on disk stay loadable.
    [[nodiscard]] bool write(const std::string& folder, const engine::ValueMap& save);

    // A save the store can load: a dictionary holding a "campaign" map.
    static bool isLoadable(const engine::ValueMap& save);

private:
    // Parses the file at path; false when it does not hold a loadable save.
    static bool parse(const std::string& path, engine::ValueMap* save);
    // Links a save of a newer "save_version" to the first free "save_data.newer-N.plist" (logged); false when
    // that failed.
    static bool keepNewerAside(const std::string& folder, const std::string& name, const engine::ValueMap& save);
    // Moves an unreadable file to the first free "save_data.corrupt-N.plist"; false when it stays put.
    static bool keepAside(const std::string& folder, const std::string& name);
    // Makes room for the new main file: a file this object read or wrote becomes the backup; another
    // one does too when it is loadable, else it is kept aside.
    bool retireMainFile(const std::string& folder, std::string* error);
    static bool failWrite(const std::string& error);

    // The main file of this folder is one this object read or wrote, so it may replace the backup.
    std::string _trustedMainFolder;
};
