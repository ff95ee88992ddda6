/*
 * Moves tasks between the main thread, which keeps the task table, and one worker thread, which
 * drives the libcurl transfers. A new task gets an id and either starts at once or waits in
 * heldBack; starting builds a Transfer and passes it to the worker through the locked pending
 * list. The worker posts chunks, write steps and the final outcome back as functions that look the
 * task up by id, and finish removes it, tells the owner and starts waiting tasks. init has to
 * succeed before tasks are accepted, and doDestroy joins the worker before the shared Core goes.
 */
#include "engine/platform/network/DownloaderImpl.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/network/CurlLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {
namespace network {

namespace {
const long kDefaultTimeoutSeconds = 60;
const char* const kDefaultSuffix = ".tmp";

// Compares whole path parts, so "a/../b" is refused while "a..b/c" passes.
bool climbsOut(const std::string& relative)
{
    std::stringstream stream(relative);
    std::string part;
    while (std::getline(stream, part, '/')) {
        if (part == "..") return true;
    }
    return false;
}

// Absolute paths are the caller's; "file://" names none; the rest live in the writable folder and may not leave it.
bool resolveDestination(const std::string& storagePath, std::string& destination)
{
    if (storagePath.empty() || storagePath.compare(0, 7, "file://") == 0) return false;
    if (storagePath.front() == '/') {
        destination = storagePath;
        return true;
    }
    if (climbsOut(storagePath)) return false;
    std::string folder = FileUtils::getInstance()->getWritablePath();
    // An empty folder gets no slash, otherwise "img/a.png" would turn into the absolute
    // "/img/a.png".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    destination = folder + storagePath;
    return true;
}

// Query strings and user information can carry credentials: logs get the URL without them.
std::string urlForLog(const std::string& url)
{
    std::string text = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = text.find("://");
    const size_t at = text.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at < text.find('/', scheme + 3)) {
        text.erase(scheme + 3, at - scheme - 2);
    }
    return text;
}

std::string statusText(const std::string& url, long status)
{
    char text[1024];
    // A long URL is cut to what the buffer holds; snprintf still ends the text with a zero.
    std::snprintf(text, sizeof(text), "Downloader: Failed to download %s with status code (%d)", url.c_str(),
                  static_cast<int>(status));
    return text;
}
} // namespace

// ---- DownloadTaskWrapper

DownloadTaskWrapper::DownloadTaskWrapper(std::shared_ptr<const DownloadTask> task) : _task(std::move(task)) {}

// Both counters rise by the chunk, but transferDataToBuffer lowers only _bytesReceived, so the
// total goes on counting bytes already handed over.
void DownloadTaskWrapper::addData(const unsigned char* bytes, size_t length)
{
    _dataArray.emplace_back(bytes, bytes + length);
    _bytesReceived += static_cast<int64_t>(length);
    _totalBytesReceived += static_cast<int64_t>(length);
}

int64_t DownloadTaskWrapper::transferDataToBuffer(void* buffer, int64_t lengthOfBuffer)
{
    int64_t copied = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (!_dataArray.empty()) {
        const std::vector<unsigned char>& chunk = _dataArray.front();
        const auto size = static_cast<int64_t>(chunk.size());
        // Stopping at the first chunk that does not fit keeps the order. With chunks of 100 and 50
        // bytes and a buffer of 120, 100 bytes are copied and 50 stay; a buffer smaller than the
        // front chunk gets 0.
        if (copied + size > lengthOfBuffer) break;
        // memcpy must not get a null pointer even for zero bytes, and an empty vector's data() may
        // be null.
        if (size > 0) std::memcpy(out + copied, chunk.data(), chunk.size());
        copied += size;
        _dataArray.pop_front();
    }
    _bytesReceived -= copied;
    return copied;
}

// ---- shared state

// How a transfer ended, as the worker saw it.
struct TransferOutcome {
    CURLcode result = CURLE_OK;
    // Stays 0 when no HTTP response arrived.
    long status = 0;
    int fileErrno = 0;
    std::string errorText;
};

