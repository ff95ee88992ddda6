/*
 * Tests text rendering into RGBA bitmaps, screen density, the screen saver switch, accelerometer
 * delivery and game controller connections. Text cases share one path: definition builds the font
 * settings, render copies the result into a Bitmap, and inkBox or inkRowBands measure where alpha
 * is above zero. Checks therefore rest on positions, colours and equality between two renders, not
 * on stored images. The controller and accelerometer cases work through singletons of the process
 * and destroy them at the end, so that callbacks and settings do not reach the next case.
 */
#include "engine/platform/Device.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerAcceleration.h"
#include "engine/platform/linux/ApplicationLinux.h"
#include "engine/platform/linux/ENAccelerometerDispatcher.h"
#include "engine/platform/linux/GCControllerConnectionEventHandler.h"
#include "engine/platform/linux/GameControllers.h"
#include "engine/platform/linux/SystemFontRenderer.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Copy of one render: four bytes per pixel with alpha last, the top row first, no padding between
// rows. When ok is false, pixels is empty and at must not be called.
struct Bitmap {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    // There is no bounds check, so x and y must lie inside the bitmap. In a bitmap 200 wide, pixel
    // (3, 2) starts at byte (2 * 200 + 3) * 4 = 1612.
    const unsigned char* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Renders and checks what every successful result must satisfy. It returns a value, so it can use
// only the EXPECT macros; ASSERT needs a void function. Callers check ok themselves before
// touching pixels.
Bitmap render(const std::string& text, const FontDefinition& definition,
              Device::TextAlign align = Device::TextAlign::TOP_LEFT)
{
    Bitmap bitmap;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text, definition, align, bitmap.width, bitmap.height, premultiplied);
    bitmap.ok = !data.isNull();
    if (bitmap.ok) {
        EXPECT_TRUE(premultiplied);
        // The pixel loops in the cases below index by width and height alone, so the data must be
        // exactly that large, without row padding.
        EXPECT_EQ(data.getSize(), static_cast<std::int64_t>(bitmap.width) * bitmap.height * 4);
        bitmap.pixels.assign(data.getBytes(), data.getBytes() + data.getSize());
    }
    return bitmap;
}

// Zero dimensions mean no box: the bitmap takes the text's own size. Colour, alpha, stroke and
// overflow keep the defaults of FontDefinition unless a case changes them afterwards.
FontDefinition definition(int size, const std::string& fontName = "", Size dimensions = Size::ZERO)
{
    FontDefinition def;
    def._fontName = fontName;
    def._fontSize = size;
    def._dimensions = dimensions;
    return def;
}

// Bounds of the pixels with any alpha; empty (minX > maxX) without ink.
struct InkBox {
    // The minimums start above any real coordinate and the maximums below zero, so the first ink
    // pixel sets all four, and a box that met no ink still reads as empty.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool empty() const { return maxX < minX; }
    // Bounds are inclusive pixel indexes: ink in columns 10 to 13 has its centre at 11.5.
    float centreX() const { return (minX + maxX) * 0.5f; }
    float centreY() const { return (minY + maxY) * 0.5f; }
};

// Any alpha above zero counts, so faint antialiased edge pixels widen the box. Both ends are
// inclusive, which is why a height is maxY - minY + 1.
InkBox inkBox(const Bitmap& bitmap)
{
    InkBox box;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.at(x, y)[3] == 0) continue;
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
        }
    }
    return box;
}

// Rows that hold ink, as runs of consecutive rows.
int inkRowBands(const Bitmap& bitmap)
{
    // A band is counted where an ink row follows a blank one or the top edge: blank, ink, ink,
    // blank, ink gives 2.
    int bands = 0;
    bool previous = false;
    for (int y = 0; y < bitmap.height; ++y) {
        bool ink = false;
        for (int x = 0; x < bitmap.width && !ink; ++x) ink = bitmap.at(x, y)[3] != 0;
        if (ink && !previous) ++bands;
        previous = ink;
    }
    return bands;
}


