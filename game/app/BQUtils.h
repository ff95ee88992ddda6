// BQUtils: the game's static utility functions: range geometry, random draws, settings readers and merges,
// and the screen, text and platform helpers.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQRandom.h"
#include "game/app/bqDataPath.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class ActionInterval;
class Animate;
class Animation;
class DrawNode;
class FiniteTimeAction;
class Node;
class Sequence;
class Spawn;
class Sprite;
}

class BQCommonObject;
class BQGameObject;
class BQGameplayScene;
class BQMapScene;

class BQUtils {
public:
    // --- Geometry: range ellipses, points, touch rectangles, anchors ---

    // Inside or on the axis-aligned ellipse of that width and height around the centre; a zero axis
    // contains nothing.
    static bool isInEllipse(const engine::Vec2& point, int height, int width, const engine::Vec2& centre);
    // The range ellipse: width = range, height = int(range x 0.7f).
    static bool isInRange(const engine::Vec2& point, int range, const engine::Vec2& centre);
    // Inside the maximum range ellipse and not inside (nor on) the minimum one; a minimum of 0 or less
    // has no inner ellipse.
    static bool isInRangeBand(const engine::Vec2& point, const engine::Vec2& centre, float minRange, float maxRange);
    // Angle 0 is straight below the centre, 90 to its right, 180 above, 270 to its left.
    static engine::Vec2 getPointOnEllipse(int angle, int height, int width, const engine::Vec2& centre);
    static engine::Vec2 getPointOnRangeEllipse(int angle, int range, const engine::Vec2& centre);
    // The 0, 1 or 2 points where the line through p1 and p2 crosses the ellipse (a tangent gives its point
    // twice); points with a NaN coordinate are left out.
    static std::vector<engine::Vec2> getLineEllipseIntersections(const engine::Vec2& p1, const engine::Vec2& p2,
                                                                 float height, float width,
                                                                 const engine::Vec2& centre);
    // The sprite's quad in its own coordinates, grown by the four insets.
    static engine::Rect getTouchRect(engine::Sprite* sprite, float left, float right, float top, float bottom);
    // The anchor point times the content size.
    static engine::Vec2 getAnchorPointInPoints(engine::Node* node);
    static engine::Vec2 getOffsetFromAnchor(engine::Node* node, const engine::Vec2& offset);
    static engine::Vec2 getPositionRelativeToAnchor(engine::Node* node, const engine::Vec2& point);
    // Puts a marker for a point outside the rectangle 40 points inside its nearest edge.
    static engine::Vec2 clampInsideRect(const engine::Vec2& point, const engine::Rect& rect);
    // y0 below x0, y1 above x1, the straight line between.
    static float interpolate(float x0, float x1, float y0, float y1, float x);
    static bool haveSameSign(float a, float b);
    // An endless figure-eight hover of the given size (randomly mirrored and jittered), entered through
    // the entry offset when asked.
    static void addBezierMovementLemniscate(float duration, bool withEntry, const engine::Vec2& entryOffset,
                                            const engine::Vec2& size, engine::Node* node);

    // --- Animation files, frame sequences and action helpers ---

    // Loads an animation file (frame animations into the animation cache, a skeletal file into the
    // skeletal cache), records its map in the settings store's animationFiles, then loads its includes.
    static void loadAnimationFile(const std::string& file);
    // Reads the file again and removes what loading it created, then unloads its includes.
    static void unloadAnimationFile(const std::string& file);
    static void loadFrameAnimations(const engine::ValueMap& animations);
    static void unloadFrameAnimations(const engine::ValueMap& animations);
    // The file name cut before "_animations.plist" (the whole name when it does not occur).
    static std::string getSkeletalAnimationName(const std::string& file);
    // Reads the skeletal asset and caches it under the name; false (nothing cached) when it is refused.
    static bool loadSkeletalAnimation(const engine::ValueMap& file, const std::string& name);

