/*
 * Drives a real SDL window through the engine's view and checks what comes out: GL buffers and
 * pixels, touches, keys, frame size, visibility and close requests. The input tests push made-up
 * SDL events into SDL's queue, call pollEvents once and compare the strings the recording view
 * stored in heard, so the order of events is checked along with their content. Mouse positions go
 * in as window units and come out as design points, half as large under the fixture's layout.
 * Resizing and hiding wait in a polling loop instead, because the window system answers in its own
 * time.
 */
#include "engine/platform/linux/SDLWindowSurface.h"

#include "engine/foundation/Director.h"
#include "tests/engine/platform/linux/RecordingGLViewImpl.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine::ResolutionPolicy;
using engine::Size;

// A 320 x 240 window; the design area is 160 x 120 under FIT_ALL, so a point is two pixels.
class SDLWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        view = bqtest::RecordingGLViewImpl::create(engine::SDLWindowSurface::create("window test", 320, 240));
        ASSERT_NE(view, nullptr) << "no window: is a display (xvfb-run) there?";
        // Both axes give the same ratio, 320 / 160 = 240 / 120 = 2, so converted positions carry
        // no border offset.
        view->setDesignResolutionSize(160, 120, ResolutionPolicy::FIT_ALL);
        view->pollEvents(); // the window's own start-up events
        // Tests compare the whole of heard, so anything the start-up events left there would break
        // them.
        view->heard.clear();
    }

    void TearDown() override
    {
        // gtest calls TearDown even when the assertion in SetUp failed, and view is still null
        // then.
        if (view != nullptr) view->release();
    }

    // SDL_Event is a union: motion and button events lay out their fields differently, so the
    // position must be written through the member that matches the type. The button argument is
    // ignored for motion.
    static void pushMouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.x = x;
            event.button.y = y;
            event.button.button = button;
        }
        // SDL copies the event into its queue, so the local may go out of scope before the poll.
        SDL_PushEvent(&event);
    }

    // SDL gives finger positions as fractions of the window, not in window units: x = 0.25 is 80
    // of 320 units, which is 40 points.
    static void pushFinger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        SDL_PushEvent(&event);
    }

    static void pushWheel(float notches, int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.preciseY = notches;
        // The whole-number field loses any fraction by truncation, while preciseY keeps it.
        event.wheel.y = static_cast<Sint32>(notches);
        event.wheel.direction = direction;
        event.wheel.mouseX = x;
        event.wheel.mouseY = y;
        SDL_PushEvent(&event);
    }

    static void pushKey(Uint32 type, SDL_Keycode key, Uint8 repeat = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.repeat = repeat;
        SDL_PushEvent(&event);
    }

    // Pumps until the condition holds or a second has passed.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        // The condition is tested before each wait, so one that already holds costs no delay.
        for (int i = 0; i < 100 && !condition(); ++i) {
            SDL_Delay(10);
            view->pollEvents();
        }
        // The loop stops at i = 100 without testing the condition again, so this call covers what
        // the last poll brought.
        return condition();
    }

    bqtest::RecordingGLViewImpl* view = nullptr;
};

