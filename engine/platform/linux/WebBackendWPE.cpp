// The web back end over WPE WebKit: pages render in WebKit's web process into shared-memory buffers that arrive
// through the FDO back end. Built as the module "libbq7-web.so", so WebKit is mapped only once a page is made.
#include "engine/platform/linux/WebBackend.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <memory>
#include <new>

namespace engine {

namespace {

// Set by bq7_web_backend before anything here can log. While it is null, logLine drops its lines.
BackendLogFunction s_log = nullptr;

void logLine(const std::string& line)
{
    if (s_log != nullptr) s_log(line.c_str());
}

// Returns string literals, so a client may keep the pointer after the call. The default case also
// takes in a reason that this switch does not name.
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

// Input events carry milliseconds in 32 bits, while GLib's monotonic clock counts microseconds:
// 5,000,000 becomes 5000. The cast wraps after about 49.7 days of clock time, so only differences
// between nearby events mean anything.
uint32_t timeNow()
{
    return static_cast<uint32_t>(g_get_monotonic_time() / 1000);
}

class WPEWebPage;

// What the FDO back end calls into; it may outlive the page until WebKit drops the back end.
struct Exported {
    // Null before init sets it and again once the page is destroyed; exportShmBuffer then drops
    // the picture but still answers the back end.
    WPEWebPage* owner = nullptr;
    wpe_view_backend_exportable_fdo* exportable = nullptr;
};

// A page is built in two steps: the constructor only notes the client, and init makes the FDO back
// end and the WebKit view on top of it. Calls go straight to that view or to its wpe_view_backend;
// answers come back through the static functions below, which forward them to _client. Except for
// the destructor, the methods count on init having succeeded, which createPage ensures by deleting
// a page whose init failed.
class WPEWebPage : public WebPage {
public:
    explicit WPEWebPage(WebPageClient* client) : _client(client) {}

    // The order matters. The owner is cleared first, because dropping the view may free _exported
    // through destroyBackend, and WebKit may also keep the view for a while and go on exporting
    // buffers. The signal handlers go before the reference does, so a view that lives on cannot
    // call into a deleted page. _exported itself is not deleted here, since WebKit ends it. Both
    // null checks serve a page whose init failed.
    ~WPEWebPage() override
    {
        *_alive = false;
        if (_exported != nullptr) _exported->owner = nullptr;
        if (_webView != nullptr) {
            g_signal_handlers_disconnect_by_data(_webView, this);
            g_object_unref(_webView);
        }
    }

    bool init(WebKitWebContext* context)
    {
        _exported = new Exported();
        // Only the slot for shared-memory buffers is filled, matching wpe_fdo_initialize_shm in
        // start. The table is static so that it outlasts each exportable made with it.
        static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, &exportShmBuffer, nullptr,
                                                                      nullptr};
        // WebKit needs a size from the start; the real one follows with the first frame.
        _exported->exportable = wpe_view_backend_exportable_fdo_create(&client, _exported, 1, 1);
        // No view back end exists yet to call destroyBackend, so the record is freed here, and the
        // null pointer keeps the destructor away from it.
        if (_exported->exportable == nullptr) {
            delete _exported;
            _exported = nullptr;
            logLine("NativeWebView: the FDO back end made no view");
            return false;
        }
        wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(_exported->exportable);
        // From here on _exported belongs to the view back end, which hands it to destroyBackend
        // when WebKit is finished with it.
        WebKitWebViewBackend* viewBackend = webkit_web_view_backend_new(backend, &destroyBackend, _exported);
        _exported->owner = this;
        // The back end and the context can only be given while the view is being constructed,
        // hence g_object_new with properties instead of setters afterwards.
        _webView = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", viewBackend, "web-context", context, nullptr));
        g_object_ref_sink(_webView);
        // Without these states WebKit treats the page as hidden and does not paint it. setVisible
        // later switches only the visible state; the in-window state stays on.
        wpe_view_backend_add_activity_state(backend,
                                            wpe_view_activity_state_visible | wpe_view_activity_state_in_window);

