// BQSaveFile: the save file on disk, kept loadable through crashes and torn writes: every write goes
// through a synced temporary file, the last good file stays as the backup, and unreadable copies are
// moved aside, never overwritten or deleted. The text, the writes and their syncs run on a writer thread of
// their own, so a checkpoint costs the frame only the save's map.
#pragma once

#include "engine/foundation/Value.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BQSaveFile {
public:
    // File names inside the writable folder.
    static constexpr const char* kMainName = "save_data.plist";
    static constexpr const char* kBackupName = "save_data.bak.plist";

    // The temporary file a write of this process goes through before it is renamed over target: a name of the
    // process's own ("<target>.tmp-<pid>"), so no other process's write truncates it midway.
    static std::string temporaryFor(const std::string& target);

    // A larger file is taken for unreadable: far more than a whole campaign's save.
    static constexpr long long kMaxBytes = 16LL * 1024 * 1024;

    // Error codes handed to the crash reporter.
    static constexpr int kUnreadableErrorCode = 12;
    static constexpr int kWriteErrorCode = 13;

    // A line a write has to report: logged, and handed to the crash reporter when it has a code.
    struct Report {
        std::string text;
        int code = 0;
    };
    // A finished write: whether the file holds the save now, the save when it was to be handed back, and what to
    // report on the main thread. file: the path of a plain file's write, empty for the save's.
    struct Outcome {
        bool written = false;
        engine::ValueMap save;
        std::vector<Report> reports;
        std::string file;
    };

    // Completes a save's map on the writer: a section its owner handed over as a snapshot, turned into values
    // there rather than in the frame that saves.
    using Finisher = std::function<void(engine::ValueMap&)>;

    BQSaveFile() = default;
    BQSaveFile(const BQSaveFile&) = delete;
    BQSaveFile& operator=(const BQSaveFile&) = delete;
    // Waits for the writes still on their way.
    ~BQSaveFile();

    // The main file, else the backup, into *save; false when neither holds a readable save. Every
    // unreadable copy met on the way (one above kMaxBytes too) is kept aside as "save_data.corrupt-N.plist"
    // and recorded. A save written by a newer game ("save_version" above this one's) is kept as
    // "save_data.newer-N.plist" before the game rewrites it in its own form. A reader that does not own the
    // folder (another game holds it) moves and links nothing: it only reads.
    [[nodiscard]] bool read(const std::string& folder, engine::ValueMap* save, bool owner = true);
    // Hands the save to the writer thread, which turns it into the property-list text, writes the temporary
    // file and syncs it, turns the current good file into the backup, renames the temporary file over the main
    // one and syncs the folder. Writes land in the order they were handed over; one still waiting is replaced
    // by a newer one for the same folder, which holds all it held. False (logged and recorded) only when the
    // save cannot be serialised; a failed step shows in the write's outcome, and the files already on disk stay
    // loadable.
    // handBack: the outcome carries the save (for a copy elsewhere once it is on disk). finishers complete the map
    // on the writer before it is turned into text (and before it is handed back); a value they add that a
    // property list cannot hold fails the write there.
    [[nodiscard]] bool write(const std::string& folder, engine::ValueMap save, bool handBack = false,
                             std::vector<Finisher> finishers = {});
    // A plain file of the writable folder (the global configuration), a copy of the map handed to the same
    // writer and kept in the same order: it writes "<path>.tmp", syncs it, renames it over path and syncs the
    // folder. One still waiting for the same path is replaced. False (logged) only when the map cannot be
    // serialised; a failed write shows in its outcome as "ERROR: BQUtils: could not write <path>".
    [[nodiscard]] bool writeFile(const std::string& path, const engine::ValueMap& map);
    // Waits until every write handed over has finished; their outcomes not taken yet, oldest first.
    std::vector<Outcome> drain();
    // The outcomes finished and not taken yet, without waiting.
    std::vector<Outcome> takeFinished();
    // No write is waiting, running, or finished and not taken.
    bool isIdle();
    // Writes of this process, the save's and plain files', that did not land (refused or failed on disk).
    static int failedWrites();
    // Logs each report and hands those with a code to the crash reporter.
    static void report(const std::vector<Report>& reports);

    // A save the store can load: a dictionary holding a "campaign" map.
    static bool isLoadable(const engine::ValueMap& save);

private:
    struct Job {
        std::string folder;
        // What the file is to hold, turned into text on the writer.
        engine::ValueMap map;
        // The outcome carries the map.
        bool handBack = false;
        // A plain file's path; empty for the save.
        std::string file;
        // Run on the writer before the map is written.
        std::vector<Finisher> finishers;
    };
    struct Queue;

    // The writing itself, on the writer thread.
    Outcome writeNow(Job job);
    static Outcome writeFileNow(const Job& job, const std::string& text);
    // The job's map as property-list text, as the file holds it; false when the map cannot be written.
    static bool textOf(Job& job, std::string* text);
    // Queues the job behind the others; a job still waiting for the same file gives way to it.
    void handOver(Job job);
    void writerLoop(Queue* queue);
    // Waits until no write is waiting or running.
    void waitIdle();

    // Parses the file at path; false when it does not hold a loadable save.
    static bool parse(const std::string& path, engine::ValueMap* save);
    // Links a save of a newer "save_version" to the first free "save_data.newer-N.plist" (logged); false when
    // that failed.
    static bool keepNewerAside(const std::string& folder, const std::string& name, const engine::ValueMap& save);
    // Moves an unreadable file to the first free "save_data.corrupt-N.plist"; false when it stays put. What
    // happened goes to reports.
    static bool keepAside(const std::string& folder, const std::string& name, std::vector<Report>* reports);
    // Makes room for the new main file: a file this object read or wrote becomes the backup; another
    // one does too when it is loadable, else it is kept aside.
    bool retireMainFile(const std::string& folder, std::string* error, std::vector<Report>* reports);
    static Report writeFailure(const std::string& error);

    // The main file of this folder is one this object read or wrote, so it may replace the backup. Only the
    // writer touches it while writes are on their way; read() waits for them first.
    std::string _trustedMainFolder;

    // The writer and what it shares with the main thread.
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> waiting;
        bool writing = false;
        bool stopping = false;
        std::vector<Outcome> finished;
        std::thread writer;
        // The process the writer runs in (0: none started).
        pid_t process = 0;
    };
    // The queue of this process: a process forked from the writer's has none of its threads, so it leaves the
    // inherited queue untouched (its lock may be held by a thread that is not there) and starts a new one.
    Queue& queue();
    std::unique_ptr<Queue> _queue = std::make_unique<Queue>();
};
