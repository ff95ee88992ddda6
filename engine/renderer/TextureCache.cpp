/*
 * Loads image files into textures and holds one reference per key, which for files is the full
 * path. A synchronous load decodes and uploads on the calling thread. An asynchronous one passes a
 * request through the request queue to the loader thread, which only decodes, and back through the
 * response queue to a scheduled main-thread step that uploads, caches and calls back. The texture
 * map, the list of outstanding requests, the held requests and the count belong to the main thread
 * and have no lock. One mutex guards the request queue and the quit flag, another the response
 * queue.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/renderer/NinePatchImageParser.h"
#include "engine/renderer/TextureRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <new>
#include <utility>

namespace engine {

namespace {

// Appended to the whole file name, extension included: "a.pkm" is paired with "a.pkm@alpha".
const char* const kAlphaSuffix = "@alpha";

// One dump line is formatted into a buffer of this size, at most one byte short of it.
constexpr size_t kLineBufferSize = 4096;

// Atomic because the loader thread reads it in readImage while the main thread may set it.
std::atomic<bool> s_pixelsNeeded{true};

// Reads only the header when no pixel will be needed and the file can say what it holds; nine-patch files are
// decoded in full, for their insets are in their pixels.
bool readImage(Image& image, const std::string& fullPath)
{
    // When the header cannot be used, control falls through to the full decode, so such a file
    // still loads.
    if (!s_pixelsNeeded.load() && !NinePatchImageParser::isNinePatchImage(fullPath) &&
        image.initWithFullPathHeader(fullPath)) {
        return true;
    }
    return image.initWithFullPath(fullPath);
}

// The dump passes 64-bit sizes as unsigned long.
static_assert(sizeof(unsigned long) >= sizeof(uint64_t), "unsigned long must hold 64 bits");

} // namespace

// The default pixel format is captured when the request is made, so changing the default while the
// file is being decoded does not affect it.
TextureCache::AsyncStruct::AsyncStruct(const std::string& fullPath, std::function<void(Texture2D*)> callback,
                                       const std::string& callbackKey)
    : filename(fullPath), callback(std::move(callback)), callbackKey(callbackKey),
      pixelFormat(Texture2D::getDefaultAlphaPixelFormat())
{
}

TextureCache::TextureCache()
{
    _textures.max_load_factor(1.0f);
}

TextureCache::~TextureCache()
{
    // Must come first: it joins the loader, and deleting a std::thread that is still joinable
    // would end the program.
    dropOutstandingRequests();
    for (auto& entry : _textures) entry.second->release();
    delete _loadingThread;
}

std::string TextureCache::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return text;
}

// The pointer is returned without a retain, so a caller that keeps it beyond its removal from the
// cache must retain it.
Texture2D* TextureCache::findTexture(const std::string& key) const
{
    const auto found = _textures.find(key);
    return found == _textures.end() ? nullptr : found->second;
}

// The caller owns the one reference of the result and either hands it to the map or releases it.
// The image must not be null.
Texture2D* TextureCache::createTexture(Image* image, Texture2D::PixelFormat format)
{
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return nullptr;
    const TimingTrace::Span span("upload", image->getFilePath());
    if (!texture->initWithImage(image, format)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    Texture2D* texture = findTexture(fullPath);
    if (texture == nullptr) {
        // Done before the load, so the loader does not decode this file again. A request the
        // loader has already taken is out of reach; it gets decoded too, and its response then
        // finds the texture cached here.
        if (_asyncRefCount > 0) takeOverRequests(fullPath);
        texture = loadTexture(path, fullPath);
    }
    if (texture != nullptr) BQTextureDebug::getInstance()->setFileName(texture, path);
    return texture;
}

// The full path must not be in the map yet: emplace does not replace an entry, and the new texture
// would then have no owner.
Texture2D* TextureCache::loadTexture(const std::string& path, const std::string& fullPath)
{
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (readImage(*image, fullPath)) texture = createTexture(image, Texture2D::getDefaultAlphaPixelFormat());
    if (texture != nullptr) {
        _textures.emplace(fullPath, texture);
        // The companion's name is built from the path as the caller gave it, whereas decodeRequest
        // builds it from the full path.
        attachAlphaTexture(image, texture, path + kAlphaSuffix);
        parseNinePatchImage(image, texture, path);
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    // An existing entry wins and the image is ignored, even if it differs from the one the entry
    // was made from.
    if (Texture2D* cached = findTexture(key)) return cached;
    Texture2D* texture = createTexture(image, Texture2D::getDefaultAlphaPixelFormat());
    if (texture != nullptr) _textures.emplace(key, texture);
    return texture;
}

void TextureCache::attachAlphaTexture(Image* image, Texture2D* texture, const std::string& alphaPath)
{
    // ETC1 data has no alpha channel, so alpha has to come from a second image. Any failure from
    // here on leaves the main texture usable without it.
    if (image->getFileType() != Image::Format::ETC) return;
    if (!FileUtils::getInstance()->isFileExist(alphaPath)) return;
    auto* alphaImage = new (std::nothrow) Image();
    if (alphaImage == nullptr) return;
    if (alphaImage->initWithImageFile(alphaPath)) {
        if (Texture2D* alphaTexture = createTexture(alphaImage, Texture2D::getDefaultAlphaPixelFormat())) {
            texture->setAlphaTexture(alphaTexture);
            alphaTexture->release();
        }
    }
    alphaImage->release();
}

void TextureCache::parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path)
{
    if (!NinePatchImageParser::isNinePatchImage(path)) return;
    const NinePatchImageParser parser(image, Rect(0.0f, 0.0f, float(image->getWidth()), float(image->getHeight())),
                                      false);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset());
}

void TextureCache::setPixelsNeeded(bool needed)
{
    // Takes effect for files read from now on, including requests still queued, as the flag is
    // read at decoding time. Textures already cached stay as they are.
    s_pixelsNeeded = needed;
}

bool TextureCache::arePixelsNeeded()
{
    return s_pixelsNeeded.load();
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    // The path as given doubles as the callback key, so unbindImageAsync must be passed that same
    // spelling, not the full path.
    addImageAsync(path, callback, path);
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                                 const std::string& callbackKey)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(path);
    // A cached texture and a missing file are both answered before this method returns, so callers
    // must be ready for the callback to run inside the call.
    if (Texture2D* cached = fullPath.empty() ? nullptr : findTexture(fullPath)) {
        if (callback) callback(cached);
        return;
    }
    if (fullPath.empty() || !fileUtils->isFileExist(fullPath)) {
        if (callback) callback(nullptr);
        return;
    }
    startLoader();
    // The step is needed only while requests are outstanding, so it is scheduled when the count
    // leaves 0 and taken out when it is back at 0.
    if (_asyncRefCount == 0) scheduleCallBackStep();
    ++_asyncRefCount;

    auto* request = new AsyncStruct(fullPath, callback, callbackKey);
    // This list owns the request until its callback step; the request queue below only passes the
    // pointer to the loader. The list needs no lock, as the loader never touches it.
    _asyncStructQueue.push_back(request);
    std::lock_guard<std::mutex> lock(_requestMutex);
    _requestQueue.push_back(request);
    _sleepCondition.notify_one();
}

void TextureCache::prefetchImage(const std::string& path)
{
    // Once a frame has been drawn there is nothing to wait for, and this is a plain request
    // without a callback.
    if (Director::getInstance()->getTotalFrames() > 0) {
        addImageAsync(path, nullptr);
        return;
    }
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(path);
    if (fullPath.empty() || findTexture(fullPath) != nullptr || !fileUtils->isFileExist(fullPath)) return;
    // Counted as outstanding, so the step runs and lets it go once a frame has been drawn.
    if (_asyncRefCount == 0) scheduleCallBackStep();
    ++_asyncRefCount;
    auto* request = new AsyncStruct(fullPath, nullptr, path);
    _asyncStructQueue.push_back(request);
    // Kept out of the request queue, so neither the loader thread nor any decoding is started on
    // its account yet.
    _heldRequests.push_back(request);
}

void TextureCache::startLoader()
{
    if (_loadingThread != nullptr) return;
    // Can be written without the mutex, because no loader thread exists yet that could read it.
    _needQuit = false;
    _loadingThread = new std::thread(&TextureCache::loadImage, this);
}

void TextureCache::releaseHeldRequests()
{
    startLoader();
    std::lock_guard<std::mutex> lock(_requestMutex);
    // Appended behind requests already waiting, in the order they were asked for. They were
    // counted and listed when made, so only the queue changes here.
    _requestQueue.insert(_requestQueue.end(), _heldRequests.begin(), _heldRequests.end());
    _heldRequests.clear();
    _sleepCondition.notify_one();
}

void TextureCache::takeOverRequests(const std::string& fullPath)
{
    std::deque<AsyncStruct*> taken;
    const auto isFile = [&fullPath](const AsyncStruct* request) { return request->filename == fullPath; };
    // Matches are copied out before remove_if, which leaves unspecified values in the tail it
    // gives up.
    std::copy_if(_heldRequests.begin(), _heldRequests.end(), std::back_inserter(taken), isFile);
    _heldRequests.erase(std::remove_if(_heldRequests.begin(), _heldRequests.end(), isFile), _heldRequests.end());
    {
        // This lock ends with the block, before the response mutex is taken, so the two are never
        // held together here.
        std::lock_guard<std::mutex> lock(_requestMutex);
        std::copy_if(_requestQueue.begin(), _requestQueue.end(), std::back_inserter(taken), isFile);
        _requestQueue.erase(std::remove_if(_requestQueue.begin(), _requestQueue.end(), isFile), _requestQueue.end());
    }
    if (taken.empty()) return;
    // Answered in the step with what this load caches (null if it fails), like a decoded request.
    std::lock_guard<std::mutex> lock(_responseMutex);
    // Their loadSuccess is still false, so textureForResponse can only return what the map holds
    // by then. The step runs on the main thread too and so cannot come before the caller's load
    // has finished.
    _responseQueue.insert(_responseQueue.end(), taken.begin(), taken.end());
}

void TextureCache::scheduleCallBackStep()
{
    // Held while the step is scheduled, so the cache can always take the step out again.
    _scheduler = Director::getInstance()->getScheduler();
    _scheduler->retain();
    _scheduler->schedule(scheduleSelector(&TextureCache::addImageAsyncCallBack), this, 0.0f, false);
}

void TextureCache::unscheduleCallBackStep()
{
    // Null means no step is scheduled, which lets dropOutstandingRequests call this in either
    // state.
    if (_scheduler == nullptr) return;
    _scheduler->unschedule(scheduleSelector(&TextureCache::addImageAsyncCallBack), this);
    _scheduler->release();
    _scheduler = nullptr;
}

void TextureCache::loadImage()
{
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // The condition is tested before sleeping and after each wake-up, so a notification
            // sent while the loader was decoding is not lost and a spurious one does no harm.
            _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
            // Quitting takes precedence over waiting requests; they stay queued until
            // dropOutstandingRequests deletes them.
            if (_needQuit) return;
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }
        // Runs with no lock held, so the main thread can go on adding requests during a slow
        // decode.
        decodeRequest(request);
        std::lock_guard<std::mutex> lock(_responseMutex);
        // From here the main thread may delete the request at any moment, so the loader must not
        // touch it again.
        _responseQueue.push_back(request);
    }
}

// Runs on the loader thread, so it works only on the request's own images and must stay away from
// GL and the texture map.
void TextureCache::decodeRequest(AsyncStruct* request)
{
    request->loadSuccess = readImage(request->image, request->filename);
    if (!request->loadSuccess || request->image.getFileType() != Image::Format::ETC) return;
    const std::string alphaPath = request->filename + kAlphaSuffix;
    // A missing or broken companion only leaves the texture without alpha.
    if (FileUtils::getInstance()->isFileExist(alphaPath)) (void)request->imageAlpha.initWithFullPath(alphaPath);
}

// Takes one request per lock, so the loader can deliver more while the main thread uploads or runs
// a callback.
TextureCache::AsyncStruct* TextureCache::popResponse()
{
    std::lock_guard<std::mutex> lock(_responseMutex);
    if (_responseQueue.empty()) return nullptr;
    AsyncStruct* request = _responseQueue.front();
    _responseQueue.pop_front();
    return request;
}

void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    if (!_heldRequests.empty() && Director::getInstance()->getTotalFrames() > 0) releaseHeldRequests();
    // Empties the queue, including responses that arrive meanwhile, so one frame may upload
    // several textures.
    while (AsyncStruct* request = popResponse()) {
        // Relies on the request being in the list; erasing the end iterator would be undefined.
        _asyncStructQueue.erase(std::find(_asyncStructQueue.begin(), _asyncStructQueue.end(), request));
        Texture2D* texture = textureForResponse(request);
        // The callback is moved out and the request deleted and uncounted before it is called, so
        // a callback that unbinds or asks for more images meets consistent lists.
        const std::function<void(Texture2D*)> callback = std::move(request->callback);
        delete request;
        --_asyncRefCount;
        if (callback) callback(texture);
    }
    // Tested after the loop because a callback may have added a request, which still needs the
    // step.
    if (_asyncRefCount == 0) unscheduleCallBackStep();
}

Texture2D* TextureCache::textureForResponse(AsyncStruct* request)
{
    // Covers a request taken over by a synchronous load, and two requests for the same file: both
    // are decoded, but the second gets the first one's texture and its own image is dropped.
    if (Texture2D* cached = findTexture(request->filename)) return cached;
    if (!request->loadSuccess) return nullptr;
    // An upload that failed leaves nothing cached: the requester gets null, and a later load can try again.
    Texture2D* texture = createTexture(&request->image, request->pixelFormat);
    if (texture == nullptr) return nullptr;
    parseNinePatchImage(&request->image, texture, request->filename);
    _textures.emplace(request->filename, texture);
    // Without a decoded ETC companion the texture is cached with no alpha.
    if (request->imageAlpha.getFileType() == Image::Format::ETC) {
        if (Texture2D* alphaTexture = createTexture(&request->imageAlpha, request->pixelFormat)) {
            texture->setAlphaTexture(alphaTexture);
            alphaTexture->release();
        }
    }
    return texture;
}

void TextureCache::unbindImageAsync(const std::string& callbackKey)
{
    for (AsyncStruct* request : _asyncStructQueue) {
        // The request itself stays listed and is still cached. No lock is needed, since the loader
        // never reads callback or key.
        if (request->callbackKey == callbackKey) request->callback = nullptr;
    }
}

void TextureCache::unbindAllImageAsync()
{
    for (AsyncStruct* request : _asyncStructQueue) request->callback = nullptr;
}

void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Set under the mutex, so the loader cannot check the condition, miss the change and then
        // sleep through the notification.
        _needQuit = true;
        _sleepCondition.notify_one();
    }
    // A decode in progress is finished first, so this can block for that long. After one join the
    // thread is no longer joinable, which makes the later call from the destructor harmless.
    if (_loadingThread != nullptr && _loadingThread->joinable()) _loadingThread->join();
}

void TextureCache::dropOutstandingRequests()
{
    // Once the loader is joined no other thread holds a request; each is in the async struct queue exactly once.
    waitForQuit();
    // Deleting through this list alone frees each request once; the other queues hold the same
    // pointers and are only cleared.
    for (AsyncStruct* request : _asyncStructQueue) delete request;
    _asyncStructQueue.clear();
    _requestQueue.clear();
    _responseQueue.clear();
    _heldRequests.clear();
    _asyncRefCount = 0;
    unscheduleCallBackStep();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    if (Texture2D* texture = findTexture(key)) return texture;
    return findTexture(FileUtils::getInstance()->fullPathForFilename(key));
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto found = _textures.find(key);
    // Falls back to the resolved path, so a texture cached by addImage can be removed by the short
    // name it was loaded with.
    if (found == _textures.end()) found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (found == _textures.end()) return;
    found->second->release();
    _textures.erase(found);
}

void TextureCache::removeAllTextures()
{
    // Gives up only the cache's own references; textures retained elsewhere live on. Outstanding
    // requests are untouched and will fill the map again.
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const
{
    // A linear search, as the map is keyed by path and not by texture.
    for (const auto& entry : _textures) {
        if (entry.second == texture) return entry.first;
    }
    return "";
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    uint64_t totalBytes = 0;
    char line[kLineBufferSize] = {};
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        // Negative values are raised to 0 before the cast, which would otherwise turn them into
        // enormous unsigned sizes.
        const uint64_t bpp = static_cast<uint64_t>(std::max(texture->getBitsPerPixelForFormat(), 0));
        const uint64_t width = static_cast<uint64_t>(std::max(texture->getPixelsWide(), 0));
        const uint64_t height = static_cast<uint64_t>(std::max(texture->getPixelsHigh(), 0));
        // A 16384 x 16384 RGBA8888 texture holds 2^34 bits: 32-bit arithmetic would wrap to 0.
        const uint64_t bits = width * height * bpp;
        // Dividing bits by 8192 gives whole KB: 1024 x 1024 at 32 bpp is 33554432 bits, or 4096
        // KB. A line too long for the buffer is cut, and with it its newline.
        std::snprintf(line, kLineBufferSize - 1, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), static_cast<unsigned long>(width),
                      static_cast<unsigned long>(height), static_cast<long>(bpp),
                      static_cast<unsigned long>(bits / 8192));
        info += line;
        totalBytes += bits / 8;
    }
    // The total is summed in bytes, so it can exceed the sum of the printed KB values, each of
    // which was rounded down.
    std::snprintf(line, kLineBufferSize - 1, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(static_cast<float>(totalBytes) / (1024.0f * 1024.0f)));
    info += line;
    return info;
}

} // namespace engine