// Pumps SDL's events through the controllers until the condition holds; false when it never does.
bool pumpControllerEvents(GameControllers& controllers, const std::function<bool()>& condition)
{
    // At most 200 rounds with 5 ms between them, so about a second of sleep before giving up. Each
    // round empties SDL's queue completely before the condition is looked at again.
    for (int i = 0; i < 200 && !condition(); ++i) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) (void)controllers.handleEvent(event);
        if (!condition()) SDL_Delay(5);
    }
    return condition();
}

TEST(DeviceControllerTest, ControllersPluggedInAndOutReachTheConnectionHandler)
{
    GameControllers controllers;
    ASSERT_TRUE(controllers.init());
    auto* handler = GCControllerConnectionEventHandler::getInstance();
    std::vector<void*> connected;
    std::vector<void*> disconnected;
    // Registered before the device is attached, so the connection cannot slip past unobserved. The
    // pointers are only collected and compared, never dereferenced.
    handler->observerConnection([&](void* c) { connected.push_back(c); }, [&](void* c) { disconnected.push_back(c); });

    // A virtual gamepad with 6 axes, 15 buttons and no hats stands in for hardware. The returned
    // device index is what the detach below needs.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(pumpControllerEvents(controllers, [&] { return !connected.empty(); }));
    EXPECT_EQ(connected.size(), 1u);
    EXPECT_NE(connected[0], nullptr);
    EXPECT_EQ(controllers.getControllerCount(), 1);
    EXPECT_TRUE(disconnected.empty());

    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    ASSERT_TRUE(pumpControllerEvents(controllers, [&] { return !disconnected.empty(); }));
    EXPECT_EQ(disconnected, connected) << "the same controller object goes";
    EXPECT_EQ(controllers.getControllerCount(), 0);
    // The callbacks hold references to this case's local vectors, so the handler has to go before
    // they do.
    GCControllerConnectionEventHandler::destroyInstance();
}

// A controller's accelerometer reading in m/s² arrives in g, at most once per interval, and only while enabled.
TEST(DeviceControllerTest, ControllerAccelerometerReadingsArriveInG)
{
    std::vector<Acceleration> heard;
    // Stores a copy of the reading, so the checks do not depend on how long the event's own object
    // lives.
    auto* listener = EventListenerAcceleration::create([&heard](Acceleration* acc, Event*) { heard.push_back(*acc); });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    GameControllers controllers;
    // Hands a made-up sensor event straight to the controllers, past SDL's queue. Time is
    // therefore whatever the event's timestamp says, and the interval can be tested without
    // sleeping. The event must count as handled even when its reading is not passed on.
    auto reading = [&controllers](float x, float y, float z, Uint64 microseconds) {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_CONTROLLERSENSORUPDATE;
        event.csensor.sensor = SDL_SENSOR_ACCEL;
        event.csensor.data[0] = x;
        event.csensor.data[1] = y;
        event.csensor.data[2] = z;
        event.csensor.timestamp_us = microseconds;
        EXPECT_TRUE(controllers.handleEvent(event));
    };
    reading(0.0f, SDL_STANDARD_GRAVITY, 0.0f, 1000000);
    EXPECT_TRUE(heard.empty()) << "silent while the accelerometer is off";

    Device::setAccelerometerInterval(0.05f);
    Device::setAccelerometerEnabled(true);
    // With an interval of 0.05 s, the reading at 2.00 s is delivered, the one at 2.02 s is
    // dropped, and the one at 2.06 s is delivered because 60 ms have passed since the last
    // delivery. Dividing by standard gravity turns the first into 0.25, -1 and 0.5.
    reading(SDL_STANDARD_GRAVITY / 4.0f, -SDL_STANDARD_GRAVITY, SDL_STANDARD_GRAVITY / 2.0f, 2000000);
    reading(0.0f, 0.0f, 0.0f, 2020000); // inside the interval
    reading(SDL_STANDARD_GRAVITY, 0.0f, 0.0f, 2060000);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[0].x, 0.25, 1e-6);
    EXPECT_NEAR(heard[0].y, -1.0, 1e-6);
    EXPECT_NEAR(heard[0].z, 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(heard[0].timestamp, 2.0);
    EXPECT_NEAR(heard[1].x, 1.0, 1e-6);

    Device::setAccelerometerEnabled(false);
    // Almost a second after the last delivery, so the interval would let it through; only the
    // switch can hold it back.
    reading(0.0f, 0.0f, SDL_STANDARD_GRAVITY, 3000000);
    EXPECT_EQ(heard.size(), 2u);
    // The listener writes into the local vector by reference and must not stay registered beyond
    // this case.
    dispatcher->removeEventListener(listener);
    ENAccelerometerDispatcher::destroySharedAccelerometerDispatcher();
}

} // namespace