// Owned by the worker from hand-over to its end.
struct DownloaderImpl::Transfer {
    uint64_t id = 0;
    // Weak, so a transfer in flight cannot keep the core alive.
    std::weak_ptr<Core> core;
    // Not retained here: the Core holds the reference, and the worker is joined before the Core
    // goes.
    Scheduler* scheduler = nullptr;
    std::string url;
    CURL* easy = nullptr;
    // Null for a data task; body uses this to choose between memory and disk.
    FILE* file = nullptr;
    std::string tempPath;
    // Bytes already in the partial file at the start. They are added to written and to the
    // server's length to give figures for the whole file.
    int64_t resumeFrom = 0;
    int64_t written = 0;
    int64_t expected = -1;
    bool bodyStarted = false;
    bool discardBody = false;
    int fileErrno = 0;
    // libcurl writes here through a plain pointer, so the buffer has to last as long as the easy
    // handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer();
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    size_t body(const char* data, size_t length);
    void firstBody();
    void post(std::function<void(Core&)> function) const;
};

// DownloaderImpl holds this through a shared_ptr, while posted functions keep weak references. The
// main-thread fields have no lock, so touching them from the worker would be a data race.
struct DownloaderImpl::Core : std::enable_shared_from_this<Core> {
    struct Entry {
        explicit Entry(std::shared_ptr<const DownloadTask> task) : wrapper(std::move(task)) {}
        DownloadTaskWrapper wrapper;
        bool isFile = false;
        // Set together with raising running, so finish lowers the count only for tasks that were
        // counted.
        bool started = false;
        std::string destination;
        std::string tempPath;
    };

    ~Core();

    // Main thread only.
    DownloaderHints hints;
    ProgressCallback onProgress;
    FinishCallback onFinish;
    // Written and tested on the main thread; while it is false, posted functions are dropped.
    bool alive = false;
    Scheduler* scheduler = nullptr;
    // A task stays here from addTask until finish or doDestroy, so a missing id means the task is
    // over.
    std::map<uint64_t, std::unique_ptr<Entry>> tasks;
    std::deque<uint64_t> heldBack;
    uint32_t running = 0;
    // Ids count up and are not reused, so a late post for a finished task cannot reach a newer
    // one.
    uint64_t nextId = 1;

    // Shared with the worker.
    CURLM* multi = nullptr;
    // Guards pending and stopping.
    std::mutex mutex;
    // These raw pointers own their transfers: the worker takes them over and deletes them, at
    // their end or on cancelling.
    std::vector<Transfer*> pending;
    bool stopping = false;

    // Worker only.
    std::vector<Transfer*> active;

    void post(std::function<void(Core&)> function);
    void addTask(const std::shared_ptr<const DownloadTask>& task, bool isFile);
    void applyStartRule(uint64_t id);
    void start(uint64_t id, Entry& entry);
    bool setUp(Transfer& transfer);
    void startHeldBack();
    void received(uint64_t id, const std::vector<unsigned char>& chunk, int64_t expected);
    void wrote(uint64_t id, int64_t step, int64_t total, int64_t expected);
    void completed(uint64_t id, const TransferOutcome& outcome);
    void completeFile(uint64_t id, const Entry& entry, const TransferOutcome& outcome);
    void completeData(uint64_t id, Entry& entry, const TransferOutcome& outcome);
    void finish(uint64_t id, int errorCode, int internalCode, const std::string& text,
                std::vector<unsigned char> data = {});
};

// Runs the function on the main thread while the implementation is alive and has its owner.
void DownloaderImpl::Core::post(std::function<void(Core&)> function)
{
    // A strong reference would let a function waiting in the scheduler keep the core alive after
    // its owner is gone.
    std::weak_ptr<Core> weak = weak_from_this();
    scheduler->performFunctionInMainThread([weak, function] {
        std::shared_ptr<Core> core = weak.lock();
        if (core != nullptr && core->alive) function(*core);
    });
}

