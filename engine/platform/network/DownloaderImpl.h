// DownloaderImpl: the libcurl side of the downloader; transfers run on one worker thread, reports on the main thread.
#pragma once

#include "engine/platform/network/Downloader.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace network {

// One task's description and the body chunks received for it and not yet handed over.
class DownloadTaskWrapper {
public:
    explicit DownloadTaskWrapper(std::shared_ptr<const DownloadTask> task);

    const std::shared_ptr<const DownloadTask>& get() const { return _task; }
    void addData(const unsigned char* bytes, size_t length);
    // Moves whole chunks, in order, while they fit; a chunk that does not fit stays. Returns the bytes copied.
    int64_t transferDataToBuffer(void* buffer, int64_t lengthOfBuffer);

    int64_t bytesReceived() const { return _bytesReceived; }
    void setBytesReceived(int64_t value) { _bytesReceived = value; }
    int64_t totalBytesReceived() const { return _totalBytesReceived; }
    void setTotalBytesReceived(int64_t value) { _totalBytesReceived = value; }

private:
    std::shared_ptr<const DownloadTask> _task;
    std::deque<std::vector<unsigned char>> _dataArray;
    int64_t _bytesReceived = 0;
    int64_t _totalBytesReceived = 0;
};

class DownloaderImpl {
public:
    // (buffer, buffer length) -> bytes copied; empty for file tasks.
    using TransferFunction = std::function<int64_t(void*, int64_t)>;
    using ProgressCallback = std::function<void(const DownloadTask&, int64_t bytesReceived, int64_t totalBytesReceived,
                                                int64_t totalBytesExpected, const TransferFunction&)>;
    using FinishCallback = std::function<void(const DownloadTask&, int errorCode, int errorCodeInternal,
                                              const std::string& errorStr, std::vector<unsigned char>& data)>;

    DownloaderImpl();
    ~DownloaderImpl();
    DownloaderImpl(const DownloaderImpl&) = delete;
    DownloaderImpl& operator=(const DownloaderImpl&) = delete;

    // Keeps the hints and callbacks and starts the worker; false (with a log line) when libcurl cannot be set up.
    [[nodiscard]] bool init(const DownloaderHints& hints, ProgressCallback onProgress, FinishCallback onFinish);
    const DownloaderHints& getHints() const;

    void createDataTask(const std::shared_ptr<const DownloadTask>& task);
    void createFileTask(const std::shared_ptr<const DownloadTask>& task);
    // Cancels everything; no callback runs afterwards. Partial files of started file tasks stay for resuming.
    void doDestroy();

    struct Core;
    struct Transfer;

private:
    void workerLoop();

    std::shared_ptr<Core> _core;
    std::thread _worker;
};

} // namespace network
} // namespace engine
