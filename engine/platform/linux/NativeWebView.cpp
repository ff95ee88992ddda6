#include "engine/platform/linux/NativeWebView.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Seconds before a load that was asked to bypass the cache gives up.
constexpr unsigned int kCleanLoadTimeoutSeconds = 60;
// Points a touch travels before it counts as a drag rather than a tap.
constexpr float kDragDistance = 8.0f;

// The WebKit side of the process: the back end, one web context, and the GLib context stepped each frame.
class Runtime {
public:
    static Runtime& get()
    {
        static Runtime runtime;
        return runtime;
    }

    // Tries once; false (logged once) when WebKit's back end cannot start here.
    bool start()
    {
        if (_tried) return _context != nullptr;
        _tried = true;
        const char* failure = nullptr;
        if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1"))
            failure = "the FDO back end library cannot be loaded";
        else if (!wpe_fdo_initialize_shm())
            failure = "the FDO back end cannot start its compositor";
        if (failure != nullptr) {
            log("NativeWebView: WebKit cannot start (%s); every page load reports failure", failure);
            return false;
        }
        // Nothing is kept on disk: every run (and every test process) starts from empty caches.
        _context = webkit_web_context_new_ephemeral();
        Director::getInstance()->getScheduler()->schedulePerFrame(
            [](float) { g_main_context_iteration(nullptr, FALSE); }, &_tried, 0, false);
        return true;
    }

    WebKitWebContext* context() const { return _context; }

    // The first end of a web process is logged; later ones are only reported to their views.
    void noteProcessEnded(const char* reason)
    {
        if (_processEndLogged) return;
        _processEndLogged = true;
        log("NativeWebView: the web process ended (%s); loads under way report failure", reason);
    }

private:
    bool _tried = false;
    bool _processEndLogged = false;
    WebKitWebContext* _context = nullptr;
};

const char* terminationReason(WebKitWebProcessTerminationReason reason)
{
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed or could not start";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "out of memory";
    default:
        return "ended by the application";
    }
}

uint32_t timeNow()
{
    return static_cast<uint32_t>(g_get_monotonic_time() / 1000);
}

} // namespace

// What the FDO back end calls into; it may outlive the view until WebKit drops the back end.
struct NativeWebView::Exported {
    NativeWebView* owner = nullptr;
    wpe_view_backend_exportable_fdo* exportable = nullptr;
};

struct NativeWebView::Signals {
    static void exportShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer)
    {
        auto* exported = static_cast<Exported*>(data);
        wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
        if (exported->owner != nullptr && shm != nullptr) {
            const uint32_t format = wl_shm_buffer_get_format(shm);
            if (format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888) {
                wl_shm_buffer_begin_access(shm);
                exported->owner->takeImage(static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)),
                                           wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                                           wl_shm_buffer_get_stride(shm), format == WL_SHM_FORMAT_XRGB8888);
                wl_shm_buffer_end_access(shm);
            }
        }
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(exported->exportable, buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(exported->exportable);
    }

    static void destroyBackend(void* data)
    {
        auto* exported = static_cast<Exported*>(data);
        wpe_view_backend_exportable_fdo_destroy(exported->exportable);
        delete exported;
    }

    static gboolean decidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, NativeWebView* self)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string url = uri != nullptr ? uri : "";
        const bool byApp = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !self->_appRequestedURL.empty() &&
                           url == self->_appRequestedURL;
        if (byApp) self->_appRequestedURL.clear();
        bool allow = !self->decidePolicy || self->decidePolicy(url, byApp);
        // No second window is ever opened: a page asking for one gets nothing beyond the decision's callbacks.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) allow = false;
        if (allow) {
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) self->_loadingURL = url;
            webkit_policy_decision_use(decision);
        } else {
            if (url == self->_loadingURL) self->_loadingURL.clear();
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }

    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, NativeWebView* self)
    {
        if (event == WEBKIT_LOAD_STARTED) {
            self->_loadFailed = false;
            const char* uri = webkit_web_view_get_uri(view);
            self->_loadingURL = uri != nullptr ? uri : "";
            return;
        }
        if (event != WEBKIT_LOAD_FINISHED) return;
        self->_loadingURL.clear();
        self->clearTimeout();
        // WebKit also ends a failed load with a finish, which is no success.
        if (self->_loadFailed) return;
        if (self->didFinish) self->didFinish(self->getURL());
    }

    static gboolean loadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, const char* uri, GError* error,
                               NativeWebView* self)
    {
        self->_loadFailed = true;
        self->_loadingURL.clear();
        self->clearTimeout();
        log("NativeWebView: loading \"%s\" failed: %s", uri != nullptr ? uri : "", error->message);
        if (self->didFail) self->didFail(uri != nullptr ? uri : "");
        // Handled: WebKit's own error page would load and finish as if the page had come.
        return TRUE;
    }

    static void processTerminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                                  NativeWebView* self)
    {
        const char* text = terminationReason(reason);
        Runtime::get().noteProcessEnded(text);
        const std::string loading = self->_loadingURL;
        self->_loadingURL.clear();
        self->clearTimeout();
        if (!loading.empty()) {
            self->_loadFailed = true;
            if (self->didFail) self->didFail(loading);
        }
        if (self->processEnded) self->processEnded(text);
    }

    // There is no alert box over the GL view: the message is logged and the alert dismissed, as its one
    // button would.
    static gboolean scriptDialog(WebKitWebView* /*view*/, WebKitScriptDialog* dialog, NativeWebView* /*self*/)
    {
        if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
        log("NativeWebView: alert \"%s\"", webkit_script_dialog_get_message(dialog));
        return TRUE;
    }

    static gboolean loadTimedOut(NativeWebView* self)
    {
        self->_timeoutSource = 0;
        log("NativeWebView: loading \"%s\" timed out", self->_loadingURL.c_str());
        self->stopLoading();
        return G_SOURCE_REMOVE;
    }
};