TEST(DeviceTest, HiAtSize20GivesTheReportedSizeWithInkInside)
{
    const Bitmap bitmap = render("Hi", definition(20));
    ASSERT_TRUE(bitmap.ok);
    // Unbounded: the bitmap is the text's own size, one line of a 20-pixel font.
    EXPECT_GT(bitmap.width, 10);
    // The ranges are loose because the exact size depends on the font's own metrics.
    EXPECT_LT(bitmap.width, 40);
    EXPECT_GE(bitmap.height, 20);
    EXPECT_LE(bitmap.height, 30);
    const InkBox ink = inkBox(bitmap);
    ASSERT_FALSE(ink.empty());
    // A capital letter of a 20-pixel font is about 14 pixels tall.
    EXPECT_GE(ink.maxY - ink.minY + 1, 12);
}

// One alignment code with the place where its ink is expected. The two numbers choose the check to
// run and are independent of the enum's values.
struct AlignCase {
    const char* name;
    Device::TextAlign align;
    int horizontal; // -1 left, 0 centre, 1 right
    int vertical;   // -1 top, 0 centre, 1 bottom
};

class DeviceAlignmentTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(DeviceAlignmentTest, PlacesTheInkInTheBox)
{
    const AlignCase c = GetParam();
    const Bitmap bitmap = render("Hi", definition(20, "", Size(200, 60)), c.align);
    ASSERT_TRUE(bitmap.ok);
    EXPECT_EQ(bitmap.width, 200);
    EXPECT_EQ(bitmap.height, 60);
    const InkBox ink = inkBox(bitmap);
    ASSERT_FALSE(ink.empty());
    // Columns run from 0 to 199. The few pixels of slack leave room for the blank space a glyph
    // carries at its sides.
    switch (c.horizontal) {
    case -1: EXPECT_LE(ink.minX, 4); break;
    case 0: EXPECT_NEAR(ink.centreX(), 100.0f, 3.0f); break;
    default: EXPECT_GE(ink.maxX, 194); break;
    }
    switch (c.vertical) {
    case -1: EXPECT_LT(ink.centreY(), 16.0f); break;
    case 0: EXPECT_NEAR(ink.centreY(), 30.0f, 4.0f); break;
    default: EXPECT_GT(ink.centreY(), 42.0f); break;
    }
}

