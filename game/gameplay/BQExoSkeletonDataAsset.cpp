/*
 * Builds the parts and animations of a skeleton from a parsed settings map. Parts are read first,
 * because the frames refer to them by name and are stored with part indices instead. Part shapes
 * come from loaded sprite frames, measured through one scratch sprite. A bad part refuses the
 * whole file, while a bad entry inside a frame is logged and left out. Results are gathered in
 * local lists and moved into the asset only at the end, so a refused file leaves its earlier
 * contents alone.
 */
#include "game/gameplay/BQExoSkeletonDataAsset.h"

#include "engine/foundation/Log.h"
#include "engine/scene/PolygonInfo.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

using engine::Mat4;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec3;

namespace {

// The list under key; null when the entry is absent or not a list.
const ValueVector* listAt(const ValueMap& map, const char* key)
{
    // The list is lent, not copied, so the map has to outlive the returned pointer.
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::VECTOR ? &value.asValueVector() : nullptr;
}

// Six numbers or more; shorter lists cannot place anything.
const ValueVector* matrixAt(const ValueMap& map)
{
    const ValueVector* numbers = listAt(map, "matrix");
    return numbers != nullptr && numbers->size() >= 6 ? numbers : nullptr;
}

bool readPart(engine::Sprite* scratch, const ValueMap& entry, float scale, BQExoSkeletonPart& part)
{
    // Frames add the same suffix before they look a part up, so both sides have to change
    // together.
    part.name = BQUtils::getValue(entry, "name").asString() + ".png";
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(part.name);
    if (frame == nullptr) {
        // The scratch sprite would keep the previous part's frame and draw it in this one's place.
        engine::log("ERROR: skeleton part frame %s is not loaded", part.name.c_str());
        return false;
    }
    scratch->setSpriteFrame(frame);
    const engine::PolygonInfo& polygon = scratch->getPolygonInfo();
    // Four corners and six indices make a rectangle of two triangles; a frame with any other
    // outline is refused.
    if (polygon.triangles.vertCount != 4 || polygon.triangles.indexCount != 6) {
        engine::log("ERROR: skeleton part frame %s is not a plain rectangular frame", part.name.c_str());
        return false;
    }
    // The file's y runs opposite to the engine's, hence the minus, as in matrixFromFile.
    const Vec3 offset(BQUtils::getValue(entry, "offsetX").asFloat(), -BQUtils::getValue(entry, "offsetY").asFloat(), 0.0f);
    const engine::Size size = scratch->getContentSize();
    // Centres the part on its offset after undoing the scale. With scale 2, size 100 x 60 and file
    // offset (10, 5), base is (10 - 25, -5 - 15) = (-15, -20); the corner (0, 0) goes there and
    // the corner (100, 60) goes to (35, 10), so the middle is (10, -5).
    const Vec3 base(offset.x - size.width / (2.0f * scale), offset.y - size.height / (2.0f * scale), offset.z);
    for (int i = 0; i < polygon.triangles.vertCount; ++i) {
        const engine::V3F_C4B_T2F& vertex = polygon.triangles.verts[i];
        part.vertices.emplace_back(vertex.vertices.x / scale + base.x, vertex.vertices.y / scale + base.y,
                                   vertex.vertices.z + base.z);
        part.texCoords.push_back(vertex.texCoords);
    }
    for (int i = 0; i < polygon.triangles.indexCount; ++i) {
        part.indices.push_back(static_cast<int>(polygon.triangles.indices[i]));
    }
    return true;
}

BQExoSkeletonAnimationFrame* readFrame(const ValueMap& entry, const std::unordered_map<std::string, int>& partIndex,
                                       const std::string& animationName)
{
    BQExoSkeletonAnimationFrame* frame = BQExoSkeletonAnimationFrame::create();
    if (frame == nullptr) return nullptr;
    frame->duration = BQUtils::getValue(entry, "duration").asFloat();
    if (const ValueVector* parts = listAt(entry, "parts")) {
        for (const Value& element : *parts) {
            const ValueMap& part = element.asValueMap();
            const std::string name = BQUtils::getValue(part, "name").asString() + ".png";
            const auto found = partIndex.find(name);
            const ValueVector* matrix = matrixAt(part);
            if (found == partIndex.end() || matrix == nullptr) {
                // The drawing node indexes the parts without checking: leave out what it cannot draw.
                engine::log("ERROR: skeleton animation %s: frame part %s %s, skipped", animationName.c_str(),
                            name.c_str(), found == partIndex.end() ? "names no part" : "has no six-number matrix");
                continue;
            }
            // The three lists grow together and only after both checks have passed, which keeps
            // entry i of each about the same part.
            frame->partIndices.push_back(found->second);
            frame->matrices.push_back(BQExoSkeletonDataAsset::matrixFromFile(*matrix));
            frame->alphas.push_back(BQExoSkeletonDataAsset::alphaFromFile(BQUtils::getValue(part, "alpha")));
        }
    }
    if (const ValueVector* events = listAt(entry, "events")) {
        for (const Value& event : *events) frame->events.push_back(event.asString());
    }
    if (const ValueVector* points = listAt(entry, "attachPoints")) {
        for (const Value& element : *points) {
            const ValueMap& point = element.asValueMap();
            BQExoSkeletonAttachPointFrame attach;
            attach.name = BQUtils::getValue(point, "name").asString();
            const ValueVector* matrix = matrixAt(point);
            if (matrix == nullptr) {
                engine::log("ERROR: skeleton animation %s: attach point %s has no six-number matrix, skipped",
                            animationName.c_str(), attach.name.c_str());
                continue;
            }
            attach.matrix = BQExoSkeletonDataAsset::matrixFromFile(*matrix);
            attach.alpha = BQExoSkeletonDataAsset::alphaFromFile(BQUtils::getValue(point, "alpha"));
            attach.index = BQUtils::getValue(point, "index").asInt();
            frame->attachPoints.push_back(attach);
        }
    }
    // Stable, so points with equal indices keep their file order: indices 2, 1, 1 become the two
    // 1s as listed, then 2. Followers let the last point of a name win, so this order decides
    // between duplicates.
    std::stable_sort(frame->attachPoints.begin(), frame->attachPoints.end(),
                     [](const BQExoSkeletonAttachPointFrame& a, const BQExoSkeletonAttachPointFrame& b) {
                         return a.index < b.index;
                     });
    return frame;
}

} // namespace