    // Frames prefix_NNNN.png numbered fromIndex upward, |toIndex - fromIndex| + 1 of them, 0.033 s each;
    // frames missing from the sprite-frame cache are left out, logged.
    static engine::Animation* createFrameSequenceAnimation(const std::string& prefix, int fromIndex, int toIndex);
    // One frame sequence per layer L = layerStart..layerEnd, of the prefix followed by L.
    static std::vector<engine::Animation*> createLayeredAnimations(const std::string& prefix, int layerStart,
                                                                   int layerEnd, int fromIndex, int toIndex);
    // The cached animations name + n for n = first..last; null where one is missing.
    static std::vector<engine::Animation*> getAnimations(const std::string& name, int first, int last);
    // A copy whose frames (copies) start at the given index and wrap around; 0 picks a random phase.
    static engine::Animation* cloneAnimationFromFrame(engine::Animation* animation, int start);
    static void setSpriteFrameFromAnimation(engine::Sprite* sprite, engine::Animation* animation, int frameIndex);
    // Retain (or release) every non-null element of every inner list once.
    static void retainFrameLists(const std::vector<std::vector<engine::Animation*>>& lists);
    static void releaseFrameLists(const std::vector<std::vector<engine::Animation*>>& lists);

    // Null when no animation of that name is cached.
    static engine::Animate* createAnimate(const std::string& animationName);
    static engine::Sequence* sequenceWithCallback(engine::FiniteTimeAction* action,
                                                  const std::function<void()>& callback);
    // The object's animation of each name in turn (BQGameObject::createAnimate), then the call; a name the
    // object has no animation for is left out, logged.
    static engine::Sequence* animationSequenceWithCallback(const engine::ValueVector& names,
                                                           const std::function<void()>& callback,
                                                           BQGameObject* object);
    // The object's animation of the name played once, reversed when asked. When the object has no such
    // animation, or cannot play it backwards (layered animations), a step that takes no time instead, so a
    // chain built around it still goes on to its end; logged with "ERROR: " once per key and name.
    static engine::ActionInterval* createAnimateStep(BQGameObject* object, const std::string& name,
                                                     const std::string& key, bool reverse = false);
    // The action then A, alongside a delay then B.
    static engine::Spawn* spawnWithDelayedCallback(engine::FiniteTimeAction* action,
                                                   const std::function<void()>& callbackA,
                                                   const std::function<void()>& callbackB, float delay);
    static engine::Sequence* delayedCallback(const std::function<void()>& callback, float seconds);
    // A filled rectangle from (0, 0) to the far corner, placed at the position.
    static engine::DrawNode* createDebugRect(const engine::Vec2& position, const engine::Vec2& farCorner,
                                             const engine::RGBAFloatColor& color);
    // The same, removing itself after the given time; the caller adds it to a parent.
    static engine::DrawNode* showDebugRect(const engine::Vec2& position, const engine::Vec2& farCorner,
                                           const engine::RGBAFloatColor& color, float seconds);

    // --- Scene access and spawning ---

    // The running scene when it is a gameplay scene (a map scene), else null.
    static BQGameplayScene* getGameplayScene();
    static BQMapScene* getMapScene();
    // A layer of the running level by its settings name: "decals", "bullets" or "top", "gameplay", "gui",
    // "entities" or "", "background"; null for any other name and outside a level.
    static engine::Node* getGameplayLayer(const std::string& name);
    // The node, then every descendant depth first.
    static void pauseRecursive(engine::Node* node);
    static void resumeRecursive(engine::Node* node);
    // A level object from its configuration laid over its common template at the level, moved by its
    // "center_offset" (x mirrored when flipped), added to the layer its "layer" names; "flip_fx" in the
    // configuration itself mirrors it. Null, logged, when it cannot be made or has no layer.
    static BQCommonObject* spawnCommonObject(const engine::ValueMap& config, int level, const engine::Vec2& position,
                                             bool flip);
    // One map, or each map of a list, at the same position.
    static void spawnCommonObjects(const engine::Value& config, int level, const engine::Vec2& position, bool flip);
    // With the chance (0..1): the object from the configuration as it is, on the level's top layer.
    static BQCommonObject* spawnCommonObjectWithChance(const engine::ValueMap& config, const engine::Vec2& position,
                                                       float chance);
    // At level 1, rotated (degrees), in the parent or else the level's top layer; "subtypes" above 0 sets
    // "subtype" "1".
    static BQCommonObject* spawnRotatedCommonObject(const engine::Vec2& position, int zOrder,
                                                    const engine::ValueMap& config, engine::Node* parent,
                                                    float rotation);

    // --- Random numbers, all drawn from BQRandom (the gameplay stream unless told) ---