        // The last argument reaches each handler as self, and it is also the key by which the
        // destructor disconnects all of them in one call.
        g_signal_connect(_webView, "decide-policy", G_CALLBACK(&decidePolicy), this);
        g_signal_connect(_webView, "load-changed", G_CALLBACK(&loadChanged), this);
        g_signal_connect(_webView, "load-failed", G_CALLBACK(&loadFailed), this);
        g_signal_connect(_webView, "web-process-terminated", G_CALLBACK(&processTerminated), this);
        g_signal_connect(_webView, "script-dialog", G_CALLBACK(&scriptDialog), this);
        return true;
    }

    void loadURI(const std::string& url) override { webkit_web_view_load_uri(_webView, url.c_str()); }

    void loadHTML(const std::string& html, const std::string& baseURL) override
    {
        webkit_web_view_load_html(_webView, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    }

    void loadBytes(const std::string& data, const std::string& mimeType, const std::string& encoding,
                   const std::string& baseURL) override
    {
        // g_bytes_new copies the data, so the caller's string may go at once, and the explicit
        // size lets zero bytes through. WebKit takes its own reference, which is why ours is
        // dropped right after the call. Empty type, encoding and base URL turn into null, which
        // leaves the choice to WebKit.
        GBytes* bytes = g_bytes_new(data.data(), data.size());
        webkit_web_view_load_bytes(_webView, bytes, mimeType.empty() ? nullptr : mimeType.c_str(),
                                   encoding.empty() ? nullptr : encoding.c_str(),
                                   baseURL.empty() ? nullptr : baseURL.c_str());
        g_bytes_unref(bytes);
    }

    // The data manager belongs to the context that all pages share, so this empties the caches for
    // every page, not just this one. The answer arrives in a later iterate; it holds only a weak
    // reference to _alive, so done is skipped once the page has been destroyed.
    void clearCaches(Done done) override
    {
        struct Pending {
            std::weak_ptr<bool> page;
            Done done;
        };
        WebKitWebsiteDataManager* data =
            webkit_web_context_get_website_data_manager(webkit_web_view_get_context(_webView));
        // The time span of 0 means everything, whatever its age. The error is not asked for in the
        // finish call, so done also follows a clearing that failed.
        webkit_website_data_manager_clear(
            data,
            static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE), 0,
            nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                const std::shared_ptr<bool> alive = pending->page.lock();
                if (alive && *alive && pending->done) pending->done();
            },
            new Pending{_alive, std::move(done)});
    }

    void stopLoading() override { webkit_web_view_stop_loading(_webView); }
    void reload() override { webkit_web_view_reload(_webView); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(_webView); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(_webView); }
    void goBack() override { webkit_web_view_go_back(_webView); }
    void goForward() override { webkit_web_view_go_forward(_webView); }

    std::string getURL() const override
    {
        const char* uri = webkit_web_view_get_uri(_webView);
        // WebKit gives null before the first load, and a std::string must not be built from null.
        return uri != nullptr ? uri : "";
    }

    bool isLoading() const override { return webkit_web_view_is_loading(_webView); }

