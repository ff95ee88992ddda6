// engine::TextureCache: the director's one store of loaded textures, one per key, with a loader thread for decoding.
#pragma once

#include "engine/foundation/Image.h"
#include "engine/foundation/Ref.h"
#include "engine/renderer/Texture2D.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine {

class Scheduler;

class TextureCache : public Ref {
public:
    // One asynchronous request, owned by the cache from its creation until its callback step.
    struct AsyncStruct {
        AsyncStruct(const std::string& fullPath, std::function<void(Texture2D*)> callback,
                    const std::string& callbackKey);

        std::string filename;
        std::function<void(Texture2D*)> callback;
        std::string callbackKey;
        Image image;
        Image imageAlpha;
        Texture2D::PixelFormat pixelFormat;
        bool loadSuccess = false;
    };

    TextureCache();
    // Stops the loader, drops unfinished requests without calling them back, releases every texture.
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // "<TextureCache | Number of textures = %d>".
    virtual std::string getDescription() const;

    // The texture of an image file, loaded on the first request; the cache keeps the reference.
    Texture2D* addImage(const std::string& path);
    // A texture from an already decoded image, under the key exactly as given.
    Texture2D* addImage(Image* image, const std::string& key);

    // Decodes on the loader thread; the callback runs on the main thread (at once for cached or missing files).
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                       const std::string& callbackKey);
    // A read-ahead of a picture soon needed, decoded on the loader thread as by addImageAsync without a callback,
    // but not before the director has drawn its first frame: that frame pays for none of it.
    void prefetchImage(const std::string& path);
    // Forgets the callbacks of outstanding requests; their textures are still loaded and cached.
    virtual void unbindImageAsync(const std::string& callbackKey);
    virtual void unbindAllImageAsync();

    // The key as given first, then its resolved full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // The key a texture is cached under, or "".
    std::string getTextureFilePath(Texture2D* texture) const;

    // Stops and joins the loader thread; the director calls it before releasing the cache.
    void waitForQuit();

    // One line per texture with its memory use, then a summary line.
    std::string getCachedTextureInfo() const;

    // Off for runs in which nothing drawn is seen and no pixel is read: image files whose header tells what
    // their texture would be (PNG) then make textures of that size and format with no pixels, and are neither
    // decoded nor uploaded. On by default; process-wide.
    static void setPixelsNeeded(bool needed);
    static bool arePixelsNeeded();

    // Stores the cap insets of a ".9.png" image as the texture's whole-texture insets.
    void parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path);

protected:
    // The entry under exactly this key, or null.
    Texture2D* findTexture(const std::string& key) const;
    // A texture initialised from the image; null (nothing left over) when that fails.
    static Texture2D* createTexture(Image* image, Texture2D::PixelFormat format);
    // Decodes a file the map does not hold and caches its texture under the full path.
    Texture2D* loadTexture(const std::string& path, const std::string& fullPath);
    // The loader thread's loop.
    void loadImage();
    // Loader side of one request: decodes the file and an ETC image's "@alpha" companion.
    void decodeRequest(AsyncStruct* request);
    // The main-thread step that turns decoded requests into textures and calls back.
    void addImageAsyncCallBack(float dt);
    // Attaches the "@alpha" companion of an ETC image, decoded from alphaPath when that file exists.
    void attachAlphaTexture(Image* image, Texture2D* texture, const std::string& alphaPath);
    // Creates the texture of a finished request; null when it did not decode or upload.
    Texture2D* textureForResponse(AsyncStruct* request);
    // Takes the front of the response queue, or null.
    AsyncStruct* popResponse();
    // Joins the loader and deletes every outstanding request without calling it back.
    void dropOutstandingRequests();
    void scheduleCallBackStep();
    void startLoader();
    // Hands the read-aheads held back for the first frame to the loader.
    void releaseHeldRequests();
    // A request for the file that the loader has not started is answered by a load on the main thread
    // instead of decoded a second time: it goes straight to the responses.
    void takeOverRequests(const std::string& fullPath);
    void unscheduleCallBackStep();

    std::thread* _loadingThread = nullptr;
    std::deque<AsyncStruct*> _asyncStructQueue;
    std::deque<AsyncStruct*> _requestQueue;
    std::deque<AsyncStruct*> _responseQueue;
    // Read-aheads asked for before the first frame was drawn.
    std::deque<AsyncStruct*> _heldRequests;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int32_t _asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
    // The scheduler running the step, retained while it is scheduled.
    Scheduler* _scheduler = nullptr;
};

} // namespace engine
