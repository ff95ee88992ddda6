// BQUtils: the game's static utility functions: range geometry, random draws, settings readers and merges,
// and the screen, text and platform helpers.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/BQRandom.h"
#include "game/app/bqDataPath.h"

#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
}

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

    // --- Random numbers, all drawn from BQRandom (the gameplay stream unless told) ---

    // One of 0.00, 0.01 ... 0.99.
    static float random01(BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // min + (max - min) x random01: 100 steps, never max itself.
    static float randomFloat(float min, float max, BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // Every integer of [min, max]; min without a draw when max is not above min.
    static int randomInt(int min, int max, BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // A float in [min, max) from a fresh Mersenne Twister seeded by one draw.
    static float randomUniform(float min, float max, BQRandom::Stream stream = BQRandom::Stream::Gameplay);
    // +1 or -1.
    static int randomSign(BQRandom::Stream stream = BQRandom::Stream::Gameplay);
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

    // "x" and "y" are required: a missing one is logged and reads 0.
    static engine::Vec2 getVec2(const engine::ValueMap& map);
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
};