void DownloaderImpl::Transfer::post(std::function<void(Core&)> function) const
{
    std::weak_ptr<Core> weak = core;
    scheduler->performFunctionInMainThread([weak, function] {
        std::shared_ptr<Core> alive = weak.lock();
        if (alive != nullptr && alive->alive) function(*alive);
    });
}

DownloaderImpl::Core::~Core()
{
    // The worker has removed and freed its transfers by now, as libcurl wants easy handles out of
    // a multi handle before its cleanup. A multi handle from a failed init is freed here as well.
    if (multi != nullptr) curl::multiCleanup(multi);
    if (scheduler != nullptr) scheduler->release();
}

DownloaderImpl::Transfer::~Transfer()
{
    if (easy != nullptr) curl::easyCleanup(easy);
    if (file != nullptr) std::fclose(file);
}

// ---- worker side

size_t DownloaderImpl::Transfer::onBody(char* data, size_t size, size_t count, void* self)
{
    return static_cast<Transfer*>(self)->body(data, size * count);
}

// Runs on the first body bytes, when the status and length of the response are known.
void DownloaderImpl::Transfer::firstBody()
{
    bodyStarted = true;
    long status = 0;
    curl::easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // An error page is not the file: it is neither stored nor reported as progress.
    discardBody = status >= 400;
    curl_off_t length = -1;
    curl::easyGetinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // With 1000 bytes on disk and 500 announced, expected is 1500; without an announced length it
    // is -1.
    expected = length >= 0 ? resumeFrom + length : -1;
    if (resumeFrom > 0 && status == 206) {
        // Text and offset are copied for the post, since this Transfer may be deleted before the
        // main thread runs it.
        const std::string shown = urlForLog(url);
        const long long offset = resumeFrom;
        post([shown, offset](Core&) {
            log("[TODO]DownloaderAppleImpl downloadTask: \"%s\" didResumeAtOffset: %lld", shown.c_str(), offset);
        });
    }
}

// libcurl takes a return value other than length as a failed write and ends the transfer.
size_t DownloaderImpl::Transfer::body(const char* data, size_t length)
{
    if (!bodyStarted) firstBody();
    // Claiming the discarded bytes lets the transfer run to its normal end, so completion can
    // report the HTTP status instead of a write error.
    if (discardBody || length == 0) return length;
    const uint64_t taskId = id;
    if (file == nullptr) {
        // libcurl's buffer is valid only during this call, so the bytes are copied. The shared_ptr
        // keeps copies of the posted function from copying them again.
        auto chunk = std::make_shared<std::vector<unsigned char>>(data, data + length);
        const int64_t total = expected;
        post([taskId, chunk, total](Core& core) { core.received(taskId, *chunk, total); });
        return length;
    }
    if (std::fwrite(data, 1, length, file) != length) {
        // A failed write must leave a non-zero code, because completeFile reads 0 as "no file
        // error".
        fileErrno = errno != 0 ? errno : EIO;
        return 0; // ends the transfer with a write error
    }
    written += static_cast<int64_t>(length);
    // File tasks post progress only when the full length is known.
    if (expected < 0) return length;
    const int64_t step = static_cast<int64_t>(length);
    const int64_t total = resumeFrom + written;
    const int64_t all = expected;
    // Continuing the case of 1000 bytes on disk and 1500 expected, a first write of 200 posts step
    // 200, total 1200 and all 1500.
    post([taskId, step, total, all](Core& core) { core.wrote(taskId, step, total, all); });
    return length;
}

namespace {
void endTransfer(DownloaderImpl::Transfer* transfer, CURLcode result, CURLM* multi);
} // namespace

