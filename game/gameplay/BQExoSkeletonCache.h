// BQExoSkeletonCache: the loaded skeletal assets by skeletal name, one reference held per entry.
#pragma once

#include <string>
#include <unordered_map>

class BQExoSkeletonDataAsset;

class BQExoSkeletonCache {
public:
    static BQExoSkeletonCache* getInstance();
    // Releases every asset and drops the cache.
    static void destroyInstance();

    // Retains the asset first, then releases whatever the name held.
    void addAsset(BQExoSkeletonDataAsset* asset, const std::string& name);
    // True when the name held an asset (now released).
    bool removeAsset(const std::string& name);
    // The asset under the name, or null; no reference is handed out.
    BQExoSkeletonDataAsset* getAsset(const std::string& name) const;

private:
    BQExoSkeletonCache() = default;
    ~BQExoSkeletonCache();

    std::unordered_map<std::string, BQExoSkeletonDataAsset*> _assets;
};