    void evaluateJavaScript(const std::string& script, ScriptDone done) override
    {
        // The callback travels through C as a plain pointer, so it is moved to the heap; the
        // unique_ptr in the answer takes it back and frees it on every path.
        auto* pending = new ScriptDone(std::move(done));
        webkit_web_view_run_javascript(
            _webView, script.c_str(), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<ScriptDone> done(static_cast<ScriptDone*>(data));
                GError* error = nullptr;
                WebKitJavascriptResult* value =
                    webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                // A null value means the script failed or could not run, and the error then holds
                // the message. A script that yields undefined still counts as success, with the
                // text "undefined".
                const bool ok = value != nullptr;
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
                if (*done) (*done)(ok, text);
            },
            pending);
    }

    void setBackgroundTransparent() override
    {
        WebKitColor clear = {0.0, 0.0, 0.0, 0.0};
        webkit_web_view_set_background_color(_webView, &clear);
    }

    void setVisible(bool visible) override
    {
        if (visible)
            wpe_view_backend_add_activity_state(backend(), wpe_view_activity_state_visible);
        else
            wpe_view_backend_remove_activity_state(backend(), wpe_view_activity_state_visible);
    }

    void setSize(uint32_t width, uint32_t height, float scale) override
    {
        // The scale goes first, so the new size is laid out at the right density. A size of 400 by
        // 300 at scale 2 gives a picture of 800 by 600 pixels.
        wpe_view_backend_dispatch_set_device_scale_factor(backend(), scale);
        wpe_view_backend_dispatch_set_size(backend(), width, height);
    }

    void pointer(int x, int y, bool button, bool pressed) override
    {
        // A drag is a move with pressed set: button false and pressed true give a motion event
        // with button 0, state 1 and the button1 modifier. A release has button true and pressed
        // false: button 1, state 0, no modifier.
        wpe_input_pointer_event event = {};
        event.type = button ? wpe_input_pointer_event_type_button : wpe_input_pointer_event_type_motion;
        event.time = timeNow();
        event.x = x;
        event.y = y;
        event.button = button ? 1 : 0;
        event.state = pressed ? 1 : 0;
        event.modifiers = pressed ? wpe_input_pointer_modifier_button1 : 0;
        wpe_view_backend_dispatch_pointer_event(backend(), &event);
    }

    void scroll(int x, int y, float dx, float dy) override
    {
        wpe_input_axis_2d_event event = {};
        // The 2d bit tells WebKit that the base it receives is the head of the larger struct, so
        // that it reads x_axis and y_axis; the smooth bit marks the amounts as distances, not
        // wheel steps.
        event.base.type = static_cast<wpe_input_axis_event_type>(wpe_input_axis_event_type_mask_2d |
                                                                 wpe_input_axis_event_type_motion_smooth);
        event.base.time = timeNow();
        event.base.x = x;
        event.base.y = y;
        event.x_axis = dx;
        event.y_axis = dy;
        wpe_view_backend_dispatch_axis_event(backend(), &event.base);
    }

    // The callback lives on the heap until GLib's destroy function deletes it, which happens both
    // after firing and after cancelTimer, so neither path may free it as well. The page keeps no
    // list of its timers, and deleting the page does not cancel them. Once a timer has fired its
    // id is gone and must not be passed to cancelTimer.
    unsigned int addTimer(unsigned int seconds, Done done) override
    {
        return g_timeout_add_seconds_full(
            G_PRIORITY_DEFAULT, seconds,
            [](gpointer data) -> gboolean {
                (*static_cast<Done*>(data))();
                return G_SOURCE_REMOVE;
            },
            new Done(std::move(done)), [](gpointer data) { delete static_cast<Done*>(data); });
    }

    void cancelTimer(unsigned int id) override { g_source_remove(id); }

    void* nativeHandle() const override { return _webView; }