void DownloaderImpl::workerLoop()
{
    Core& core = *_core;
    for (;;) {
        {
            // The lock covers only the hand-over and the stop flag, so start on the main thread
            // never waits for network work.
            std::lock_guard<std::mutex> lock(core.mutex);
            if (core.stopping) break;
            for (Transfer* transfer : core.pending) {
                // Handles are added here, not in start, because a multi handle may not be used
                // from two threads at once; multiWakeup is the exception.
                curl::multiAddHandle(core.multi, transfer->easy);
                core.active.push_back(transfer);
            }
            core.pending.clear();
        }
        int stillRunning = 0;
        curl::multiPerform(core.multi, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl::multiInfoRead(core.multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl::easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Read before endTransfer, since removing the easy handle makes the message invalid.
            const CURLcode result = message->data.result;
            // endTransfer deletes the transfer; left in active, it would be deleted again on
            // cancelling.
            core.active.erase(std::remove(core.active.begin(), core.active.end(), transfer), core.active.end());
            endTransfer(transfer, result, core.multi);
        }
        // Waits for socket activity for up to 500 ms. A multiWakeup that came just before the poll
        // still ends it at once, so new tasks and the stop flag are not missed.
        curl::multiPoll(core.multi, nullptr, 0, 500, nullptr);
    }
    // Cancelled: files are closed and kept as resume data unless nothing was ever written to them.
    std::lock_guard<std::mutex> lock(core.mutex);
    // Transfers handed over but not yet added have to be freed too.
    core.active.insert(core.active.end(), core.pending.begin(), core.pending.end());
    core.pending.clear();
    for (Transfer* transfer : core.active) {
        curl::multiRemoveHandle(core.multi, transfer->easy);
        // A resumed file with 1000 old bytes and nothing new sums to 1000 and is kept; a new file
        // without a byte sums to 0 and goes.
        const bool empty = transfer->file != nullptr && transfer->resumeFrom + transfer->written == 0;
        if (empty) std::remove(transfer->tempPath.c_str());
        // The destructor closes the file, which flushes buffered bytes, so a later resume counts
        // them.
        delete transfer;
    }
    core.active.clear();
}

namespace {
void endTransfer(DownloaderImpl::Transfer* transfer, CURLcode result, CURLM* multi)
{
    TransferOutcome outcome;
    outcome.result = result;
    curl::easyGetinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &outcome.status);
    if (transfer->file != nullptr) {
        // fclose writes out what is still buffered and can fail on a full disk. An earlier write
        // error is kept, as it came first.
        if (std::fclose(transfer->file) != 0 && transfer->fileErrno == 0) transfer->fileErrno = errno;
        // Otherwise the destructor would close the file a second time.
        transfer->file = nullptr;
    }
    outcome.fileErrno = transfer->fileErrno;
    if (result != CURLE_OK) {
        // The buffer holds the more detailed text when libcurl filled it in. It is copied because
        // the buffer goes with the transfer.
        outcome.errorText = transfer->errorBuffer[0] != '\0' ? transfer->errorBuffer : curl::easyStrerror(result);
    }
    const uint64_t id = transfer->id;
    // Posted after the transfer's chunks: completeData counts on those having been stored already.
    transfer->post([id, outcome](DownloaderImpl::Core& core) { core.completed(id, outcome); });
    // The handle has to leave the multi handle before the destructor cleans it up.
    curl::multiRemoveHandle(multi, transfer->easy);
    delete transfer;
}
} // namespace

// ---- main-thread side

void DownloaderImpl::Core::addTask(const std::shared_ptr<const DownloadTask>& task, bool isFile)
{
    const uint64_t id = nextId++;
    auto entry = std::make_unique<Entry>(task);
    entry->isFile = isFile;
    const bool placed = !isFile || resolveDestination(task->storagePath, entry->destination);
    if (isFile && placed) entry->tempPath = entry->destination + hints.tempFileNameSuffix;
    // Refused tasks enter the table as well, because finish reports only ids it finds there.
    tasks.emplace(id, std::move(entry));
    if (!placed) {
        log("Downloader: no usable destination for the storage path \"%s\"", task->storagePath.c_str());
        const std::string text = "Downloader: invalid storage path " + task->storagePath;
        // Posted rather than called, so the creator has its task in hand before the error arrives.
        post([id, text](Core& core) { core.finish(id, DownloadTask::ERROR_FILE_OP_FAILED, 0, text); });
        return;
    }
    applyStartRule(id);
}

