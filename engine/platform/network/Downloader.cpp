/*
 * Puts a public face on DownloaderImpl: each create call builds a task description, hands it to
 * the implementation and returns it, and results come back through the two lambdas given to init.
 * onProgress and onFinish then pick the owner's callback that fits. When init fails, _impl is left
 * null, which the create methods and the destructor check for.
 */
#include "engine/platform/network/Downloader.h"

#include "engine/foundation/Log.h"
#include "engine/platform/network/DownloaderImpl.h"

namespace engine {
namespace network {

Downloader::Downloader() : Downloader(DownloaderHints()) {}

Downloader::Downloader(const DownloaderHints& hints) : _impl(new DownloaderImpl())
{
    // The lambdas hold a bare this, so the destructor has to call doDestroy, which drops them. The
    // progress lambda ignores the transfer function, so a data task's chunks stay stored until the
    // task finishes.
    const bool ready = _impl->init(
        hints,
        [this](const DownloadTask& task, int64_t received, int64_t total, int64_t expected,
               const DownloaderImpl::TransferFunction&) { onProgress(task, received, total, expected); },
        [this](const DownloadTask& task, int code, int internal, const std::string& text,
               std::vector<unsigned char>& data) { onFinish(task, code, internal, text, data); });
    if (!ready) _impl.reset();
}

Downloader::~Downloader()
{
    if (_impl != nullptr) _impl->doDestroy();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier)
{
    if (_impl == nullptr) {
        log("Downloader: not set up, the data task is dropped");
        return nullptr;
    }
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = srcUrl;
    task->identifier = identifier;
    _impl->createDataTask(task);
    return task;
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier)
{
    if (_impl == nullptr) {
        log("Downloader: not set up, the file task is dropped");
        return nullptr;
    }
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = srcUrl;
    task->storagePath = storagePath;
    task->identifier = identifier;
    // An unusable path does not show here: the task is returned as usual and onTaskError follows
    // later.
    _impl->createFileTask(task);
    return task;
}

void Downloader::onProgress(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                            int64_t totalBytesExpected)
{
    // The copy keeps the function alive even if it replaces onTaskProgress or destroys this object
    // while running.
    const auto callback = onTaskProgress;
    if (callback) callback(task, bytesReceived, totalBytesReceived, totalBytesExpected);
}

void Downloader::onFinish(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr,
                          std::vector<unsigned char>& data)
{
    // Copies: a callback may destroy this downloader.
    if (errorCode != DownloadTask::ERROR_NO_ERROR) {
        const auto callback = onTaskError;
        if (callback) callback(task, errorCode, errorCodeInternal, errorStr);
    } else if (task.storagePath.empty()) {
        // A file task with an empty path cannot land here, as it was already refused with
        // ERROR_FILE_OP_FAILED.
        const auto callback = onDataTaskSuccess;
        if (callback) callback(task, data);
    } else {
        const auto callback = onFileTaskSuccess;
        if (callback) callback(task);
    }
}

} // namespace network
} // namespace engine