// The last argument ends each test's name with the case name instead of an index, as in
// PlacesTheInkInTheBox/TopLeft. GoogleTest requires these names to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllCodes, DeviceAlignmentTest,
                         ::testing::Values(AlignCase{"TopLeft", Device::TextAlign::TOP_LEFT, -1, -1},
                                           AlignCase{"Top", Device::TextAlign::TOP, 0, -1},
                                           AlignCase{"TopRight", Device::TextAlign::TOP_RIGHT, 1, -1},
                                           AlignCase{"Left", Device::TextAlign::LEFT, -1, 0},
                                           AlignCase{"Center", Device::TextAlign::CENTER, 0, 0},
                                           AlignCase{"Right", Device::TextAlign::RIGHT, 1, 0},
                                           AlignCase{"BottomLeft", Device::TextAlign::BOTTOM_LEFT, -1, 1},
                                           AlignCase{"Bottom", Device::TextAlign::BOTTOM, 0, 1},
                                           AlignCase{"BottomRight", Device::TextAlign::BOTTOM_RIGHT, 1, 1}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST(DeviceTest, LineBreakMakesTwoLines)
{
    const Bitmap one = render("Hi", definition(20));
    const Bitmap two = render("Hi\nHi", definition(20));
    ASSERT_TRUE(one.ok);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.width, one.width);
    // The one row of slack allows for a fractional line height that is rounded up once per bitmap:
    // 23.3 would give 24 for one line but 47, not 48, for two.
    EXPECT_GE(two.height, 2 * one.height - 1);
    EXPECT_LE(two.height, 2 * one.height);
    // The H spans the gap between the dot and the stem of the i, so one line of this text is a
    // single run of rows.
    EXPECT_EQ(inkRowBands(one), 1);
    EXPECT_EQ(inkRowBands(two), 2);
}

TEST(DeviceTest, WrapsWordsToTheBoxWidth)
{
    const std::string text = "wrap these words";
    const Bitmap unbounded = render(text, definition(20));
    // A height of 0 leaves that side free: the width is fixed at 100 and the bitmap grows
    // downwards with the lines.
    const Bitmap wrapped = render(text, definition(20, "", Size(100, 0)));
    ASSERT_TRUE(unbounded.ok);
    ASSERT_TRUE(wrapped.ok);
    // If the text fitted into 100 pixels on one line, the checks below would say nothing about
    // wrapping.
    ASSERT_GT(unbounded.width, 100);
    EXPECT_EQ(wrapped.width, 100);
    EXPECT_EQ(inkRowBands(unbounded), 1);
    EXPECT_GE(inkRowBands(wrapped), 2);
    EXPECT_GE(wrapped.height, 2 * unbounded.height - 1);
    // Whole words move to the next line: nothing is cut at the right edge.
    EXPECT_LT(inkBox(wrapped).maxX, 99);
}

TEST(DeviceTest, FontIsFoundByItsBareNameAndUnknownNamesFallBackToTheSystemFont)
{
    // Narrow letters make the two faces easy to tell apart: the width check at the end asks for
    // more than 8 extra pixels over four letters, so over 2 per letter.
    const std::string text = "iiii";
    const Bitmap system = render(text, definition(20, ""));
    const Bitmap unknown = render(text, definition(20, "NoSuchFontAnywhere"));
    const Bitmap sans = render(text, definition(20, "DejaVuSans"));
    const Bitmap mono = render(text, definition(20, "DejaVuSansMono"));
    const Bitmap monoPath = render(text, definition(20, "fonts/DejaVuSansMono.ttf"));
    ASSERT_TRUE(system.ok && unknown.ok && sans.ok && mono.ok && monoPath.ok);
    EXPECT_EQ(unknown.pixels, system.pixels);
    // The system font is expected to draw the same pixels as DejaVuSans, so this name and the
    // fallback cannot be told apart here; the monospaced name shows that a bare name really
    // selects a font.
    EXPECT_EQ(sans.pixels, system.pixels);
    EXPECT_EQ(monoPath.pixels, mono.pixels);
    // A monospaced "i" is much wider than a proportional one.
    EXPECT_GT(mono.width, system.width + 8);
}