NativeWebView* NativeWebView::create()
{
    if (!isEngineAvailable()) return nullptr;
    auto* view = new (std::nothrow) NativeWebView();
    if (view == nullptr || !view->initWebView()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool NativeWebView::isEngineAvailable()
{
    return Runtime::get().start();
}

bool NativeWebView::initWebView()
{
    if (!Node::init()) return false;
    _exported = new Exported();
    static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, &Signals::exportShmBuffer,
                                                                  nullptr, nullptr};
    // WebKit needs a size from the start; the real one follows with the first frame.
    _exported->exportable = wpe_view_backend_exportable_fdo_create(&client, _exported, 1, 1);
    if (_exported->exportable == nullptr) {
        delete _exported;
        _exported = nullptr;
        log("NativeWebView: the FDO back end made no view");
        return false;
    }
    wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(_exported->exportable);
    WebKitWebViewBackend* viewBackend = webkit_web_view_backend_new(backend, &Signals::destroyBackend, _exported);
    _exported->owner = this;
    _webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", viewBackend, "web-context",
                                            Runtime::get().context(), nullptr));
    g_object_ref_sink(_webView);
    wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible | wpe_view_activity_state_in_window);

    g_signal_connect(_webView, "decide-policy", G_CALLBACK(&Signals::decidePolicy), this);
    g_signal_connect(_webView, "load-changed", G_CALLBACK(&Signals::loadChanged), this);
    g_signal_connect(_webView, "load-failed", G_CALLBACK(&Signals::loadFailed), this);
    g_signal_connect(_webView, "web-process-terminated", G_CALLBACK(&Signals::processTerminated), this);
    g_signal_connect(_webView, "script-dialog", G_CALLBACK(&Signals::scriptDialog), this);

    _self = std::make_shared<NativeWebView*>(this);
    _sprite = Sprite::create();
    if (_sprite == nullptr) return false;
    _sprite->setAnchorPoint(Vec2(0.0f, 0.0f));
    _sprite->setVisible(false);
    addChild(_sprite);
    return true;
}

NativeWebView::~NativeWebView()
{
    clearTimeout();
    if (_exported != nullptr) _exported->owner = nullptr;
    if (_webView != nullptr) {
        g_signal_handlers_disconnect_by_data(_webView, this);
        g_object_unref(_webView);
    }
    if (_texture != nullptr) _texture->release();
}

void NativeWebView::clearTimeout()
{
    if (_timeoutSource == 0) return;
    g_source_remove(_timeoutSource);
    _timeoutSource = 0;
}

