/*
 * Checks two short-lived effects: a pop, which is an outlined label that bounces and fades, and
 * numbers, a row of digit sprites that springs up, floats and fades. The fixture places either one
 * from default settings that a test can override. Content and layout are read straight after
 * creation, while timing is checked by stepping frames until the object removes itself. A few
 * tests draw into a small view and look at its pixels, and the last one checks that pop fonts can
 * be prepared before any pop exists.
 */
#include "game/objects/BQCONumbers.h"
#include "game/objects/BQCOPop.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQRandom.h"
#include "game/gui/BQLayerTop.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

ValueVector colour(std::vector<int> parts)
{
    ValueVector list;
    for (int part : parts) list.emplace_back(part);
    return list;
}

class BQCOPopGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        // POP_ZAP has no entry, so a test can see a key shown untranslated, and "Zax" brings in a
        // Z that neither pop word contains.
        writeAsset("Localized_en", "\"POP_BAM\" = \"Bam\";\n\"POP_POW\" = \"Pow\";\n\"SMOKE_ZAX\" = \"Zax\";\n");
    }

    BQCOPop* pop(const ValueMap& extra, const Vec2& position = Vec2(200, 150))
    {
        ValueMap settings{{"key", Value("pop")},
                          {"layer", Value("top")},
                          {"text", Value("POP_BAM")},
                          {"color_inside", Value(colour({255, 255, 255}))},
                          {"color_outside", Value(colour({200, 0, 0}))}};
        // Entries in extra replace defaults of the same key, so a test names just what it changes.
        // A default can be overridden this way but not removed.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOPop*>(place(settings, position));
        EXPECT_NE(object, nullptr);
        return object;
    }

    BQCONumbers* numbers(const ValueMap& extra, const Vec2& position = Vec2(200, 150))
    {
        ValueMap settings{{"key", Value("numbers")}, {"layer", Value("top")}, {"asset", Value("bench_digit_")},
                          {"xOffset", Value(10)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCONumbers*>(place(settings, position));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // The digits node's sprites: their x positions and the frames they show.
    static std::vector<float> xs(BQCONumbers* object)
    {
        std::vector<float> found;
        for (engine::Node* child : object->getDigitsNode()->getChildren()) found.push_back(child->getPositionX());
        return found;
    }
    static engine::SpriteFrame* frameOf(engine::Node* node)
    {
        return static_cast<engine::Sprite*>(node)->getSpriteFrame();
    }

    // Pixels of the 64 x 64 view, partly covered or not, whose green is bright (the white letters) or which are
    // red without green (the red outline).
    int countWhere(bool lettersNotOutline)
    {
        int found = 0;
        for (int y = 0; y < kViewSize; ++y) {
            for (int x = 0; x < kViewSize; ++x) {
                // Red is in the top byte, then green, blue and alpha. Pixels with an alpha below
                // 0x60, 96 of 255, are too faint to count for either colour.
                const std::uint32_t p = pixel(x, y);
                const std::uint32_t red = p >> 24;
                const std::uint32_t green = (p >> 16) & 0xFFu;
                if ((p & 0xFFu) < 0x60u) continue;
                // White letters have green 255, while the default outline (200, 0, 0) has red
                // above 120 and no green, so no pixel passes both tests. Blends of the two may
                // pass neither.
                if (lettersNotOutline ? green > 150u : (red > 120u && green < 60u)) ++found;
            }
        }
        return found;
    }
};

// --- Pops ---

TEST_F(BQCOPopGLTest, APopShowsItsTranslatedTextInTheDisplayFontOutlinedAboveWhereItWasMade)
{
    BQCOPop* object = pop({{"y_adjust", Value(14.5f)}, {"color_inside", Value(colour({250, 240, 10}))}});
    // 150 + 14.5 = 164.5: the adjustment moves the pop itself, while the label stays at the pop's
    // origin.
    EXPECT_EQ(object->getPosition(), Vec2(200, 164.5f));
    engine::Label* label = object->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), object);
    EXPECT_EQ(label->getString(), "Bam");
    EXPECT_EQ(label->getTextColor(), engine::RGBAByteColor(250, 240, 10, 255));
    EXPECT_EQ(label->getPosition(), Vec2(0, 0));
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::TOP);
    EXPECT_EQ(label->getLabelEffectType(), engine::LabelEffect::OUTLINE);
    EXPECT_TRUE(object->isCascadeOpacityEnabled()) << "the label fades with the pop";
}