TEST(DeviceTest, AnInstalledFontThatDoesNotLoadFallsBackToTheSystemFont)
{
    bqtest::ScopedHome home;
    home.dir().write("data/fonts/BrokenFace.ttf", "not a font at all");
    // Shows that the lookup does find the broken file, so the fallback below comes from the failed
    // load and not from an unknown name.
    ASSERT_EQ(SystemFontRenderer::findInstalledFont("BrokenFace"), home.dataHome() + "fonts/BrokenFace.ttf");
    const Bitmap broken = render("Hi", definition(20, "BrokenFace"));
    const Bitmap system = render("Hi", definition(20));
    ASSERT_TRUE(broken.ok);
    EXPECT_EQ(broken.pixels, system.pixels);
}

// Input that must give no bitmap at all; the alignment and the font name are the same for each
// case.
struct FailureCase {
    const char* name;
    std::string text;
    int fontSize;
    Size dimensions;
};

class DeviceFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DeviceFailureTest, GivesAnEmptyResultAndLeavesTheOutValues)
{
    const FailureCase c = GetParam();
    // Unusual and different start values reveal any write to the out parameters, even of 0, and
    // also a mix-up of the two.
    int width = -7;
    int height = -8;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(c.text, definition(c.fontSize, "", c.dimensions),
                                              Device::TextAlign::CENTER, width, height, premultiplied);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -8);
    EXPECT_FALSE(premultiplied);
}