// The load counts as under way from the request on: WebKit's own start notice may never come when its web
// process dies first.
void NativeWebView::loadRequest(const std::string& url, bool ignoreCache)
{
    _appRequestedURL = url;
    _loadingURL = url;
    clearTimeout();
    if (!ignoreCache) {
        webkit_web_view_load_uri(_webView, url.c_str());
        return;
    }
    // The caches go first, then the page comes from the network or not at all within the time-out.
    struct Pending {
        std::weak_ptr<NativeWebView*> view;
        std::string url;
    };
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(Runtime::get().context());
    auto* pending = new Pending{_self, url};
    webkit_website_data_manager_clear(
        data, static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE),
        0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
            auto* pending = static_cast<Pending*>(data);
            if (auto alive = pending->view.lock()) {
                NativeWebView* self = *alive;
                if (self->_appRequestedURL == pending->url) {
                    webkit_web_view_load_uri(self->_webView, pending->url.c_str());
                    self->_timeoutSource = g_timeout_add_seconds(
                        kCleanLoadTimeoutSeconds, reinterpret_cast<GSourceFunc>(&Signals::loadTimedOut), self);
                }
            }
            delete pending;
        },
        pending);
}

void NativeWebView::loadHTML(const std::string& html, const std::string& baseURL)
{
    _appRequestedURL = _loadingURL = baseURL.empty() ? "about:blank" : baseURL;
    webkit_web_view_load_html(_webView, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

void NativeWebView::loadBytes(const std::string& data, const std::string& mimeType, const std::string& encoding,
                              const std::string& baseURL)
{
    _appRequestedURL = _loadingURL = baseURL.empty() ? "about:blank" : baseURL;
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    webkit_web_view_load_bytes(_webView, bytes, mimeType.empty() ? nullptr : mimeType.c_str(),
                               encoding.empty() ? nullptr : encoding.c_str(),
                               baseURL.empty() ? nullptr : baseURL.c_str());
    g_bytes_unref(bytes);
}

void NativeWebView::stopLoading()
{
    webkit_web_view_stop_loading(_webView);
}

void NativeWebView::reload()
{
    webkit_web_view_reload(_webView);
}

bool NativeWebView::canGoBack() const
{
    return webkit_web_view_can_go_back(_webView);
}

bool NativeWebView::canGoForward() const
{
    return webkit_web_view_can_go_forward(_webView);
}

void NativeWebView::goBack()
{
    webkit_web_view_go_back(_webView);
}

void NativeWebView::goForward()
{
    webkit_web_view_go_forward(_webView);
}

std::string NativeWebView::getURL() const
{
    const char* uri = webkit_web_view_get_uri(_webView);
    return uri != nullptr ? uri : "";
}

bool NativeWebView::isLoading() const
{
    return webkit_web_view_is_loading(_webView);
}

void NativeWebView::evaluateJavaScript(const std::string& script, ScriptDone done)
{
    struct Pending {
        std::weak_ptr<NativeWebView*> view;
        ScriptDone done;
    };
    auto* pending = new Pending{_self, std::move(done)};
    webkit_web_view_run_javascript(
        _webView, script.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            GError* error = nullptr;
            WebKitJavascriptResult* value =
                webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            bool ok = value != nullptr;
            std::string text;
            if (ok) {
                char* string = jsc_value_to_string(webkit_javascript_result_get_js_value(value));
                text = string != nullptr ? string : "";
                g_free(string);
                webkit_javascript_result_unref(value);
            } else {
                text = error != nullptr ? error->message : "";
                g_clear_error(&error);
            }
            if (!pending->view.expired() && pending->done) pending->done(ok, text);
            delete pending;
        },
        pending);
}

void NativeWebView::setBackgroundTransparent()
{
    WebKitColor clear = {0.0, 0.0, 0.0, 0.0};
    webkit_web_view_set_background_color(_webView, &clear);
}

void NativeWebView::setHidden(bool hidden)
{
    NativeView::setHidden(hidden);
    wpe_view_backend* backend = webkit_web_view_backend_get_wpe_backend(webkit_web_view_get_backend(_webView));
    if (hidden)
        wpe_view_backend_remove_activity_state(backend, wpe_view_activity_state_visible);
    else
        wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible);
}

