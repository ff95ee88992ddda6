// The asynchronous forms of the file operations: each runs its synchronous form on the task pool's file worker
// and hands the answer to its callback on the main thread.
#include "engine/foundation/FileUtils.h"

#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"

#include <tuple>
#include <utility>

namespace engine {

// Each public method packs its paths into a closure, and the template here queues that closure and
// sends the answer back through the scheduler. Reads, size queries, listings, the file existence
// test and single-file removal resolve their name on the calling thread first. Writes, renames and
// folder operations pass their paths on as given. The closures hold copies of the paths and fetch
// the singleton when they run, so they depend on neither the caller's strings nor the calling
// object. The template is defined in this source file, so calls from other files would find no
// body to instantiate.
template <typename Action, typename Callback, typename... Args>
void FileUtils::performOperationOffthread(Action&& action, Callback&& callback, Args&&... args)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    // Taken on the calling (main) thread, so the worker never reaches for the director itself. The director's
    // reset stops the pool before it lets the scheduler go.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Without a pool or a scheduler nothing is queued and the callback is not called, so a caller
    // cannot count on an answer.
    if (!pool || !scheduler) return;
    // The tuple owns the payload, which must outlive the calling method. The closure is mutable so
    // that the action can receive its arguments as non-const references, as the value map write
    // needs.
    auto task = [scheduler, action = std::forward<Action>(action), callback = std::forward<Callback>(callback),
                 arguments = std::make_tuple(std::forward<Args>(args)...)]() mutable {
        // The result is stored in a variable, so an action must return a value; one returning void
        // would not compile.
        auto result = std::apply(action, arguments);
        // The inner closure owns the result, because the worker's local is gone by the time the
        // main thread runs it. The result is const in there, so a callback taking its parameter by
        // value gets a copy.
        scheduler->performFunctionInMainThread(
            [callback, result = std::move(result)]() { callback(result); });
    };
    // The empty function and null argument carry nothing, since the answer already travels through
    // the scheduler inside the task.
    pool->enqueue(AsyncTaskPool::TASK_IO, [](void*) {}, nullptr, std::move(task));
}

void FileUtils::getStringFromFile(const std::string& path, std::function<void(std::string)> callback)
{
    // Resolution happens now, not when the task runs. If a write creating "a.txt" is still queued,
    // a relative "a.txt" may resolve to "" here, and that empty path is what gets queued; an
    // absolute path is unaffected.
    const std::string fullPath = fullPathForFilename(path);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->getStringFromFile(fullPath); },
                              std::move(callback));
}

void FileUtils::getDataFromFile(const std::string& filename, std::function<void(Data)> callback)
{
    const std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->getDataFromFile(fullPath); },
                              std::move(callback));
}

void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback)
{
    // The path is not resolved, because a file yet to be created would resolve to "".
    performOperationOffthread(
        [fullPath](const std::string& text) { return FileUtils::getInstance()->writeStringToFile(text, fullPath); },
        std::move(callback), std::move(dataStr));
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback)
{
    performOperationOffthread(
        [fullPath](const Data& bytes) { return FileUtils::getInstance()->writeDataToFile(bytes, fullPath); },
        std::move(callback), std::move(data));
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback)
{
    // The action takes a non-const reference because the synchronous form strips NONE values from
    // the map. Only the task's own map changes.
    performOperationOffthread(
        [fullPath](ValueMap& map) { return FileUtils::getInstance()->writeValueMapToFile(map, fullPath); },
        std::move(callback), std::move(dict));
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback)
{
    performOperationOffthread(
        [fullPath](const ValueVector& list) { return FileUtils::getInstance()->writeValueVectorToFile(list, fullPath); },
        std::move(callback), std::move(vecData));
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback) const
{
    // For a relative name the search itself runs on the calling thread; the worker then tests the
    // path it found.
    const std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->isFileExist(fullPath); },
                              std::move(callback));
}

void FileUtils::isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->isDirectoryExist(fullPath); },
                              std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread([dirPath]() { return FileUtils::getInstance()->createDirectory(dirPath); },
                              std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread([dirPath]() { return FileUtils::getInstance()->removeDirectory(dirPath); },
                              std::move(callback));
}

void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback)
{
    const std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->removeFile(fullPath); },
                              std::move(callback));
}

void FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback)
{
    // The three strings travel separately and are joined on the worker by the three-string
    // overload.
    performOperationOffthread(
        [path, oldname, name]() { return FileUtils::getInstance()->renameFile(path, oldname, name); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback)
{
    performOperationOffthread(
        [oldfullpath, newfullpath]() { return FileUtils::getInstance()->renameFile(oldfullpath, newfullpath); },
        std::move(callback));
}

void FileUtils::getFileSize(const std::string& filepath, std::function<void(std::int64_t)> callback)
{
    const std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->getFileSize(fullPath); },
                              std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath,
                               std::function<void(std::vector<std::string>)> callback) const
{
    const std::string fullPath = fullPathForFilename(dirPath);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->listFiles(fullPath); },
                              std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback) const
{
    const std::string fullPath = fullPathForFilename(dirPath);
    performOperationOffthread(
        [fullPath]() {
            // The synchronous form appends through a pointer and returns nothing, so a local list
            // is filled and returned to give the task a result to deliver.
            std::vector<std::string> files;
            FileUtils::getInstance()->listFilesRecursively(fullPath, &files);
            return files;
        },
        std::move(callback));
}

} // namespace engine