// Counts running tasks, not queue entries, so the limit holds however tasks come and go.
void DownloaderImpl::Core::applyStartRule(uint64_t id)
{
    if (running < hints.countOfMaxProcessingTasks) {
        // The id must already be in the table: operator[] would insert a null entry for an unknown
        // one.
        start(id, *tasks[id]);
    } else {
        heldBack.push_back(id);
    }
}

void DownloaderImpl::Core::startHeldBack()
{
    // A start that fails leaves running unchanged, so the loop goes on to the next waiting task.
    while (running < hints.countOfMaxProcessingTasks && !heldBack.empty()) {
        const uint64_t id = heldBack.front();
        heldBack.pop_front();
        auto found = tasks.find(id);
        if (found != tasks.end()) start(id, *found->second);
    }
}

void DownloaderImpl::Core::start(uint64_t id, Entry& entry)
{
    // Until release below, the unique_ptr closes the file and frees the handle on each early
    // return.
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->core = weak_from_this();
    transfer->scheduler = scheduler;
    transfer->url = entry.wrapper.get()->requestURL;
    if (entry.isFile) {
        struct stat info {};
        // A partial file left by an earlier run is resume data: the transfer continues after its last byte.
        if (stat(entry.tempPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) transfer->resumeFrom = info.st_size;
        transfer->tempPath = entry.tempPath;
        // Append mode creates a missing file and keeps the bytes of an existing one, matching
        // resumeFrom.
        transfer->file = std::fopen(entry.tempPath.c_str(), "ab");
        if (transfer->file == nullptr) {
            // Saved first, as later calls may change errno.
            const int error = errno;
            const std::string text = std::strerror(error);
            post([id, error, text](Core& core) { core.finish(id, DownloadTask::ERROR_FILE_OP_FAILED, error, text); });
            return;
        }
    }
    if (!setUp(*transfer)) {
        post([id](Core& core) {
            core.finish(id, DownloadTask::ERROR_IMPL_INTERNAL, CURLE_FAILED_INIT, "could not set up the transfer");
        });
        return;
    }
    entry.started = true;
    ++running;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // From here the worker owns the transfer, and this thread must not touch it again.
        pending.push_back(transfer.release());
    }
    // Without this the worker could sleep out its poll of up to 500 ms before it sees the
    // transfer.
    curl::multiWakeup(multi);
}

bool DownloaderImpl::Core::setUp(Transfer& transfer)
{
    CURL* easy = curl::easyInit();
    if (easy == nullptr) return false;
    // Stored at once, so the Transfer's destructor frees the handle whatever happens next.
    transfer.easy = easy;
    const long timeout = hints.timeoutInSeconds > 0 ? static_cast<long>(hints.timeoutInSeconds) : kDefaultTimeoutSeconds;
    curl::easySetopt(easy, CURLOPT_URL, transfer.url.c_str());
    // The worker gets from a finished handle back to its Transfer through this pointer. The object
    // stays at one heap address; only its ownership moves.
    curl::easySetopt(easy, CURLOPT_PRIVATE, &transfer);
    // The worker must not get signals from the resolver's time-outs.
    curl::easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl::easySetopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl::easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl::easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easySetopt(easy, CURLOPT_MAXREDIRS, 16L);
    // Offer every encoding libcurl can decode, so a compressed answer is stored decoded.
    curl::easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl::easySetopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    // An idle limit, as for the platform's requests: no byte for that long ends the transfer.
    curl::easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // There is no limit on the whole duration, so a large file may take as long as it needs while
    // bytes keep coming.
    curl::easySetopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    curl::easySetopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl::easySetopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Certificates and host names are always checked.
    curl::easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // With 1000 bytes on disk the request asks for the rest from offset 1000; at 0 the whole file
    // is requested.
    if (transfer.resumeFrom > 0) {
        curl::easySetopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(transfer.resumeFrom));
    }
    return true;
}

