// engine::SpriteFrameCache: the process-wide registry of named sprite frames, filled from sprite-sheet property lists.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Map.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/scene/SpriteFrame.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class PolygonInfo;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    // Created on first use.
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    // Loads a sheet and its texture once per name; a sheet that cannot be found adds nothing.
    void addSpriteFramesWithFile(const std::string& plist);
    // Reads a sheet not loaded yet and has its texture decoded on the texture cache's loader thread (once the
    // first frame is drawn), in the sheet's pixel format, so that loading it later finds both ready.
    void prefetchSpriteFramesWithFile(const std::string& plist);
    // Whether the sheet was read ahead and is not loaded yet.
    bool isSpriteFramesWithFilePrefetched(const std::string& plist) const;
    // Loads the texture in the sheet's pixel format, then adds the frames.
    void addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath);
    // Adds the frames of a parsed sheet; names already held keep their first frame.
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);
    // Drops the frames this sheet added (not another sheet's frames of the same names).
    void removeSpriteFramesFromFile(const std::string& plist);
    // Drops the frames the parsed sheet names.
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);
    // By name, then by alias; null when neither leads to a held frame.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

protected:
    SpriteFrameCache();
    bool init();

    // The frames of the sheet, recording their names in *added (when given) as they are inserted.
    void addFrames(ValueMap& dictionary, Texture2D* texture, std::vector<std::string>* added);
    // The texture of a sheet, honouring its "pixelFormat"; null when it cannot be loaded.
    static Texture2D* loadSheetTexture(ValueMap& dictionary, const std::string& texturePath);
    // The frame described by one entry of "frames" in the given layout.
    static SpriteFrame* makeFrame(const ValueMap& frameDict, int format, Texture2D* texture);
    // Aliases, polygon and anchor of a layout-3 entry.
    void applyFormat3Extras(const std::string& name, const ValueMap& frameDict, SpriteFrame* frame,
                            const Size& textureSize);
    // Space-separated integers; one entry more than the text has spaces.
    static std::vector<int> parseIntegerList(const std::string& text);
    // The mesh of a layout-3 polygon; false (info untouched) when its lists do not fit each other.
    static bool initializePolygonInfo(const Size& textureSize, const Size& untrimmedSize,
                                      const std::vector<int>& vertices, const std::vector<int>& verticesUV,
                                      const std::vector<int>& triangles, PolygonInfo& info);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames = nullptr;
    // The sheet (as its name was passed) that added the frame now held under a name.
    std::unordered_map<std::string, std::string> _frameSheets;
    // Sheets read ahead by prefetchSpriteFramesWithFile, by name, until they are loaded.
    std::unordered_map<std::string, ValueMap> _prefetchedSheets;
};

} // namespace engine
