// engine::GLViewImpl: the concrete GL view on Linux, over an SDL2 window or a headless EGL surface.
//
// The frame driver makes the context current, pumps events (pollEvents), asks isVisible and
// windowShouldClose, and presents with swapBuffers; the surface feeds touches, the back key,
// typed text and resizes back into the view.
#pragma once

#include "engine/foundation/IMEDelegate.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/GLSurface.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GLViewImpl : public GLView {
public:
    // A view over a new resizable window of width x height window units; autoreleased, null on failure.
    static GLViewImpl* createWithSDLWindow(const std::string& title, int width, int height);
    // A view drawing into a width x height offscreen framebuffer (with the null render back end: a view of that
    // size that draws nothing); autoreleased, null on failure.
    static GLViewImpl* createHeadless(int width, int height);

    // Closes the surface and releases this view (the director's reference).
    void end() override;
    bool isOpenGLReady() override { return _surface != nullptr; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    bool windowShouldClose() override;
    // Hands the surface's pending input to this view.
    void pollEvents() override;
    // Both scales become the factor; always true.
    bool setContentScaleFactor(float scaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    // The visible rect less the insets, in design points; the visible rect without insets.
    Rect getSafeAreaRect() const override;
    // Insets in window points, as a notched screen has them; a new view takes them from $BQ_SAFE_AREA
    // ("left,bottom,right,top"), none when it is unset or not four numbers of at least 0 (logged).
    void setSafeAreaInsets(float left, float bottom, float right, float top);
    // Reads "left,bottom,right,top" into the four insets; false for anything else.
    static bool parseSafeAreaInsets(const std::string& text, float insets[4]);

    // The surface (a GLSurface), or null after end.
    void* getEAGLView() const override { return _surface.get(); }

    // For the frame driver.
    bool makeContextCurrent();
    bool isContextCurrent() const;
    bool isVisible() const;
    bool hasVSync() const;

    // From the surface: the Escape key going down or up, dispatched as the back key.
    void handleBackKey(bool pressed);
    // From the surface: the drawable changed size; the design resolution is laid onto the new frame.
    void handleSurfaceResize(int width, int height);

    // Text input reaches the IME dispatcher only while the keyboard is open (setIMEKeyboardState).
    // From the surface: committed text, UTF-8 of length bytes; the marked text is dropped first.
    void handleTextInput(const char* text, size_t length);
    // From the surface: Backspace; the marked text is dropped first.
    void handleDeleteBackward();
    // From the surface: the text being composed; empty when composing ended.
    void handleMarkedText(const std::string& text);
    // The text being composed (shown by text fields, not yet typed); empty when none.
    const std::string& getMarkedText() const { return _markedText; }
    // Commits the text being composed as typed text.
    void unmarkText();
    bool isKeyboardShown() const { return _keyboardShown; }
    // Just above the keyboard while it shows, in view points with y down; zero otherwise.
    const Rect& getCaretRect() const { return _caretRect; }

    // RGBA of the frame being drawn, bottom row first; empty after end.
    std::vector<uint8_t> readPixels();
    // Writes the frame being drawn as a PNG file.
    [[nodiscard]] bool saveScreenshot(const std::string& path);
    // Reads the frame being drawn now and writes it as a PNG file on another thread, so that the caller goes on
    // meanwhile; the future answers whether the file was written.
    std::future<bool> saveScreenshotInBackground(const std::string& path);

protected:
    GLViewImpl() = default;
    // Takes the surface; frame and design size become its pixel size. False for a null surface.
    bool initWithSurface(std::unique_ptr<GLSurface> surface);

private:
    static GLViewImpl* createWithSurface(std::unique_ptr<GLSurface> surface);

    std::unique_ptr<GLSurface> _surface;
    // Left, bottom, right, top.
    float _safeAreaInsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Text input.
    void postKeyboardShow();
    void postKeyboardHide();
    // The keyboard of a desktop has no frame: a zero-height strip along the bottom of the view.
    IMEKeyboardNotificationInfo makeKeyboardInfo() const;
    bool _textInputActive = false;
    bool _keyboardShown = false;
    std::string _markedText;
    Rect _caretRect;
};

} // namespace engine
