/*
 * Turns parsed sprite-sheet dictionaries into named frames and looks them up by name or alias.
 * Loading by file takes the sheet from those read ahead, or reads it now, then loads the texture
 * and builds frames from one of four layouts, 0 to 3. The dictionary overloads join the same path
 * at the texture or frame step. A record of which sheet added each name lets one sheet be unloaded
 * without dropping frames that came from elsewhere.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/NinePatchImageParser.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/PolygonInfo.h"

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Only the room reserved at the start; both maps may grow past it.
constexpr int kInitialCapacity = 20;

// Pixel-format names a sheet's "pixelFormat" may give.
const std::unordered_map<std::string, Texture2D::PixelFormat>& pixelFormatsByName()
{
    using PF = Texture2D::PixelFormat;
    // Some formats answer to two names: "RGBA5551" and "RGB5A1" both give RGB5A1, and "ALPHA" and
    // "A8" both give A8.
    static const std::unordered_map<std::string, PF> table = {
        {"RGBA8888", PF::RGBA8888}, {"RGBA4444", PF::RGBA4444}, {"RGB5A1", PF::RGB5A1},
        {"RGBA5551", PF::RGB5A1},   {"RGB565", PF::RGB565},     {"A8", PF::A8},
        {"ALPHA", PF::A8},          {"I8", PF::I8},             {"AI88", PF::AI88},
        {"ALPHA_INTENSITY", PF::AI88}, {"RGB888", PF::RGB888},
    };
    return table;
}

// The value under key, or an empty value when the key is missing.
const Value& valueAt(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    // Callers get a reference, not a copy, so it must not be used after the map or its entry is
    // gone.
    return it != map.end() ? it->second : Value::Null;
}

// The "metadata" dictionary, or an empty one.
const ValueMap& metadataOf(const ValueMap& sheet)
{
    const Value& metadata = valueAt(sheet, "metadata");
    // The type is checked first, so a "metadata" entry that is not a dictionary is treated like a
    // missing one.
    return metadata.getType() == Value::Type::MAP ? metadata.asValueMap() : ValueMapNull;
}

// The magnitude of an integer entry; widened first, as the most negative int has no int magnitude.
float absoluteIntAt(const ValueMap& map, const char* key)
{
    return static_cast<float>(std::llabs(static_cast<long long>(valueAt(map, key).asInt())));
}

TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

// A sheet's texture beside it: the file name from the metadata, else the sheet name ending in ".png".
std::string texturePathOf(const ValueMap& sheet, const std::string& plist)
{
    const std::string textureFileName = valueAt(metadataOf(sheet), "textureFileName").asString();
    if (!textureFileName.empty()) {
        return FileUtils::getInstance()->fullPathFromRelativeFile(textureFileName, plist);
    }
    // For example, "hero.plist" gives "hero.png", and "hero" without a dot also gives "hero.png".
    const size_t dot = plist.rfind('.');
    return (dot == std::string::npos ? plist : plist.substr(0, dot)) + ".png";
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (s_sharedSpriteFrameCache == nullptr) {
        // If this allocation fails the pointer stays null, the caller gets null, and the next call
        // tries again.
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache != nullptr) (void)s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    if (s_sharedSpriteFrameCache == nullptr) return;
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so that a getInstance call made while the old cache is being
    // destroyed does not hand out the dying object.
    s_sharedSpriteFrameCache = nullptr;
    cache->release();
}

SpriteFrameCache::SpriteFrameCache() = default;

SpriteFrameCache::~SpriteFrameCache()
{
    delete _loadedFileNames;
    _spriteFramesAliases.clear();
    _spriteFrames.clear();
}

bool SpriteFrameCache::init()
{
    _spriteFrames.reserve(kInitialCapacity);
    // Set before reserve, which works out its bucket count from the load factor: at 1.0, room for
    // 20 aliases takes at least 20 buckets.
    _spriteFramesAliases.max_load_factor(1.0f);
    _spriteFramesAliases.reserve(kInitialCapacity);
    _loadedFileNames = new (std::nothrow) std::set<std::string>();
    return _loadedFileNames != nullptr;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    // Returns before the name is recorded as loaded, so a later call can still load the sheet once
    // the file can be found.
    if (fullPath.empty()) return;
    // The name is compared as passed, not as the resolved path, so the same file under another
    // spelling counts as another sheet. The prefetched sheets and the frame owners use the same
    // key, so callers should keep to one spelling.
    if (_loadedFileNames->count(plist) != 0) return;

    ValueMap sheet;
    if (auto prefetched = _prefetchedSheets.find(plist); prefetched != _prefetchedSheets.end()) {
        // The parsed sheet is moved out and its entry erased, so from here on it no longer counts
        // as prefetched.
        sheet = std::move(prefetched->second);
        _prefetchedSheets.erase(prefetched);
    } else {
        sheet = files->getValueMapFromFile(fullPath);
    }
    std::vector<std::string> added;
    if (Texture2D* texture = loadSheetTexture(sheet, texturePathOf(sheet, plist))) {
        addFrames(sheet, texture, &added);
    }
    // Only names really inserted are recorded. If an earlier sheet already holds "hero", this
    // sheet does not become its owner, and unloading this sheet leaves that frame alone.
    for (const std::string& name : added) _frameSheets[name] = plist;
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::prefetchSpriteFramesWithFile(const std::string& plist)
{
    TextureCache* cache = textureCache();
    if (cache == nullptr || _loadedFileNames->count(plist) != 0 || _prefetchedSheets.count(plist) != 0) return;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty()) return;
    ValueMap sheet = files->getValueMapFromFile(fullPath);
    // Derived by the same function as in addSpriteFramesWithFile, so the later load asks for the
    // very path requested here.
    const std::string texturePath = texturePathOf(sheet, plist);
    // The format the texture is made in is the default when the request is made, as loadSheetTexture sets it.
    const auto& formats = pixelFormatsByName();
    const auto format = formats.find(valueAt(metadataOf(sheet), "pixelFormat").asString());
    const Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
    if (format != formats.end()) Texture2D::setDefaultAlphaPixelFormat(format->second);
    cache->prefetchImage(texturePath);
    // The default is shared by other texture loads, so it is put back as soon as the request has
    // been made.
    Texture2D::setDefaultAlphaPixelFormat(saved);
    _prefetchedSheets.emplace(plist, std::move(sheet));
}

bool SpriteFrameCache::isSpriteFramesWithFilePrefetched(const std::string& plist) const
{
    return _prefetchedSheets.count(plist) != 0;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath)
{
    // The null list means no owning sheet is recorded, so removeSpriteFramesFromFile does not drop
    // these frames; removeSpriteFramesFromDictionary does.
    if (Texture2D* texture = loadSheetTexture(dictionary, texturePath)) addFrames(dictionary, texture, nullptr);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture)
{
    addFrames(dictionary, texture, nullptr);
}

Texture2D* SpriteFrameCache::loadSheetTexture(ValueMap& dictionary, const std::string& texturePath)
{
    TextureCache* cache = textureCache();
    if (cache == nullptr) return nullptr;
    const std::string formatName = valueAt(metadataOf(dictionary), "pixelFormat").asString();
    const auto& formats = pixelFormatsByName();
    auto format = formats.find(formatName);
    // With a missing or unknown format name, the texture loads under whatever default is in force.
    if (format == formats.end()) return cache->addImage(texturePath);

    const Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
    // addImage takes no format argument, so the choice is passed through the shared default, which
    // is restored right after the call whether or not a texture came back.
    Texture2D::setDefaultAlphaPixelFormat(format->second);
    Texture2D* texture = cache->addImage(texturePath);
    Texture2D::setDefaultAlphaPixelFormat(saved);
    return texture;
}

void SpriteFrameCache::addFrames(ValueMap& dictionary, Texture2D* texture, std::vector<std::string>* added)
{
    const Value& frames = valueAt(dictionary, "frames");
    if (frames.getType() != Value::Type::MAP || texture == nullptr) return;
    const ValueMap& metadata = metadataOf(dictionary);
    const int format = valueAt(metadata, "format").asInt();
    // Other layouts describe no frames this cache can read.
    if (format < 0 || format > 3) return;
    // Polygon UVs divide by it: a sheet without a usable size takes the texture's own pixel size.
    Size textureSize = SizeFromString(valueAt(metadata, "size").asString());
    // The test is written as a negation so that NaN, which fails every comparison, also falls back
    // to the texture's size.
    if (!(textureSize.width > 0.0f && textureSize.height > 0.0f)) {
        textureSize = Size(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    }
    TextureCache* cache = textureCache();
    const std::string texturePath = cache != nullptr ? cache->getTextureFilePath(texture) : std::string();
    Image* image = nullptr;

    for (const auto& entry : frames.asValueMap()) {
        const std::string& name = entry.first;
        if (_spriteFrames.contains(name)) continue; // the first loaded frame of a name wins
        const ValueMap& frameDict = entry.second.asValueMap();
        SpriteFrame* frame = makeFrame(frameDict, format, texture);
        if (frame == nullptr) continue;
        // A name skipped above never gets here, so a duplicate frame registers no aliases either.
        if (format == 3) applyFormat3Extras(name, frameDict, frame, textureSize);
        if (NinePatchImageParser::isNinePatchImage(name)) {
            // The image file is read at the first nine-patch name and shared by the later ones; a
            // sheet without such names never reads it here.
            if (image == nullptr) {
                // Kept even when it does not decode, so the file is read once; it then yields zero insets.
                image = new (std::nothrow) Image();
                if (image != nullptr) (void)image->initWithImageFile(texturePath);
            }
            if (image != nullptr) {
                NinePatchImageParser parser(image, frame->getRectInPixels(), frame->isRotated());
                texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
            }
        }
        _spriteFrames.insert(name, frame);
        if (added != nullptr) added->push_back(name);
    }
    // Balances the new above; the image is needed only while cap insets are being parsed.
    if (image != nullptr) image->release();
}

SpriteFrame* SpriteFrameCache::makeFrame(const ValueMap& frameDict, int format, Texture2D* texture)
{
    // Layout 0 keeps each number under its own key and has no rotation. Its original size may be
    // stored as negative numbers, so the magnitude is taken.
    if (format == 0) {
        const Rect rect(valueAt(frameDict, "x").asFloat(), valueAt(frameDict, "y").asFloat(),
                        valueAt(frameDict, "width").asFloat(), valueAt(frameDict, "height").asFloat());
        const Vec2 offset(valueAt(frameDict, "offsetX").asFloat(), valueAt(frameDict, "offsetY").asFloat());
        const Size original(absoluteIntAt(frameDict, "originalWidth"), absoluteIntAt(frameDict, "originalHeight"));
        return SpriteFrame::createWithTexture(texture, rect, false, offset, original);
    }
    if (format == 1 || format == 2) {
        const Rect rect = RectFromString(valueAt(frameDict, "frame").asString());
        // Only layout 2 can rotate; a "rotated" key in a layout 1 sheet is ignored.
        const bool rotated = format == 2 && valueAt(frameDict, "rotated").asBool();
        const Vec2 offset = PointFromString(valueAt(frameDict, "offset").asString());
        const Size original = SizeFromString(valueAt(frameDict, "sourceSize").asString());
        return SpriteFrame::createWithTexture(texture, rect, rotated, offset, original);
    }
    // Only layout 3 is left here, because addFrames turns away anything outside 0 to 3.
    const Size spriteSize = SizeFromString(valueAt(frameDict, "spriteSize").asString());
    const Vec2 offset = PointFromString(valueAt(frameDict, "spriteOffset").asString());
    const Size original = SizeFromString(valueAt(frameDict, "spriteSourceSize").asString());
    const Rect textureRect = RectFromString(valueAt(frameDict, "textureRect").asString());
    const bool rotated = valueAt(frameDict, "textureRotated").asBool();
    // Only the origin of textureRect is used. A textureRect at (10, 20) of 30 by 40 with a
    // spriteSize of 32 by 48 gives a rectangle at (10, 20) of 32 by 48.
    return SpriteFrame::createWithTexture(texture, Rect(textureRect.origin, spriteSize), rotated, offset, original);
}

void SpriteFrameCache::applyFormat3Extras(const std::string& name, const ValueMap& frameDict, SpriteFrame* frame,
                                          const Size& textureSize)
{
    const Value& aliases = valueAt(frameDict, "aliases");
    if (aliases.getType() == Value::Type::VECTOR) {
        // Assignment through the index operator means the last frame to claim an alias wins,
        // unlike frame names, where the first one stays.
        for (const Value& alias : aliases.asValueVector()) _spriteFramesAliases[alias.asString()] = Value(name);
    }
    if (frameDict.count("vertices") != 0) {
        PolygonInfo info;
        if (initializePolygonInfo(textureSize, frame->getOriginalSizeInPixels(),
                                  parseIntegerList(valueAt(frameDict, "vertices").asString()),
                                  parseIntegerList(valueAt(frameDict, "verticesUV").asString()),
                                  parseIntegerList(valueAt(frameDict, "triangles").asString()), info)) {
            // The frame copies the arrays, so the local record may go at the end of this block.
            frame->setPolygonInfo(info);
        } else {
            // Only the mesh is lost; the frame itself stays usable with its rectangle.
            log("SpriteFrameCache: dropped the malformed polygon of frame '%s'", name.c_str());
        }
    }
    // Without this key the anchor stays NaN, as initWithTexture left it, and hasAnchorPoint
    // answers false.
    if (frameDict.count("anchor") != 0) {
        frame->setAnchorPoint(PointFromString(valueAt(frameDict, "anchor").asString()));
    }
}

std::vector<int> SpriteFrameCache::parseIntegerList(const std::string& text)
{
    std::vector<int> list;
    size_t start = 0;
    while (true) {
        const size_t space = text.find(' ', start);
        // "12 7" gives 12, then 7: for the last number space is npos, and substr cuts the huge
        // length down to the end of the text. An empty piece counts as 0, so empty text gives a
        // single 0 and a doubled space adds one.
        list.push_back(std::atoi(text.substr(start, space - start).c_str()));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return list;
}

bool SpriteFrameCache::initializePolygonInfo(const Size& textureSize, const Size& untrimmedSize,
                                             const std::vector<int>& vertices, const std::vector<int>& verticesUV,
                                             const std::vector<int>& triangles, PolygonInfo& info)
{
    // A malformed sheet must not make the renderer read past the vertices it was given.
    const size_t vertCount = vertices.size() / 2;
    // Vertices come as x, y pairs. The limit is 65536 because indices are stored as unsigned
    // short, whose highest value is 65535. A missing list parses to a single 0 and fails here for
    // its odd length.
    if (vertices.size() % 2 != 0 || vertCount == 0 || vertCount > 65536) return false;
    if (verticesUV.size() != vertices.size()) return false;
    if (triangles.empty() || triangles.size() % 3 != 0) return false;
    for (int index : triangles) {
        // With 4 vertices, only indices 0 to 3 pass.
        if (index < 0 || static_cast<size_t>(index) >= vertCount) return false;
    }

    auto* verts = new (std::nothrow) V3F_C4B_T2F[vertCount];
    auto* indices = new (std::nothrow) unsigned short[triangles.size()];
    if (verts == nullptr || indices == nullptr) {
        // Either array may have been allocated without the other; delete[] on null does nothing,
        // so both are handled alike.
        delete[] verts;
        delete[] indices;
        return false;
    }
    const float factor = Director::getInstance()->getContentScaleFactor();
    for (size_t i = 0; i < vertCount; ++i) {
        // Flips y, as the sheet measures it from the top and the mesh from the bottom. With an
        // untrimmed height of 100 and a factor of 2, the point (20, 30) becomes (10, 35).
        verts[i].vertices = Vec3(vertices[i * 2] / factor, (untrimmedSize.height - vertices[i * 2 + 1]) / factor, 0.0f);
        verts[i].colors = RGBAByteColor(255, 255, 255, 255);
        // Turns pixels into fractions of the texture: 64 on a 256-pixel width gives 0.25. The
        // sizes are floats, so this is not integer division, and addFrames has already replaced
        // sizes that are not positive.
        verts[i].texCoords = Tex2F(verticesUV[i * 2] / textureSize.width, verticesUV[i * 2 + 1] / textureSize.height);
    }
    // The narrowing loses nothing, as each index was checked to be below a count of at most 65536.
    for (size_t i = 0; i < triangles.size(); ++i) indices[i] = static_cast<unsigned short>(triangles[i]);

    // The record takes the arrays over as their owner.
    TrianglesCommand::Triangles mesh;
    mesh.verts = verts;
    mesh.indices = indices;
    mesh.vertCount = static_cast<int32_t>(vertCount);
    mesh.indexCount = static_cast<int32_t>(triangles.size());
    info.triangles = mesh;
    info.isVertsOwner = true;
    info.rect = Rect(0.0f, 0.0f, untrimmedSize.width, untrimmedSize.height);
    return true;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    // The sheet is read again because its frame names are needed and the parsed dictionary is not
    // kept after loading.
    ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plist));
    if (sheet.empty()) return;
    const Value& frames = valueAt(sheet, "frames");
    if (frames.getType() == Value::Type::MAP) {
        for (const auto& entry : frames.asValueMap()) {
            auto owner = _frameSheets.find(entry.first);
            // A frame of this name that another sheet (or a caller) added stays.
            if (owner == _frameSheets.end() || owner->second != plist) continue;
            _frameSheets.erase(owner);
            _spriteFrames.erase(entry.first);
        }
    }
    // Forgetting the name lets addSpriteFramesWithFile load the sheet again.
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary)
{
    const Value& frames = valueAt(dictionary, "frames");
    if (frames.getType() != Value::Type::MAP) return;
    for (const auto& entry : frames.asValueMap()) {
        // Drops the frame whichever sheet added it. The owner entry goes too; otherwise a frame
        // later added under this name by a caller would be taken for the old sheet's.
        if (_spriteFrames.erase(entry.first) != 0) _frameSheets.erase(entry.first);
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name)
{
    // A held frame comes before an alias of the same name.
    if (SpriteFrame* frame = _spriteFrames.at(name)) return frame;
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    const std::string target = alias->second.asString();
    // Aliases are followed one step only: the target is looked up among the frames, not among the
    // aliases. If its frame has been removed, the result is null.
    return target.empty() ? nullptr : _spriteFrames.at(target);
}

} // namespace engine