    // One of 0.00, 0.01 ... 0.99.
    static float random01(BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // min + (max - min) x random01: 100 steps, never max itself.
    static float randomFloat(float min, float max, BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // Every integer of [min, max]; min without a draw when max is not above min.
    static int randomInt(int min, int max, BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // A float in [min, max) from a fresh Mersenne Twister seeded by one draw.
    static float randomUniform(float min, float max, BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // The first two numbers of the standard 32-bit Mersenne Twister seeded with seed: randomUniform's draws.
    static std::pair<std::uint32_t, std::uint32_t> firstTwisterNumbers(std::uint32_t seed);
    // +1 or -1.
    static int randomSign(BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // Uniform random swaps from the front: every order equally likely.
    template <typename List>
    static void shuffle(List& list, BQRandom::Stream stream = BQRandom::Stream::Gameplay)
    {
        const int count = static_cast<int>(list.size());
        for (int i = 0; i + 1 < count; ++i) {
            const int j = randomInt(i, count - 1, stream);
            if (j != i) std::swap(*(list.begin() + i), *(list.begin() + j));
        }
    }
    // The index picked by weights meant to sum to 1; the first positive weight, else 0, when none is hit.
    static int randomIndexByWeight(const std::vector<float>& weights,
                                   BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // A key picked by its number's share of the total; "" when nothing qualifies.
    static std::string randomKeyByWeight(const engine::ValueMap& weights,
                                         BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // count picks; without repeats each key comes once until all came, then the pool refills.
    static std::vector<std::string> randomKeysByWeight(const engine::ValueMap& weights, int count, bool allowRepeats,
                                                       BQRandom::Stream stream = BQRandom::Stream::Gameplay);

    // --- Settings readers, per-level values, merges; no reader ever adds an entry to the map it reads ---

    // The value under key, or the null value (reading 0, false or ""); unlike the map's subscript it never
    // adds the key to the map it reads.
    static const engine::Value& getValue(const engine::ValueMap& map, const std::string& key);
    // The key holds a value that is not null.
    static bool hasValue(const engine::ValueMap& map, const std::string& key);
    // The value under key when it is not null, else the value under the fallback key (a data file may give one
    // value for a pair it can also give apart, e.g. "damage" for "damage_min" and "damage_max").
    static const engine::Value& getValueOrElse(const engine::ValueMap& map, const std::string& key,
                                               const std::string& fallbackKey);
    // The section under key of "metagame_settings.plist" (null when absent). The stores that take a section each
    // at start share one parse: the file is read again only when its size or modification time change.
    static engine::Value getMetagameSettings(const std::string& key);
    // The value under key converted, or the fallback when the key is absent or null.
    static bool getBool(const engine::ValueMap& map, const std::string& key, bool fallback);
    static int getInt(const engine::ValueMap& map, const std::string& key, int fallback);
    static float getFloat(const engine::ValueMap& map, const std::string& key, float fallback);
    // The map under key, or an empty map when the key holds none.
    static const engine::ValueMap& getMap(const engine::ValueMap& map, const std::string& key);
    // "x" and "y" are required: a missing one is logged and reads 0.
    static engine::Vec2 getVec2(const engine::ValueMap& map);
    // The point of the map under key, read as above; (0, 0) without a word when the key holds no map.
    static engine::Vec2 getVec2(const engine::ValueMap& map, const std::string& key);
    // "r", "g", "b", optional, each the low 8 bits of its integer.
    static engine::RGBByteColor getColor3B(const engine::ValueMap& map);
    // "r", "g", "b" required, "a" optional (1.0 when absent); each value / 255.
    static engine::RGBAFloatColor getColor4F(const engine::ValueMap& map);
    // "path", "subpath", "node", each 0 when absent.
    static bqDataPath getPathNode(const engine::ValueMap& map);
    static bool isValidPathNode(const bqDataPath& path);

    // A plain value, or a list read at level - 1 (the last element for level 0 and beyond its end).
    static float getFloatForLevel(int level, const engine::Value& value);
    static int getIntForLevel(int level, const engine::Value& value);
    static std::string getStringForLevel(int level, const engine::Value& value);
    // The list itself, or from a map the list stored under the level's number.
    static engine::ValueVector getVectorForLevel(int level, const engine::Value& value);
    // The map at the level's element of a list, or the map itself.
    static engine::ValueMap getMapForLevel(int level, const engine::Value& value);

    // A copy of base with every entry of overrides written over it; null entries are not copied.
    static engine::ValueMap mergeValueMap(const engine::ValueMap& overrides, const engine::ValueMap& base);
    // The same, but a map present on both sides is itself merged one level down.
    static engine::ValueMap mergeValueMapDeep(const engine::ValueMap& overrides, const engine::ValueMap& base);
    // Lifts the leaf maps of a tree of folders to the top level under their own keys.
    static engine::ValueMap flattenValueMap(const engine::ValueMap& map);
    // One element as it is; otherwise the bitwise OR of all elements.
    static int combineFlags(const engine::ValueVector& flags);
    // True when the exclude list names it, or an include list exists and does not name it.
    static bool isExcludedByName(const engine::Value& excludeList, const engine::Value& includeList,
                                 const std::string& name);
    static std::string toString(int value);
    // Six significant digits, no trailing zeros.
    static std::string toString(float value);

    // $BQ7_WRITABLE_DIR when set, else the engine's writable folder; always ends with "/".
    static std::string getWritablePath();
    // Writes writable folder + name + ".plist" through a temporary file, so a failed write keeps the old
    // file; answers whether it worked.
    static bool writeValueMapToWritablePath(const std::string& name, const engine::ValueMap& map);
    // Empty when the file is missing or does not parse.
    static engine::ValueMap readValueMapFromWritablePath(const std::string& name);

    // --- Screen: read from the director's GL view (a 1024 x 768 frame without one) ---

    // Interface elements shrink on screens wider than 16:9: 1 below aspect 1.78, else 1.7777778 / aspect.
    static float getWideScreenScale();
    // 1 for a 4:3 screen, else 1.3333334 / aspect.
    static float getNarrowScreenScale();
    static bool isNarrowerThan4by3();
    // Frame width / frame height.
    static float getFrameAspectRatio();
    static float getFrameToDesignWidthScale();
    // The frame in inches at the device's DPI.
    static engine::Size getScreenSizeInches();
    static float getScreenDiagonalInches();
    // Anchors a position to the safe area's edges; flags OR-ed: 1 from the left, 2 from the right (wins
    // over 1), 4 from the bottom, 8 from the top (wins over 4); anchored coordinates are rounded.
    static engine::Vec2 getSafeAreaPosition(const engine::Vec2& position, int flags);
    // 0.85 on an iPhone with a safe area, else 1.
    static float getIPhoneSafeAreaScale();
    // The device model begins with "iPhone" and the safe area starts more than 5 points up.
    static bool isIPhoneWithSafeArea();
    // The device model begins with "iPad" and the safe area starts more than 3 points up.
    static bool isIPadWithSafeArea();
    // The device model contains "iPad".
    static bool isIPad();
    static unsigned int getPhysicalMemoryMB();
    // Milliseconds since 1970, from BQClock.
    static std::int64_t getCurrentTimeMillis();

    // --- Texts: localisation keys for the info panels, remaining time, difficulty ---

    static std::string getCooldownKey(float cooldown);
    static std::string getArmorKey(int armor);
    // Tier 0 to 3.
    static int getArmorLevel(int armor);
    // "" for a negative range.
    static std::string getRangeKey(int range);
    // The share of full that current fills, kept within 0..1 (overhealing and overkill included); 0 when
    // full is 0 or less, so an empty span never divides.
    static float getFillRatio(float current, float full);
    // The prefix's text, then days and hours, hours and minutes, or minutes and seconds left (in seconds;
    // an end before the start counts as nothing left).
    static std::string getTimeLeftText(double start, double end, const std::string& prefixKey);
    // The localised name of the current difficulty.
    static std::string getDifficultyText();

    // --- Platform services, through the platform bridge ---

    static void setCrashReportValue(const std::string& key, const std::string& value);
    // A non-fatal error for the crash reporter.
    static void recordError(const std::string& message, int code);
    // Crash reports and analytics both.
    static void enableDataCollection();
    static void initMessaging();
    static void requestMessagingPermission();
    // A failed deletion is recorded as an error with code 11.
    static void deleteMessagingToken();
    static bool isOSOlderThan10_3();
    static void requestStoreReview();
    static void openStorePage();
    static void openMoreGamesLink();
    // The maker's pages, with the "culture" of the current language for every language but English.
    static void openPrivacyPolicy();
    static void openTermsOfService();
    static void onSceneStart();
};
