// BQExoSkeletonNode: draws a skeleton's current pose as one textured triangle mesh, four vertices per part.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/scene/Node.h"

#include <cstdint>

class BQExoSkeletonData;

class BQExoSkeletonNode : public engine::Node {
public:
    // Null (logged) without a pose.
    static BQExoSkeletonNode* create(BQExoSkeletonData* pose);
    ~BQExoSkeletonNode() override;

    // The node with the shared position-texture-colour program and no mesh yet.
    bool init() override;
    // Keeps the pose and builds its mesh; false for a null pose.
    [[nodiscard]] virtual bool initWithData(BQExoSkeletonData* pose);
    // Mirrors by setting scale x to -1 (or back to 1) when the flag changes.
    virtual void setFlippedX(bool flipped);
    virtual bool isFlippedX() const { return _flipped; }

    // Writes the pose into the vertex and index arrays, which only ever grow, and the mesh box.
    void updateMesh();
    // Rebuilds the mesh and queues it as one triangles command.
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, std::uint32_t flags) override;
    // Takes that frame of that animation of the pose's asset as the pose; invalid indices are refused, logged.
    void showFrame(int frameIndex, int animationIndex);

    BQExoSkeletonData* getData() const { return _pose; }
    // The mesh last built, in node space; it always holds the origin.
    const engine::Rect& getMeshBox() const { return _meshBox; }
    // Multiplies every part's alpha; the node's own opacity does not reach the mesh.
    float getOpacityFactor() const { return _opacityFactor; }
    void setOpacityFactor(float factor) { _opacityFactor = factor; }
    // The whole arrays, as the command draws them.
    engine::TrianglesCommand::Triangles getTriangles() const;

protected:
    BQExoSkeletonNode() = default;

private:
    // Grows both arrays to hold the parts; the old content is dropped.
    bool reserve(int partCount);
    void releaseMesh();

    BQExoSkeletonData* _pose = nullptr;
    engine::Rect _meshBox;
    float _opacityFactor = 1.0f;
    engine::TrianglesCommand _command;
    engine::V3F_C4B_T2F* _vertices = nullptr;
    unsigned short* _indices = nullptr;
    int _vertexCapacity = 0;
    int _indexCapacity = 0;
    bool _flipped = false;
    bool _loggedBadPart = false;
};