Mat4 BQExoSkeletonDataAsset::matrixFromFile(const ValueVector& numbers)
{
    // Reads six entries without checking the size; callers here pass only lists that matrixAt
    // accepted. Further numbers are ignored.
    const float a = numbers[0].asFloat();
    const float b = numbers[1].asFloat();
    const float c = numbers[2].asFloat();
    const float d = numbers[3].asFloat();
    const float tx = numbers[4].asFloat();
    const float ty = numbers[5].asFloat();
    // Row by row, a point (x, y) goes to (a x - c y + tx, -b x + d y - ty): the file's flat
    // transform with its y axis turned over. The numbers 1, 0, 0, 1, 30, 20 therefore move the
    // origin to (30, -20), and 0, 1, -1, 0, 0, 0 turn (1, 0) to (0, -1).
    return Mat4(a, -c, 0.0f, tx, -b, d, 0.0f, -ty, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

int BQExoSkeletonDataAsset::alphaFromFile(const Value& value)
{
    // A missing alpha means fully opaque, not invisible.
    if (value.getType() == Value::Type::NONE) return 255;
    const float scaled = value.asFloat() * 255.0f;
    // NaN fails both range comparisons and would reach the cast, whose result is then undefined,
    // so it is caught by name. Otherwise 0.5 gives 127.5 and returns 127, 1.2 gives 306 and
    // returns 255, and -0.1 returns 0.
    if (std::isnan(scaled) || scaled > 255.0f) return 255;
    if (scaled <= 0.0f) return 0;
    return static_cast<int>(scaled);
}

bool BQExoSkeletonDataAsset::loadFromValueMap(const ValueMap& map)
{
    const float scale = BQUtils::getValue(map, "partScaleCompensation").asFloat();
    const ValueVector* partList = listAt(map, "parts");
    const ValueVector* animationList = listAt(map, "animations");
    if (scale == 0.0f || !std::isfinite(scale) || partList == nullptr || animationList == nullptr) {
        // A zero scale would divide every part by zero; without the lists there is nothing to draw.
        engine::log("ERROR: skeleton file refused: needs \"parts\", \"animations\" and a non-zero "
                    "\"partScaleCompensation\"");
        return false;
    }

    // Reused for each part and needed until the end, where it supplies the texture.
    engine::Sprite* scratch = engine::Sprite::create();
    if (scratch == nullptr) return false;
    std::vector<BQExoSkeletonPart> parts;
    std::unordered_map<std::string, int> partIndex;
    for (const Value& entry : *partList) {
        BQExoSkeletonPart part;
        if (!readPart(scratch, entry.asValueMap(), scale, part)) return false;
        // The size before the push is the new part's index. When a name repeats, emplace keeps the
        // first index, but the later part is still stored, so the indices after it stay right.
        partIndex.emplace(part.name, static_cast<int>(parts.size()));
        parts.push_back(std::move(part));
    }

    engine::Vector<BQExoSkeletonAnimation*> animations;
    for (const Value& entry : *animationList) {
        const ValueMap& description = entry.asValueMap();
        BQExoSkeletonAnimation* animation = BQExoSkeletonAnimation::create();
        if (animation == nullptr) return false;
        animation->name = BQUtils::getValue(description, "name").asString();
        if (const ValueVector* frames = listAt(description, "frames")) {
            for (const Value& frameEntry : *frames) {
                BQExoSkeletonAnimationFrame* frame = readFrame(frameEntry.asValueMap(), partIndex, animation->name);
                if (frame == nullptr) return false;
                animation->frames.pushBack(frame);
                // The animation lasts as long as its frames together: 0.1, 0.2 and 0.1 give 0.4.
                // Players use this sum as their duration and the single values as frame lengths.
                animation->duration += frame->duration;
            }
        }
        if (animation->frames.empty()) {
            // A player would divide by its zero duration and show no frame.
            engine::log("ERROR: skeleton animation %s has no frames, skipped", animation->name.c_str());
            continue;
        }
        animations.pushBack(animation);
    }
    if (animations.empty()) {
        // Every new pose starts from the first frame of the first animation.
        engine::log("ERROR: skeleton file refused: no animation with frames");
        return false;
    }

    // Nothing can fail from here on, so parts, animations and texture change together.
    _parts = std::move(parts);
    _animations = animations;
    // One texture is kept for all parts, taken from the last frame the scratch sprite was given,
    // so the frames of a skeleton's parts have to lie on the same texture.
    _texture = scratch->getTexture();
    return true;
}

int BQExoSkeletonDataAsset::findAnimationIndex(const std::string& name) const
{
    // Searches in file order, so when names repeat only the first animation can be reached by
    // name.
    for (ssize_t i = 0; i < _animations.size(); ++i) {
        if (_animations.at(i)->name == name) return static_cast<int>(i);
    }
    return -1;
}
