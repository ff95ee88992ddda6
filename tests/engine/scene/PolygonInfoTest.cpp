/*
 * Checks who owns the vertex and index arrays inside a PolygonInfo as it is filled, copied,
 * assigned and destroyed. Filling it through setQuad or setTriangles makes it point at the
 * caller's memory and clears isVertsOwner, while copying a filled record allocates separate arrays
 * and sets the flag. The tests tell the two apart by comparing pointers, and by changing or
 * re-reading the source quad afterwards.
 */
#include "engine/scene/PolygonInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace engine {

namespace {

// Corner i gets x = offset + i, y = offset - i and alpha 40 + i, so no two corners are alike and a
// swapped or skipped one shows up. The tl corner has x equal to offset, which later tests use to
// tell which quad a mesh came from.
V3F_C4B_T2F_Quad makeQuad(float offset)
{
    V3F_C4B_T2F_Quad quad;
    V3F_C4B_T2F* corners[] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    for (int i = 0; i < 4; ++i) {
        corners[i]->vertices = Vec3(offset + i, offset - i, 0.5f);
        corners[i]->colors = RGBAByteColor(10, 20, 30, static_cast<std::uint8_t>(40 + i));
        corners[i]->texCoords = Tex2F(0.25f * i, 1.0f - 0.25f * i);
    }
    return quad;
}

TEST(PolygonInfoTest, StartsEmptyAndOwning)
{
    PolygonInfo info;
    EXPECT_EQ(nullptr, info.triangles.verts);
    EXPECT_EQ(nullptr, info.triangles.indices);
    EXPECT_EQ(0, info.getVertCount());
    EXPECT_EQ(0, info.triangles.indexCount);
    EXPECT_TRUE(info.isVertsOwner);
    EXPECT_TRUE(info.rect.equals(Rect::ZERO));
    EXPECT_EQ("", info.filename);
}

TEST(PolygonInfoTest, SetQuadBorrowsTheCornersWithTwoTriangles)
{
    V3F_C4B_T2F_Quad quad = makeQuad(1.0f);
    const V3F_C4B_T2F_Quad original = quad;
    {
        PolygonInfo info;
        info.setQuad(&quad);
        EXPECT_FALSE(info.isVertsOwner);
        EXPECT_EQ(4, info.getVertCount());
        ASSERT_EQ(6, info.triangles.indexCount);
        EXPECT_EQ(&quad.tl, info.triangles.verts) << "borrowed, not copied";
        EXPECT_EQ(&quad.br, info.triangles.verts + 3);
        // Two triangles that share the edge between vertices 1 and 2, so four vertices are enough
        // for six indices.
        const unsigned short expected[] = {0, 1, 2, 3, 2, 1};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], info.triangles.indices[i]) << i;
    }
    EXPECT_EQ(0, std::memcmp(&original, &quad, sizeof quad)) << "destroying the record leaves the quad alone";
}

TEST(PolygonInfoTest, CopyOfABorrowingRecordOwnsIndependentArrays)
{
    V3F_C4B_T2F_Quad quad = makeQuad(5.0f);
    PolygonInfo borrowing;
    borrowing.setQuad(&quad);
    borrowing.rect = Rect(1, 2, 3, 4);
    borrowing.filename = "mesh.plist";

    PolygonInfo copy(borrowing);
    EXPECT_TRUE(copy.isVertsOwner);
    EXPECT_EQ(4, copy.getVertCount());
    EXPECT_EQ(6, copy.triangles.indexCount);
    EXPECT_NE(borrowing.triangles.verts, copy.triangles.verts);
    EXPECT_NE(borrowing.triangles.indices, copy.triangles.indices);
    EXPECT_TRUE(copy.rect.equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ("mesh.plist", copy.filename);
    EXPECT_EQ(0, std::memcmp(&quad, copy.triangles.verts, sizeof quad));

    // The source is changed only after the copy; a copy still pointing at the quad would now read
    // 999 instead of 5.
    quad.tl.vertices.x = 999.0f;
    EXPECT_FLOAT_EQ(5.0f, copy.triangles.verts[0].vertices.x) << "the copy does not follow the quad";
    const unsigned short expected[] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], copy.triangles.indices[i]) << i;
}

TEST(PolygonInfoTest, AssignmentReplacesTheMeshAndSelfAssignmentKeepsIt)
{
    V3F_C4B_T2F_Quad quad = makeQuad(2.0f);
    PolygonInfo source;
    source.setQuad(&quad);
    PolygonInfo target(source); // owns a first copy, freed by the assignment below
    V3F_C4B_T2F_Quad other = makeQuad(7.0f);
    PolygonInfo second;
    second.setQuad(&other);
    target = second;
    EXPECT_FLOAT_EQ(7.0f, target.triangles.verts[0].vertices.x);

    V3F_C4B_T2F* before = target.triangles.verts;
    PolygonInfo& alias = target;
    // Assigning through a reference to itself must leave the arrays in place: freeing them first
    // would destroy the data about to be copied. The unchanged pointer shows that no reallocation
    // happened either.
    target = alias;
    EXPECT_EQ(before, target.triangles.verts);
    EXPECT_EQ(4, target.getVertCount());
    EXPECT_FLOAT_EQ(7.0f, target.triangles.verts[0].vertices.x);
}

TEST(PolygonInfoTest, SetTrianglesBorrowsAndFreesWhatItOwned)
{
    V3F_C4B_T2F_Quad quad = makeQuad(3.0f);
    PolygonInfo source;
    source.setQuad(&quad);
    PolygonInfo info(source); // owning; setTriangles must free these (checked under the sanitizers)

    // These arrays are on the stack, so the record has to give up ownership when it takes them;
    // deleting them would be undefined behaviour.
    V3F_C4B_T2F verts[3] = {};
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = 3;
    triangles.indexCount = 3;
    info.setTriangles(triangles);
    EXPECT_FALSE(info.isVertsOwner);
    EXPECT_EQ(verts, info.triangles.verts);
    EXPECT_EQ(indices, info.triangles.indices);
    EXPECT_EQ(3, info.getVertCount());
}

} // namespace

} // namespace engine
