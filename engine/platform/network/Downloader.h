// engine::network::Downloader: fetches URLs into memory or into files off the main thread, reporting on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace network {

class DownloaderImpl;

// One download: what to fetch and, for a file task, where to put it (empty storage path = data task).
class DownloadTask {
public:
    static constexpr int ERROR_NO_ERROR = 0;
    static constexpr int ERROR_FILE_OP_FAILED = -2;
    static constexpr int ERROR_IMPL_INTERNAL = -3;

    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

struct DownloaderHints {
    // Most tasks transferring at once; 0 is taken as 1.
    uint32_t countOfMaxProcessingTasks = 6;
    // Seconds without any progress before a task fails; 0 = the default of 60.
    uint32_t timeoutInSeconds = 45;
    // Appended to a file task's storage path to name the partial file kept for resuming; empty is taken as ".tmp".
    std::string tempFileNameSuffix = ".tmp";
};

class Downloader {
public:
    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    // Cancels every task without callbacks; partial files of started file tasks stay for a later resume.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // All callbacks run on the main thread, from the scheduler's update.
    std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)> onDataTaskSuccess;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    // bytesReceived: bytes held so far for a data task, bytes written in this step for a file task.
    // totalBytesExpected is -1 when the server did not say.
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "");
    // storagePath: an absolute path, or one relative to the writable folder (it may not climb out with "..").
    // The file appears under that name only once complete.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");

private:
    void onProgress(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                    int64_t totalBytesExpected);
    void onFinish(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr,
                  std::vector<unsigned char>& data);

    std::unique_ptr<DownloaderImpl> _impl;
};

} // namespace network
} // namespace engine