// The bytes 0xff and 0xfe never occur in valid UTF-8. The huge box needs 40000 * 30000 * 4 =
// 4,800,000,000 bytes, above the 32-bit limit of 4,294,967,295, while a side of 1e10 exceeds that
// limit before anything is multiplied.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFailureTest,
    ::testing::Values(FailureCase{"EmptyText", "", 20, Size::ZERO},
                      FailureCase{"MalformedUtf8", "\xff\xfe", 20, Size::ZERO},
                      FailureCase{"ZeroFontSize", "Hi", 0, Size::ZERO},
                      FailureCase{"NegativeFontSize", "Hi", -3, Size::ZERO},
                      FailureCase{"OnlyALineBreak", "\n", 20, Size::ZERO},
                      // width x height x 4 does not fit in 32 bits
                      FailureCase{"HugeBox", "Hi", 20, Size(40000, 30000)},
                      FailureCase{"BoxBeyondUnsigned", "Hi", 20, Size(1e10f, 1e10f)}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(DeviceTest, NegativeDimensionsMeanNoBox)
{
    const Bitmap negative = render("Hi", definition(20, "", Size(-50, -10)));
    const Bitmap unbounded = render("Hi", definition(20));
    ASSERT_TRUE(negative.ok);
    // Equal widths together with equal pixel data also mean equal heights, as the data is width *
    // height * 4 bytes.
    EXPECT_EQ(negative.width, unbounded.width);
    EXPECT_EQ(negative.pixels, unbounded.pixels);
}

TEST(DeviceTest, FillColourAndAlphaArePremultipliedIntoThePixels)
{
    FontDefinition def = definition(30);
    def._fontFillColor = RGBByteColor(255, 0, 0);
    const Bitmap opaque = render("H", def);
    def._fontFillColor = RGBByteColor(0, 200, 100);
    def._fontAlpha = 128;
    const Bitmap half = render("H", def);
    ASSERT_TRUE(opaque.ok && half.ok);

    int solid = 0;
    for (int i = 0; i < opaque.width * opaque.height; ++i) {
        // Premultiplied full red stores alpha itself in the red byte, on soft edges too: at alpha
        // 90 the pixel is 90, 0, 0, 90.
        const unsigned char* p = &opaque.pixels[i * 4];
        EXPECT_EQ(p[0], p[3]);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        if (p[3] == 255) ++solid;
    }
    // A blank bitmap would pass every check in the loop, so some fully covered pixels are
    // required.
    EXPECT_GT(solid, 20);

    unsigned char maxAlpha = 0;
    for (int i = 0; i < half.width * half.height; ++i) {
        const unsigned char* p = &half.pixels[i * 4];
        maxAlpha = std::max(maxAlpha, p[3]);
        EXPECT_EQ(p[0], 0);
        EXPECT_LE(p[1], p[3]);
        // Pixels fully inside the letter carry the font's alpha. Green is 200 * 128 / 255 = 100.4
        // and blue 100 * 128 / 255 = 50.2, hence 100 and 50 with 1 for rounding.
        if (p[3] == 128) {
            EXPECT_NEAR(p[1], 100, 1);
            EXPECT_NEAR(p[2], 50, 1);
        }
    }
    // No pixel may exceed the font's alpha, and at least one must reach it, which also proves that
    // the colour checks in the loop ran.
    EXPECT_EQ(maxAlpha, 128);
}

TEST(DeviceTest, StrokeOutlinesTheTextInItsColourUnderTheFill)
{
    // Both renders centre the letter in the same box, so their ink edges can be compared directly;
    // without a box the bitmap's size could change with the stroke.
    FontDefinition plain = definition(30, "", Size(80, 50));
    FontDefinition stroked = plain;
    stroked._strokeEnabled = true;
    stroked._strokeColor = RGBByteColor(0, 0, 255);
    stroked._strokeSize = 4.0f;
    const Bitmap without = render("H", plain, Device::TextAlign::CENTER);
    const Bitmap with = render("H", stroked, Device::TextAlign::CENTER);
    ASSERT_TRUE(without.ok && with.ok);
    const InkBox a = inkBox(without);
    const InkBox b = inkBox(with);
    // A 4-pixel stroke centred on the outline reaches 2 pixels beyond it.
    EXPECT_NEAR(a.minX - b.minX, 2, 1);
    EXPECT_NEAR(b.maxX - a.maxX, 2, 1);
    int blue = 0;
    int white = 0;
    for (int i = 0; i < with.width * with.height; ++i) {
        const unsigned char* p = &with.pixels[i * 4];
        // Counts only opaque pixels of pure colour, leaving out the blends where stroke meets
        // fill. The stroke also reaches 2 pixels inwards from the outline, so painted over the
        // fill it would hide much of the thin strokes of the H; the white count guards that order.
        if (p[3] == 255 && p[2] == 255 && p[0] == 0) ++blue;
        if (p[3] == 255 && p[0] == 255 && p[1] == 255) ++white;
    }
    EXPECT_GT(blue, 20);
    EXPECT_GT(white, 20);
}

TEST(DeviceTest, ShrinkRendersAtTheLargestSizeThatFitsTheBox)
{
    const std::string text = "Shrink me";
    const Size box(60, 20);
    int fitting = 0;
    // Finds the expected size the slow way: from 40 downwards, the first size whose unbounded
    // render fits the box in both directions. The loop stops there, and fitting stays 0 if none
    // does.
    for (int size = 40; size > 0 && fitting == 0; --size) {
        const Bitmap free = render(text, definition(size));
        if (free.ok && free.width <= box.width && free.height <= box.height) fitting = size;
    }
    ASSERT_GT(fitting, 4);
    // Had 40 fitted, the shrinking render would have nothing to shrink and the comparison would
    // prove nothing.
    ASSERT_LT(fitting, 40);

    FontDefinition shrink = definition(40, "", box);
    // An overflow of 2 is what asks for shrinking; the font size then acts as the upper limit.
    shrink._overflow = 2;
    const Bitmap shrunk = render(text, shrink);
    // Uses the same box as the shrunk render, so the pixels can be equal only if the chosen size
    // matches.
    const Bitmap expected = render(text, definition(fitting, "", box));
    ASSERT_TRUE(shrunk.ok && expected.ok);
    EXPECT_EQ(shrunk.width, 60);
    EXPECT_EQ(shrunk.height, 20);
    EXPECT_EQ(shrunk.pixels, expected.pixels);
}

TEST(DeviceTest, ShrinkFailsWhenNoSizeFits)
{
    // Shrinking that runs out of sizes has to give no data, not a clipped bitmap.
    FontDefinition shrink = definition(20, "", Size(1, 1));
    shrink._overflow = 2;
    EXPECT_FALSE(render("too long for one pixel", shrink).ok);
}

TEST(DeviceTest, DpiIsPositiveHeadlessAndCached)
{
    // The case means something only while SDL's video is not running, so that there is no display
    // to ask.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    const int dpi = Device::getDPI();
    EXPECT_GT(dpi, 0);
    // Changing the device kind after the first query must leave the answer as it was.
    ApplicationLinux::setDeviceIdiom(ApplicationLinux::DeviceIdiom::PHONE);
    EXPECT_EQ(Device::getDPI(), dpi);
}

TEST(DeviceTest, DpiWithoutADisplayComesFromTheDeviceKind)
{
    // Set before the density is asked for, since the case above expects a later change of kind to
    // have no effect.
    ApplicationLinux::setDeviceIdiom(ApplicationLinux::DeviceIdiom::PHONE);
    EXPECT_EQ(Device::getDPI(), 163);
}

TEST(DeviceTest, DpiOfAPadWithoutADisplay)
{
    ApplicationLinux::setDeviceIdiom(ApplicationLinux::DeviceIdiom::PAD);
    EXPECT_EQ(Device::getDPI(), 132);
}

// A run can stand for a device of another density; anything but a whole number above 0 is ignored.
TEST(DeviceTest, DpiOfTheEnvironmentStandsForTheDevicesOwn)
{
    ApplicationLinux::setDeviceIdiom(ApplicationLinux::DeviceIdiom::PHONE);
    const struct {
        const char* value;
        int dpi;
    } cases[] = {{"264", 264}, {"326", 326}, {"0", 163}, {"-5", 163}, {"12x", 163}, {"", 163}};
    // The expected values change from call to call, so the variable has to be read again each time
    // and not kept. "12x" must be refused as a whole, not read as 12.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("BQ_DPI", c.value, 1);
        EXPECT_EQ(Device::getDPI(), c.dpi);
    }
    // The environment belongs to the process: left set, the variable would reach later cases. The
    // last check shows that the device's own value returns.
    unsetenv("BQ_DPI");
    EXPECT_EQ(Device::getDPI(), 163);
}