TEST_F(SDLWindowTest, OpensAnES2ContextWithTheRequestedBuffers)
{
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_TRUE(view->isContextCurrent());
    EXPECT_TRUE(view->getFrameSize().equals(Size(320, 240)));
    EXPECT_EQ(view->getContentScaleFactor(), 1.0f);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // that leaves the version number open.
    EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
    GLint depth = 0, stencil = 0, alpha = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_GE(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(alpha, 8);
}

TEST_F(SDLWindowTest, ClearsSwapsAndReadsBack)
{
    ASSERT_TRUE(view->makeContextCurrent());
    const uint8_t colours[2][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
    for (const auto& colour : colours) {
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Pixels are read before the swap, since the back buffer's content is generally undefined
        // after it. The second colour shows that drawing still works after a swap and that no old
        // image is read.
        const std::vector<uint8_t> pixels = view->readPixels();
        ASSERT_EQ(pixels.size(), 320u * 240u * 4u);
        // Row 120, column 160, four bytes a pixel: (38400 + 160) * 4 = 154240.
        const size_t centre = (120u * 320u + 160u) * 4u;
        EXPECT_EQ(pixels[centre], colour[0]);
        EXPECT_EQ(pixels[centre + 1], colour[1]);
        EXPECT_EQ(pixels[centre + 2], colour[2]);
        view->swapBuffers();
        view->pollEvents();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(view->windowShouldClose());
}

// Only the left button touches; moving without it pressed is no touch; the id is the same every time.
TEST_F(SDLWindowTest, MouseIsOneTouchWithAStableId)
{
    pushMouse(SDL_MOUSEMOTION, 10, 10);
    pushMouse(SDL_MOUSEBUTTONDOWN, 100, 50);
    pushMouse(SDL_MOUSEMOTION, 120, 60);
    // A right press in the middle of the drag must neither end the touch nor start a second one.
    pushMouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    pushMouse(SDL_MOUSEBUTTONUP, 130, 70);
    pushMouse(SDL_MOUSEMOTION, 140, 80);
    pushMouse(SDL_MOUSEBUTTONDOWN, 20, 40);
    pushMouse(SDL_MOUSEBUTTONUP, 20, 40);
    view->pollEvents();
    EXPECT_EQ(view->heard, (std::vector<std::string>{"began 0 (50,25)", "moved 0 (60,30)", "ended 0 (65,35)",
                                                     "began 0 (10,20)", "ended 0 (10,20)"}));
}

TEST_F(SDLWindowTest, FingersAreSeparateTouchesBesideTheMouse)
{
    pushFinger(SDL_FINGERDOWN, 11, 0.5f, 0.5f);
    pushMouse(SDL_MOUSEBUTTONDOWN, 32, 24);
    pushFinger(SDL_FINGERDOWN, 12, 0.25f, 0.25f);
    pushFinger(SDL_FINGERMOTION, 11, 0.75f, 0.5f);
    pushFinger(SDL_FINGERUP, 11, 0.75f, 0.5f);
    // Finger 11 has lifted, so its id 0 is free again and finger 13 gets it, while the mouse still
    // holds 1 and finger 12 holds 2.
    pushFinger(SDL_FINGERDOWN, 13, 0.0f, 0.0f);
    pushFinger(SDL_FINGERUP, 12, 0.25f, 0.25f);
    pushMouse(SDL_MOUSEBUTTONUP, 32, 24);
    view->pollEvents();
    EXPECT_EQ(view->heard, (std::vector<std::string>{"began 0 (80,60)", "began 1 (16,12)", "began 2 (40,30)",
                                                     "moved 0 (120,60)", "ended 0 (120,60)", "began 0 (0,0)",
                                                     "ended 2 (40,30)", "ended 1 (16,12)"}));
}

// Window (80, 60) is the point (40, 30); the fingers start 100 window units (50 points) either side of it and
// spread (or close) by 1.1 per notch.
TEST_F(SDLWindowTest, WheelIsATwoFingerPinchAboutThePointer)
{
    // Offsets start at 50 points: one notch gives 50 * 1.1 = 55, two give 50 * 1.21 = 60.5, and
    // one back gives 50 / 1.1, about 45.45. A flipped direction reverses the sign, so -1 spreads
    // like +1.
    struct Case {
        float notches;
        Uint32 direction;
        float offset; // each finger's distance from the pointer after the notches, in points
    } const cases[] = {
        {1.0f, SDL_MOUSEWHEEL_NORMAL, 55.0f},
        {-1.0f, SDL_MOUSEWHEEL_NORMAL, 50.0f / 1.1f},
        {-1.0f, SDL_MOUSEWHEEL_FLIPPED, 55.0f},
        {2.0f, SDL_MOUSEWHEEL_NORMAL, 60.5f},
    };
    for (const Case& c : cases) {
        view->heard.clear();
        pushWheel(c.notches, 80, 60, c.direction);
        view->pollEvents();
        // Six entries make one whole gesture: two began, two moved, two ended. No finger stays
        // down between wheel events.
        ASSERT_EQ(view->heard.size(), 6u) << c.notches << " notches";
        // 40 - 50 = -10 lies outside the window; the fingers are not clamped to it.
        EXPECT_EQ(view->heard[0], "began 0 (-10,30)");
        EXPECT_EQ(view->heard[1], "began 1 (90,30)");
        const char* phases[] = {"moved", "moved", "ended", "ended"};
        for (int i = 0; i < 4; ++i) {
            char phase[16] = {};
            int id = -1;
            float x = 0.0f;
            float y = 0.0f;
            // The position is parsed rather than compared as text because 50 / 1.1 has no exact
            // decimal form. The width 15 leaves room in phase for the terminating null.
            ASSERT_EQ(std::sscanf(view->heard[2 + i].c_str(), "%15s %d (%f,%f)", phase, &id, &x, &y), 4);
            EXPECT_STREQ(phase, phases[i]);
            EXPECT_EQ(id, i % 2);
            EXPECT_NEAR(x, 40.0f + (i % 2 == 0 ? -c.offset : c.offset), 1e-3f) << c.notches << " notches";
            EXPECT_EQ(y, 30.0f);
        }
    }
}

// The wheel adds no fingers to a drag, and a wheel without a vertical turn is no pinch.
TEST_F(SDLWindowTest, WheelDoesNothingWhileTheMouseTouchesOrWithoutATurn)
{
    pushMouse(SDL_MOUSEBUTTONDOWN, 100, 50);
    // This turn arrives between press and release, so it must leave no trace; the later one comes
    // with the mouse up but has zero notches.
    pushWheel(1.0f, 80, 60);
    pushMouse(SDL_MOUSEBUTTONUP, 100, 50);
    pushWheel(0.0f, 80, 60);
    view->pollEvents();
    EXPECT_EQ(view->heard, (std::vector<std::string>{"began 0 (50,25)", "ended 0 (50,25)"}));
}

TEST_F(SDLWindowTest, EscapeIsTheBackKey)
{
    pushKey(SDL_KEYDOWN, SDLK_a);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, 1);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_a);
    view->pollEvents();
    // The letter key and the auto-repeated Escape press yield nothing. The 6 is the numeric value
    // of the key code the listener received.
    EXPECT_EQ(view->heard, (std::vector<std::string>{"key 6 pressed", "key 6 released"}));
}

TEST_F(SDLWindowTest, ResizingTheWindowLaysTheDesignOntoTheNewFrame)
{
    view->setDesignResolutionSize(160, 120, ResolutionPolicy::MATCH_WIDTH);
    // The view's context is current on this thread, which lets SDL hand back its window without an
    // accessor on the view.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 480, 240);
    ASSERT_TRUE(pumpUntil([this] { return view->getFrameSize().equals(Size(480, 240)); }));
    // The width sets the scale, 480 / 160 = 3, and the design height follows from it as 240 / 3 =
    // 80 instead of the 120 asked for.
    EXPECT_FLOAT_EQ(view->getScaleX(), 3.0f);
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(160, 80)));
    EXPECT_TRUE(engine::Director::getInstance()->getWinSize().equals(Size(160, 80)));
}

TEST_F(SDLWindowTest, HidingAndClosingAreReported)
{
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(view->isVisible());
    SDL_HideWindow(window);
    EXPECT_TRUE(pumpUntil([this] { return !view->isVisible(); }));
    // The quit request is pushed as an event, so a single poll is enough, unlike hiding, which
    // waits for the window system.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    view->pollEvents();
    EXPECT_TRUE(view->windowShouldClose());
}

} // namespace