private:
    wpe_view_backend* backend() const
    {
        return webkit_web_view_backend_get_wpe_backend(webkit_web_view_get_backend(_webView));
    }

    // Called for each frame the web process has painted. The pixels belong to the web process's
    // buffer and are lent to the client only during pageImage, so a client that needs them longer
    // must copy them. A frame without an owner, without shared memory or in another format is
    // skipped.
    static void exportShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer)
    {
        auto* exported = static_cast<Exported*>(data);
        wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
        if (exported->owner != nullptr && shm != nullptr) {
            const uint32_t format = wl_shm_buffer_get_format(shm);
            if (format == WL_SHM_FORMAT_ARGB8888 || format == WL_SHM_FORMAT_XRGB8888) {
                // The access bracket lets libwayland catch the fault that reading would raise if
                // the web process shrank the memory meanwhile, so all reading has to stay inside
                // it.
                wl_shm_buffer_begin_access(shm);
                exported->owner->_client->pageImage(static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)),
                                                    wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                                                    wl_shm_buffer_get_stride(shm), format == WL_SHM_FORMAT_XRGB8888);
                wl_shm_buffer_end_access(shm);
            }
        }
        // Both calls are made for skipped frames too: the release gives the buffer back for reuse,
        // and WebKit waits for the completion before it sends another frame.
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(exported->exportable, buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(exported->exportable);
    }

    // The exportable goes first because its callbacks are handed this record.
    static void destroyBackend(void* data)
    {
        auto* exported = static_cast<Exported*>(data);
        wpe_view_backend_exportable_fdo_destroy(exported->exportable);
        delete exported;
    }

    static gboolean decidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, WPEWebPage* self)
    {
        // A response decision is not a navigation decision, so the cast below would not fit it.
        // FALSE leaves it to WebKit's default.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        const bool allow = self->_client->decideNavigation(
            uri != nullptr ? uri : "", newWindow ? WebPageClient::Navigation::NEW_WINDOW : WebPageClient::Navigation::PAGE);
        // No second window is ever opened: a page asking for one gets nothing beyond the decision's callbacks.
        if (allow && !newWindow)
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void loadChanged(WebKitWebView* /*view*/, WebKitLoadEvent event, WPEWebPage* self)
    {
        // Redirects and commits are not passed on.
        if (event == WEBKIT_LOAD_STARTED) self->_client->loadStarted();
        if (event == WEBKIT_LOAD_FINISHED) self->_client->loadFinished();
    }

    static gboolean loadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, const char* uri, GError* error,
                               WPEWebPage* self)
    {
        self->_client->loadFailed(uri != nullptr ? uri : "", error->message);
        // Handled: WebKit's own error page would load and finish as if the page had come.
        return TRUE;
    }

    static void processTerminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason, WPEWebPage* self)
    {
        self->_client->webProcessEnded(terminationReason(reason));
    }

    static gboolean scriptDialog(WebKitWebView* /*view*/, WebKitScriptDialog* dialog, WPEWebPage* self)
    {
        // FALSE leaves confirm, prompt and the other dialogs to WebKit's own handling.
        if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
        self->_client->scriptAlert(webkit_script_dialog_get_message(dialog));
        return TRUE;
    }

    WebPageClient* _client;
    WebKitWebView* _webView = nullptr;
    Exported* _exported = nullptr;
    // Async answers check it before reaching back into this page.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class WPEWebBackend : public WebBackend {
public:
    // False (logged) when WebKit's back end cannot start here.
    bool start()
    {
        const char* failure = nullptr;
        // The library has to be chosen before any other use of the back end, and the second step
        // runs only if the first worked.
        if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1"))
            failure = "the FDO back end library cannot be loaded";
        else if (!wpe_fdo_initialize_shm())
            failure = "the FDO back end cannot start its compositor";
        if (failure != nullptr) {
            logLine(std::string("NativeWebView: WebKit cannot start (") + failure +
                    "); every page load reports failure");
            return false;
        }
        // Nothing is kept on disk: every run (and every test process) starts from empty caches.
        _context = webkit_web_context_new_ephemeral();
        return true;
    }

    // The caller owns the page and deletes it through WebPage.
    WebPage* createPage(WebPageClient* client) override
    {
        auto* page = new (std::nothrow) WPEWebPage(client);
        if (page != nullptr && page->init(_context)) return page;
        delete page;
        return nullptr;
    }

    // Makes one pass over GLib's default context, where page signals, timers, script answers and
    // new pictures are delivered; nothing reaches a client if this is not called regularly.
    void iterate() override { g_main_context_iteration(nullptr, FALSE); }

private:
    WebKitWebContext* _context = nullptr;
};

} // namespace

} // namespace engine

BQ_BACKEND_ENTRY void* bq7_web_backend(engine::BackendLogFunction log)
{
    // Set before start so that its failure can be logged. The statics make start run once, and
    // later calls repeat its answer, null included.
    engine::s_log = log;
    static engine::WPEWebBackend backend;
    static const bool started = backend.start();
    // The cast to the interface comes before the pointer turns into void*, since the receiver
    // turns it back into a WebBackend.
    return started ? static_cast<engine::WebBackend*>(&backend) : nullptr;
}