TEST(DeviceTest, KeepScreenOnHoldsOffTheScreenSaver)
{
    // Headless: nothing to hold off, and SDL's video is not started for it.
    Device::setKeepScreenOn(true);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // SDL chooses its video driver while the subsystem starts, so the variable has to be set
    // first. The dummy driver needs no display.
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL holds the screen saver off by default once video runs, so switching to false first gives
    // the call something to change.
    Device::setKeepScreenOn(false);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    Device::setKeepScreenOn(true);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DeviceTest, AccelerometerSwitchesReachTheMotionManager)
{
    // A reference into the shared dispatcher, valid only until the destroy at the end.
    const MotionManager& motion = ENAccelerometerDispatcher::sharedAccelerometerDispatcher()->getMotionManager();
    EXPECT_DOUBLE_EQ(motion.accelerometerUpdateInterval, 0.02);
    EXPECT_FALSE(motion.accelerometerActive);
    Device::setAccelerometerInterval(0.1f);
    // Widening 0.1f gives about 0.1000000015, which is too far from the double 0.1 for this
    // comparison, so the expected value takes the same path through float.
    EXPECT_DOUBLE_EQ(motion.accelerometerUpdateInterval, static_cast<double>(0.1f));
    Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(motion.accelerometerActive);
    EXPECT_TRUE(static_cast<bool>(motion.handler));
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(motion.accelerometerActive);
    // Disabling must also drop the handler, not just clear the flag.
    EXPECT_FALSE(static_cast<bool>(motion.handler));
    ENAccelerometerDispatcher::destroySharedAccelerometerDispatcher();
}