void DownloaderImpl::Core::received(uint64_t id, const std::vector<unsigned char>& chunk, int64_t expected)
{
    auto found = tasks.find(id);
    if (found == tasks.end()) return;
    DownloadTaskWrapper& wrapper = found->second->wrapper;
    wrapper.addData(chunk.data(), chunk.size());
    std::weak_ptr<Core> weak = weak_from_this();
    // Looks the task up again, so a transfer function kept past the callback cannot reach a finished task.
    TransferFunction transfer = [weak, id](void* buffer, int64_t length) -> int64_t {
        std::shared_ptr<Core> core = weak.lock();
        if (core == nullptr) return 0;
        auto entry = core->tasks.find(id);
        return entry == core->tasks.end() ? 0 : entry->second->wrapper.transferDataToBuffer(buffer, length);
    };
    // Keeps the description alive if the callback destroys the downloader and with it the table
    // entry.
    std::shared_ptr<const DownloadTask> task = wrapper.get();
    const ProgressCallback callback = onProgress;
    // After a chunk of 100 the figures are 100 and 100. If the callback takes those bytes, a next
    // chunk of 50 gives 50 and 150.
    if (callback) callback(*task, wrapper.bytesReceived(), wrapper.totalBytesReceived(), expected, transfer);
}

void DownloaderImpl::Core::wrote(uint64_t id, int64_t step, int64_t total, int64_t expected)
{
    auto found = tasks.find(id);
    if (found == tasks.end()) return;
    std::shared_ptr<const DownloadTask> task = found->second->wrapper.get();
    const ProgressCallback callback = onProgress;
    // The transfer function is empty because the bytes are already on disk.
    if (callback) callback(*task, step, total, expected, TransferFunction());
}

void DownloaderImpl::Core::completed(uint64_t id, const TransferOutcome& outcome)
{
    auto found = tasks.find(id);
    if (found == tasks.end()) return;
    if (found->second->isFile) {
        completeFile(id, *found->second, outcome);
    } else {
        completeData(id, *found->second, outcome);
    }
}

// The file takes its final name only when complete; on any failure the partial file goes too.
void DownloaderImpl::Core::completeFile(uint64_t id, const Entry& entry, const TransferOutcome& outcome)
{
    const std::string& url = entry.wrapper.get()->requestURL;
    if (outcome.fileErrno != 0 || outcome.result != CURLE_OK || outcome.status >= 400) {
        std::remove(entry.tempPath.c_str());
        // The file error is tested first, because a failed write also makes libcurl report a write
        // error, and the errno names the cause.
        if (outcome.fileErrno != 0) {
            finish(id, DownloadTask::ERROR_FILE_OP_FAILED, outcome.fileErrno, std::strerror(outcome.fileErrno));
        } else if (outcome.result != CURLE_OK) {
            finish(id, DownloadTask::ERROR_IMPL_INTERNAL, outcome.result, outcome.errorText);
        } else {
            finish(id, DownloadTask::ERROR_IMPL_INTERNAL, 0, statusText(url, outcome.status));
        }
        return;
    }
    // rename replaces whatever file had the name in one step, so readers never see a half file.
    if (std::rename(entry.tempPath.c_str(), entry.destination.c_str()) != 0) {
        const int error = errno;
        std::remove(entry.tempPath.c_str());
        finish(id, DownloadTask::ERROR_FILE_OP_FAILED, error, std::strerror(error));
        return;
    }
    finish(id, DownloadTask::ERROR_NO_ERROR, 0, "");
}

// An error status fails a data task too: an error page handed over as the requested bytes would be taken for them.
void DownloaderImpl::Core::completeData(uint64_t id, Entry& entry, const TransferOutcome& outcome)
{
    if (outcome.result != CURLE_OK) {
        finish(id, DownloadTask::ERROR_IMPL_INTERNAL, outcome.result, outcome.errorText);
        return;
    }
    if (outcome.status >= 400) {
        finish(id, DownloadTask::ERROR_IMPL_INTERNAL, 0, statusText(entry.wrapper.get()->requestURL, outcome.status));
        return;
    }
    DownloadTaskWrapper& wrapper = entry.wrapper;
    // Sized by the total, so with no chunk taken earlier they all fit exactly. An empty body gives
    // an empty vector and still counts as success.
    std::vector<unsigned char> data(static_cast<size_t>(wrapper.totalBytesReceived()), 0);
    wrapper.transferDataToBuffer(data.data(), static_cast<int64_t>(data.size()));
    finish(id, DownloadTask::ERROR_NO_ERROR, 0, "", std::move(data));
}