TEST_F(BQCOPopGLTest, FromAListOneKeyIsDrawnAndAKeyNoTableHoldsShowsAsItIs)
{
    std::set<std::string> shown;
    // If the three keys are equally likely, 40 draws miss a given one with a chance of (2/3)^40,
    // about one in ten million.
    for (int i = 0; i < 40; ++i) {
        BQCOPop* object = pop({{"text", Value(ValueVector{Value("POP_BAM"), Value("POP_POW"), Value("POP_ZAP")})}});
        ASSERT_NE(object->getLabel(), nullptr);
        shown.insert(object->getLabel()->getString());
    }
    EXPECT_EQ(shown, (std::set<std::string>{"Bam", "Pow", "POP_ZAP"}));
}

TEST_F(BQCOPopGLTest, TheTiltIsAWholeNumberOfDegreesFromMinus21To21)
{
    std::set<int> tilts;
    // The range holds 43 whole values. If they are equally likely, 300 pops meet each about 7
    // times on average, which is why the test can ask for both ends and more than 30 different
    // tilts.
    for (int i = 0; i < 300; ++i) {
        const float rotation = pop({})->getRotation();
        ASSERT_EQ(rotation, std::round(rotation));
        ASSERT_LE(std::fabs(rotation), 21.0f);
        tilts.insert(static_cast<int>(rotation));
    }
    EXPECT_GT(tilts.size(), 30u);
    EXPECT_EQ(tilts.count(21) + tilts.count(-21), 2u) << "both ends come";
}

TEST_F(BQCOPopGLTest, APopDrawsOnlyOnThePresentationStream)
{
    BQRandom::getInstance()->setSeed(77);
    // This is the first gameplay value after seed 77. With the seed set again and five pops made,
    // each choosing a text and a tilt, the same value must still come first; a single gameplay
    // draw inside a pop would shift it.
    const std::uint32_t expected = BQRandom::getInstance()->next(BQRandom::Stream::Gameplay);
    BQRandom::getInstance()->setSeed(77);
    for (int i = 0; i < 5; ++i) pop({{"text", Value(ValueVector{Value("POP_BAM"), Value("POP_POW")})}});
    EXPECT_EQ(BQRandom::getInstance()->next(BQRandom::Stream::Gameplay), expected);
}

TEST_F(BQCOPopGLTest, ItBouncesWaitsFadesAndGoesAfterOneSecondAndAHalfTenth)
{
    BQCOPop* object = pop({});
    object->retain();
    // The checks fall at frames 7, 13, 19 and 25, just past the ends of four scale steps of about
    // 6 frames. The wait of 30 frames follows, so the pop is still opaque at frame 53 and well
    // into its fade at frame 60.
    stepFrames(7);
    EXPECT_NEAR(object->getScale(), 1.2f, 0.02f);
    stepFrames(6);
    EXPECT_NEAR(object->getScale(), 1.0f, 0.02f);
    stepFrames(6);
    EXPECT_NEAR(object->getScale(), 1.1f, 0.02f);
    stepFrames(6);
    EXPECT_NEAR(object->getScale(), 1.0f, 0.02f);
    stepFrames(28);
    EXPECT_EQ(object->getOpacity(), 255) << "the half-second wait";
    stepFrames(7);
    EXPECT_LT(object->getOpacity(), 200);
    EXPECT_LT(object->getLabel()->getDisplayedOpacity(), 200) << "the label fades with it";
    EXPECT_NE(object->getParent(), nullptr);
    object->release();
    // 1.05 s at 60 frames a second is 63 frames. A new pop is timed because the first has already
    // used up 60 of its own.
    EXPECT_NEAR(framesUntilRemoved(pop({}), 100), 63, 1);
}