// The page lays out at the frame's size in points and renders at the surface's pixel density.
void NativeWebView::frameSizeChanged()
{
    const Size& size = getFrame().size;
    if (size.width < 1.0f || size.height < 1.0f) return;
    const GLView* glView = Director::getInstance()->getOpenGLView();
    const float scale = glView != nullptr ? glView->getContentScaleFactor() : 1.0f;
    wpe_view_backend* backend = webkit_web_view_backend_get_wpe_backend(webkit_web_view_get_backend(_webView));
    wpe_view_backend_dispatch_set_device_scale_factor(backend, scale);
    wpe_view_backend_dispatch_set_size(backend, static_cast<uint32_t>(std::lround(size.width)),
                                       static_cast<uint32_t>(std::lround(size.height)));
}

// ARGB words in memory order B, G, R, A become R, G, B, A bytes.
void NativeWebView::takeImage(const uint8_t* data, int width, int height, int stride, bool opaque)
{
    if (width <= 0 || height <= 0) return;
    _image.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = data + static_cast<size_t>(y) * stride;
        uint8_t* to = _image.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = opaque ? 255 : from[3];
        }
    }
    _imageWidth = width;
    _imageHeight = height;
    _imageDirty = true;
}

void NativeWebView::uploadImage()
{
    _imageDirty = false;
    if (!showPixels(_sprite, _texture, _image.data(), _imageWidth, _imageHeight)) return;
    // WebKit paints premultiplied colours.
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    _sprite->setOpacityModifyRGB(true);
}

void NativeWebView::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (_imageDirty) uploadImage();
    // The page image stretches over the frame, as it does for a moment while WebKit catches up with a resize.
    if (_texture != nullptr) {
        const Size& frame = getContentSize();
        _sprite->setScale(frame.width / _texture->getContentSize().width,
                          frame.height / _texture->getContentSize().height);
    }
    NativeView::visit(renderer, parentTransform, parentFlags);
}

void NativeWebView::dispatchPointer(const Vec2& point, bool pressed, bool button)
{
    const Vec2 local = point - getFrame().origin;
    wpe_input_pointer_event event = {};
    event.type = button ? wpe_input_pointer_event_type_button : wpe_input_pointer_event_type_motion;
    event.time = timeNow();
    event.x = static_cast<int>(std::lround(local.x));
    event.y = static_cast<int>(std::lround(local.y));
    event.button = button ? 1 : 0;
    event.state = pressed ? 1 : 0;
    event.modifiers = pressed ? wpe_input_pointer_modifier_button1 : 0;
    wpe_view_backend_dispatch_pointer_event(
        webkit_web_view_backend_get_wpe_backend(webkit_web_view_get_backend(_webView)), &event);
}

// A finger dragging up moves the page's content up, which is scrolling down.
void NativeWebView::dispatchScroll(const Vec2& point, const Vec2& delta)
{
    const Vec2 local = point - getFrame().origin;
    wpe_input_axis_2d_event event = {};
    event.base.type = static_cast<wpe_input_axis_event_type>(wpe_input_axis_event_type_mask_2d |
                                                             wpe_input_axis_event_type_motion_smooth);
    event.base.time = timeNow();
    event.base.x = static_cast<int>(std::lround(local.x));
    event.base.y = static_cast<int>(std::lround(local.y));
    event.x_axis = delta.x;
    event.y_axis = delta.y;
    wpe_view_backend_dispatch_axis_event(
        webkit_web_view_backend_get_wpe_backend(webkit_web_view_get_backend(_webView)), &event.base);
}

bool NativeWebView::touchBegan(const Vec2& point)
{
    _touchStart = _touchLast = point;
    _scrolling = false;
    dispatchPointer(point, false, false);
    return true;
}

void NativeWebView::touchMoved(const Vec2& point)
{
    if (!_scrolling && point.distance(_touchStart) < kDragDistance) return;
    _scrolling = true;
    dispatchScroll(point, point - _touchLast);
    _touchLast = point;
}

void NativeWebView::touchEnded(const Vec2& point)
{
    if (_scrolling) return;
    dispatchPointer(point, false, false);
    dispatchPointer(point, true, true);
    dispatchPointer(point, false, true);
}

} // namespace engine