// One finish per task: the task leaves the table first, then the owner hears of it, then held-back tasks start.
void DownloaderImpl::Core::finish(uint64_t id, int errorCode, int internalCode, const std::string& text,
                                  std::vector<unsigned char> data)
{
    auto found = tasks.find(id);
    if (found == tasks.end()) return;
    // Moved out, so the task outlives the callback even when doDestroy clears the table meanwhile.
    std::unique_ptr<Entry> entry = std::move(found->second);
    tasks.erase(found);
    // Lowered before the callback, so a task created inside it can use the free slot.
    if (entry->started) --running;
    // The owner may drop the last other reference during the callback, and alive is read after it.
    std::shared_ptr<Core> keep = shared_from_this();
    // A copy: the owner may destroy the downloader from inside its callback.
    const FinishCallback callback = onFinish;
    if (callback) callback(*entry->wrapper.get(), errorCode, internalCode, text, data);
    if (alive) startHeldBack();
}

// ---- DownloaderImpl

DownloaderImpl::DownloaderImpl() : _core(std::make_shared<Core>()) {}

DownloaderImpl::~DownloaderImpl()
{
    // Repeats harmlessly after an explicit call: the worker is no longer joinable and the
    // containers are empty.
    doDestroy();
}

bool DownloaderImpl::init(const DownloaderHints& hints, ProgressCallback onProgress, FinishCallback onFinish)
{
    Scheduler* scheduler = Director::getInstance() != nullptr ? Director::getInstance()->getScheduler() : nullptr;
    // Stored before the check, so the Core's destructor frees it when init fails.
    _core->multi = curl::multiInit();
    if (scheduler == nullptr || _core->multi == nullptr) {
        log("Downloader: could not set up the transfer engine");
        return false;
    }
    // Transfers use the scheduler through a plain pointer, so this reference has to be held before
    // the worker starts.
    scheduler->retain();
    _core->scheduler = scheduler;
    _core->hints = hints;
    // A limit of 0 would hold every task back for ever; an empty suffix would put partial files under the final name.
    if (_core->hints.countOfMaxProcessingTasks == 0) _core->hints.countOfMaxProcessingTasks = 1;
    if (_core->hints.tempFileNameSuffix.empty()) _core->hints.tempFileNameSuffix = kDefaultSuffix;
    _core->onProgress = std::move(onProgress);
    _core->onFinish = std::move(onFinish);
    _core->alive = true;
    // Started last, when the state it reads is in place. init is for one call only: assigning to a
    // std::thread that is still joinable ends the program.
    _worker = std::thread(&DownloaderImpl::workerLoop, this);
    return true;
}

const DownloaderHints& DownloaderImpl::getHints() const
{
    return _core->hints;
}

void DownloaderImpl::createDataTask(const std::shared_ptr<const DownloadTask>& task)
{
    // After a failed init or doDestroy the task is dropped without a report.
    if (_core->alive) _core->addTask(task, false);
}

void DownloaderImpl::createFileTask(const std::shared_ptr<const DownloadTask>& task)
{
    if (_core->alive) _core->addTask(task, true);
}

void DownloaderImpl::doDestroy()
{
    // The owner goes first, so nothing still on its way can call it.
    _core->alive = false;
    _core->onProgress = nullptr;
    _core->onFinish = nullptr;
    // False after a failed init or an earlier call, when there is no thread to stop.
    if (_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_core->mutex);
            _core->stopping = true;
        }
        curl::multiWakeup(_core->multi);
        // The worker uses the Core by plain reference, so it must have ended before the Core can
        // go.
        _worker.join();
    }
    _core->heldBack.clear();
    _core->tasks.clear();
    // Cancelled tasks do not pass through finish, so their count is cleared here.
    _core->running = 0;
}

} // namespace network
} // namespace engine