// An orientation code with the x and y that listeners should hear for the one sample the test
// sends, 0.25 and 0.5.
struct OrientationCase {
    const char* name;
    int orientation;
    double x;
    double y;
};

// The fixture already gets its test base from GLTest, so parameters come through the interface
// class, not TestWithParam.
class DeviceAccelerometerTest : public bqtest::GLTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(DeviceAccelerometerTest, SamplesReachListenersAdjustedToTheOrientation)
{
    const OrientationCase c = GetParam();
    std::vector<Acceleration> heard;
    auto* listener = EventListenerAcceleration::create([&heard](Acceleration* acc, Event*) { heard.push_back(*acc); });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The director enables its dispatcher with the GL view; this test has no view.
    dispatcher->setEnabled(true);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    ENAccelerometerDispatcher::setStatusBarOrientation(c.orientation);
    Device::setAccelerometerEnabled(true);
    const MotionManager& motion = ENAccelerometerDispatcher::sharedAccelerometerDispatcher()->getMotionManager();
    // Calls the handler that enabling installed, in place of a sensor. The listener must have run
    // by the time this returns, as the result is checked at once.
    motion.handler(AccelerometerSample{0.25, 0.5, -1.0, 12.5});

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_DOUBLE_EQ(heard[0].x, c.x);
    EXPECT_DOUBLE_EQ(heard[0].y, c.y);
    EXPECT_DOUBLE_EQ(heard[0].z, -1.0);
    EXPECT_DOUBLE_EQ(heard[0].timestamp, 12.5);
    dispatcher->removeEventListener(listener);
    ENAccelerometerDispatcher::destroySharedAccelerometerDispatcher();
}

// For a sample (x, y) the expected results are (x, y) in portrait, (-y, -x) upside down, (-y, x)
// for landscape right and (y, -x) for landscape left. Since 0.25 and 0.5 differ in size, a swapped
// axis and a wrong sign show up as different errors.
INSTANTIATE_TEST_SUITE_P(Orientations, DeviceAccelerometerTest,
                         ::testing::Values(OrientationCase{"Portrait", 1, 0.25, 0.5},
                                           OrientationCase{"UpsideDown", 2, -0.5, -0.25},
                                           OrientationCase{"LandscapeRight", 3, -0.5, 0.25},
                                           OrientationCase{"LandscapeLeft", 4, 0.5, -0.25},
                                           // reported, and passed on unadjusted
                                           OrientationCase{"Unknown", 9, 0.25, 0.5}),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) { return std::string(info.param.name); });

TEST(DeviceControllerTest, CallbacksRunOnlyWhileObserving)
{
    auto* handler = GCControllerConnectionEventHandler::getInstance();
    std::vector<std::string> calls;
    int controller = 0;
    // With no callbacks set this must pass quietly. It must not be kept for later either: the list
    // compared below holds a single "connected".
    handler->onControllerConnected(&controller);
    EXPECT_TRUE(calls.empty());
    void* seen = nullptr;
    handler->observerConnection([&](void* c) { calls.push_back("connected"); seen = c; },
                                [&](void*) { calls.push_back("disconnected"); });
    EXPECT_TRUE(handler->isObserving());
    handler->onControllerConnected(&controller);
    handler->onControllerDisconnected(&controller);
    EXPECT_EQ(calls, (std::vector<std::string>{"connected", "disconnected"}));
    // The handler passes the pointer through untouched, so the address of a plain int can serve as
    // a controller.
    EXPECT_EQ(seen, &controller);
    GCControllerConnectionEventHandler::destroyInstance();
    // Asking again after a destroy creates a new handler without the old callbacks; the last line
    // removes that one too.
    EXPECT_NE(GCControllerConnectionEventHandler::getInstance(), nullptr);
    EXPECT_FALSE(GCControllerConnectionEventHandler::getInstance()->isObserving());
    GCControllerConnectionEventHandler::destroyInstance();
}