TEST_F(BQCOPopGLTest, AnEmptyTextListShowsNoLabelSaysSoAndStillGoes)
{
    bqtest::CaptureStdout capture;
    BQCOPop* object = pop({{"text", Value(ValueVector{})}});
    const std::string log = capture.finish();
    EXPECT_EQ(object->getLabel(), nullptr);
    for (engine::Node* child : object->getChildren()) EXPECT_EQ(dynamic_cast<engine::Label*>(child), nullptr);
    EXPECT_NE(log.find("ERROR: BQCOPop: the \"text\" list is empty: no label"), std::string::npos) << log;
    // Even with no label to show, the pop's own actions must run to their end and remove it, or it
    // would stay on the layer.
    EXPECT_NEAR(framesUntilRemoved(object, 100), 63, 1);
}

TEST_F(BQCOPopGLTest, AShortColourListTakesZeroForTheMissingPartsAndSaysSo)
{
    bqtest::CaptureStdout capture;
    // One part gives (200, 0, 0); the empty list is the extreme case, with all three parts
    // missing.
    BQCOPop* object = pop({{"color_inside", Value(colour({200}))}, {"color_outside", Value(colour({}))}});
    ASSERT_NE(object->getLabel(), nullptr);
    EXPECT_EQ(object->getLabel()->getTextColor(), engine::RGBAByteColor(200, 0, 0, 255));
    const std::string log = capture.finish();
    EXPECT_NE(log.find("BQCOPop: \"color_inside\" gives 1 of the 3 colour parts: the missing ones are 0"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("BQCOPop: \"color_outside\" gives 0 of the 3 colour parts"), std::string::npos) << log;
}

TEST_F(BQCOPopGLTest, APopDrawsItsLabelInsideItsOutline)
{
    // Twice the size, level, so that the word fills most of the view.
    BQCOPop* outlined = pop({{"text", Value("POP_BAM")}}, Vec2(32, 32));
    // The random tilt is undone, so the pixel counts compared below do not depend on the draw.
    outlined->setRotation(0.0f);
    outlined->setScale(2.0f);
    drawNode(outlined);
    const int inside = countWhere(true);
    const int outline = countWhere(false);
    EXPECT_GT(inside, 60) << "the white letters";
    EXPECT_GT(outline, inside) << "the red outline around them";

    // The same word without the outline's colour shows no red.
    BQCOPop* plain = pop({{"text", Value("POP_BAM")}, {"color_outside", Value(colour({255, 255, 255}))}}, Vec2(32, 32));
    plain->setRotation(0.0f);
    plain->setScale(2.0f);
    drawNode(plain);
    // A white outline has green 255 too, so its pixels leave the red count and join the white one,
    // which must then exceed that of the red-outlined pop.
    EXPECT_EQ(countWhere(false), 0);
    EXPECT_GT(countWhere(true), inside) << "white letters in a white outline";
}

// --- Numbers ---

TEST_F(BQCOPopGLTest, NumbersLayTheirCharactersOutFromTheOffsetsAndShiftTheirNode)
{
    BQCONumbers* object = numbers({{"number", Value("120")}, {"yOffset", Value(4)}});
    EXPECT_EQ(object->getDigitsNode()->getParent(), object);
    EXPECT_EQ(xs(object), (std::vector<float>{0, 10, 20}));
    const auto& digits = object->getDigitsNode()->getChildren();
    EXPECT_EQ(frameOf(digits.at(0)), frame("bench_digit_1.png"));
    EXPECT_EQ(frameOf(digits.at(1)), frame("bench_digit_2.png"));
    EXPECT_EQ(frameOf(digits.at(2)), frame("bench_digit_0.png"));
    // The node moves left by the whole row, 3 characters x 10 = 30, and up by "yOffset". The
    // second object shows that the sideways shift also needs "yOffset" to be given.
    EXPECT_EQ(object->getDigitsNode()->getPosition(), Vec2(-30, 4));
    EXPECT_FLOAT_EQ(object->getScale(), BQCONumbers::kStartScale);

    BQCONumbers* unshifted = numbers({{"number", Value("45")}});
    EXPECT_EQ(xs(unshifted), (std::vector<float>{0, 10}));
    EXPECT_EQ(unshifted->getDigitsNode()->getPosition(), Vec2(0, 0)) << "without \"yOffset\" the node stays";
}

TEST_F(BQCOPopGLTest, TheIconComesFirstAndAnEmptyNumberShowsOnlyTheIcon)
{
    BQCONumbers* object =
        numbers({{"number", Value("7")}, {"prev_asset", Value("bench_coin.png")}, {"prev_asset_pos", bqtest::point(-12, 3)}});
    const auto& children = object->getDigitsNode()->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(frameOf(children.at(0)), frame("bench_coin.png"));
    EXPECT_EQ(children.at(0)->getPosition(), Vec2(-12, 3));
    EXPECT_EQ(frameOf(children.at(1)), frame("bench_digit_7.png"));

    BQCONumbers* empty = numbers({{"number", Value("")}, {"prev_asset", Value("bench_coin.png")}, {"prev_asset_pos", bqtest::point(-12, 3)}});
    ASSERT_EQ(empty->getDigitsNode()->getChildren().size(), 1u);
    EXPECT_EQ(frameOf(empty->getDigitsNode()->getChildren().at(0)), frame("bench_coin.png"));
    EXPECT_TRUE(numbers({})->getDigitsNode()->getChildren().empty()) << "nothing at all without either";
}

TEST_F(BQCOPopGLTest, AFrameTheCacheLacksAddsNoSpriteAndTheOthersKeepTheirPlaces)
{
    BQCONumbers* object = numbers({{"number", Value("1x3")}, {"prev_asset", Value("bench_nothing.png")}});
    // The missing "x" keeps its slot at 10, so "3" stays at 20. The icon's frame is missing too
    // and adds no child, which makes "3" child 1 and not child 2.
    EXPECT_EQ(xs(object), (std::vector<float>{0, 20}));
    EXPECT_EQ(frameOf(object->getDigitsNode()->getChildren().at(1)), frame("bench_digit_3.png"));
}

TEST_F(BQCOPopGLTest, NumbersTakeAnAssetPrefixOfAnyLength)
{
    // The whole 200-character prefix plus "7.png" has to reach the frame cache uncut, or no sprite
    // would be found.
    const std::string prefix(200, 'n');
    writeSheet("long_digits.plist", "long_digits.png", {{prefix + "7.png", 8, 8, 0x00FF00FF}});
    // The sheet is loaded before the numbers are made, because they look up their frames on
    // creation.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("long_digits.plist");
    BQCONumbers* object = numbers({{"number", Value("77")}, {"asset", Value(prefix)}});
    ASSERT_EQ(xs(object), (std::vector<float>{0, 10}));
    EXPECT_EQ(frameOf(object->getDigitsNode()->getChildren().at(0)), frame(prefix + "7.png"));
}

TEST_F(BQCOPopGLTest, NumbersSpringUpFloatFadeAndGoAfterNineTenths)
{
    BQCONumbers* object = numbers({{"number", Value("5")}}, Vec2(100, 50));
    object->retain();
    // Stops at frames 9, 15 and 19 follow the spring up to 1.1, down to 0.82 and back to 1, all
    // before the object moves or fades. Frame 35 is past the half second, or 30 frames, at which
    // the fade starts.
    stepFrames(9);
    EXPECT_NEAR(object->getScale(), 1.1f, 0.03f);
    stepFrames(6);
    EXPECT_NEAR(object->getScale(), 0.82f, 0.03f);
    stepFrames(4);
    EXPECT_NEAR(object->getScale(), 1.0f, 0.02f);
    EXPECT_EQ(object->getPosition(), Vec2(100, 50));
    EXPECT_EQ(object->getOpacity(), 255);
    stepFrames(16);
    EXPECT_LT(object->getOpacity(), 255) << "fading from half a second on";
    EXPECT_GT(object->getPositionY(), 50.0f) << "floating up";
    EXPECT_LT(object->getDigitsNode()->getChildren().at(0)->getDisplayedOpacity(), 255) << "the digits fade too";
    object->release();
    // A fresh object is timed from its first frame: 0.9 s x 60 = 54. It is retained because its
    // position is read after its removal: 50 + 8 = 58.
    BQCONumbers* timed = numbers({{"number", Value("5")}}, Vec2(100, 50));
    timed->retain();
    EXPECT_NEAR(framesUntilRemoved(timed, 100), 54, 1);
    EXPECT_EQ(timed->getPosition(), Vec2(100, 58)) << "8 points up";
    timed->release();
}

TEST_F(BQCOPopGLTest, NumbersWithAnimationsPlayRunOnceWhileTheySpring)
{
    BQCONumbers* object = numbers({{"number", Value("5")}, {"animations", animations({{"run", "bench_short"}})}});
    EXPECT_EQ(stepWatchingAnimations(object, 20), (std::vector<std::string>{"bench_short"}));
    // After 32 frames the half-second animation has run out, and ten more must not change what is
    // shown.
    stepFrames(12);
    const std::string last = shownAnimation(object);
    stepFrames(10);
    EXPECT_EQ(shownAnimation(object), last) << "once: it stays on its last frame";
}

TEST_F(BQCOPopGLTest, NumbersDrawTheirDigitsLeftToRight)
{
    BQCONumbers* object = numbers({{"number", Value("3141")}}, Vec2(12, 32));
    // At frame 20 the spring has settled at scale 1 and the fade has not begun, so places and
    // colours can be compared exactly.
    stepFrames(20);
    ASSERT_NEAR(object->getScale(), 1.0f, 0.01f);
    drawNode(object);
    // The first digit is centred on the object's x of 12 and the others follow 10 apart, at 22, 32
    // and 42. A fifth would stand at 52.
    EXPECT_EQ(pixel(12, 32), digitColor(3));
    EXPECT_EQ(pixel(22, 32), digitColor(1));
    EXPECT_EQ(pixel(32, 32), digitColor(4));
    EXPECT_EQ(pixel(42, 32), digitColor(1));
    EXPECT_EQ(pixel(52, 32), 0u) << "nothing after the last digit";
}

// A level's pops prepare their font, outlined as they draw it, with the letters of every pop text of the commons,
// before any pop shows; texts of other kinds are not taken.
TEST_F(BQCOPopGLTest, PreparedFontsHoldTheLettersOfEveryPopTextOfTheCommons)
{
    // The entries differ in "key", which decides whether a text is taken. The pop's text is a
    // list, and both of its words must be prepared, not just one drawn from it.
    const ValueMap commons{
        {"pop_words", Value(ValueMap{{"key", Value("pop")}, {"text", Value(ValueVector{Value("POP_BAM"), Value("POP_POW")})}})},
        {"not_a_pop", Value(ValueMap{{"key", Value("smoke")}, {"text", Value("SMOKE_ZAX")}})}};
    BQLevelFonts fonts;
    BQCOPop::prepareFonts(commons, fonts);
    const std::string font = BQLocalization::getFontPath("ObelixPro.ttf");
    EXPECT_NE(fonts.find(font, BQCOPop::kFontSize, 0), nullptr) << "the plain font is held for the level";
    EXPECT_NE(fonts.find(font, BQCOPop::kFontSize, BQCOPop::kOutlineSize), nullptr) << "and the outlined one";
    // Font, size and outline size must match those the pops use, since another value would ask for
    // another atlas.
    const engine::TTFConfig config(font, BQCOPop::kFontSize,
                                   engine::GlyphCollection::DYNAMIC, nullptr, false, BQCOPop::kOutlineSize);
    engine::FontAtlas* atlas = engine::FontAtlasCache::getFontAtlasTTF(config);
    ASSERT_NE(atlas, nullptr);
    engine::FontLetterDefinition letter;
    // These are the letters of the translations, not of the keys: "POP_BAM" gives B, a and m.
    for (char32_t c : std::u32string(U"BamPow")) {
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(c, letter)) << static_cast<char>(c) << " was not prepared";
    }
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(U'Z', letter)) << "a smoke's text is no pop's";
    engine::FontAtlasCache::releaseFontAtlas(atlas);
}

} // namespace
