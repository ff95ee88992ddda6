/*
 * Checks the quads, indices, buffers and drawn pixels that a quad particle system makes from its
 * particles. Many tests start from a grouped system holding one particle, write into its particle
 * arrays or move its emitter, and compare the quad in slot 0 with worked numbers. Quads are
 * refreshed by a step, by a direct call, or when read after a step that left them unmade. Other
 * tests change the system's capacity, and the last ones draw and read pixels back through the
 * sprite fixture.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Value.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/scene/ParticleProbe.h"
#include "tests/engine/scene/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::ParticleSystem;
using engine::Vec2;

using Probe = bqtest::ParticleProbe;

class ParticleSystemQuadTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // A fixed seed makes every value drawn from std::rand the same on each run. It comes after
        // the base set-up, so nothing drawn there shifts the sequence.
        std::srand(99);
    }

    // One white particle of the given size at (x, y) of a grouped system with no automatic emission.
    Probe* oneParticle(float x, float y, float size, float rotation = 0.0f)
    {
        // Room for four, so a test can add three more before the system is full.
        Probe* probe = Probe::make(4);
        // Long enough that no step in these tests ends the particle by age.
        probe->setLife(100.0f);
        probe->setEmissionRate(0.0f);
        probe->setPositionType(ParticleSystem::PositionType::GROUPED);
        probe->setStartSize(size);
        // Keeps the size constant, so the corners do not depend on the particle's age; the equal
        // start and end spins and colours do the same for rotation and colour.
        probe->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        probe->setStartSpin(rotation);
        probe->setEndSpin(rotation);
        probe->setStartColor(engine::RGBAFloatColor(1, 1, 1, 1));
        probe->setEndColor(engine::RGBAFloatColor(1, 1, 1, 1));
        // Set before addParticles, because a particle takes its starting values when it is
        // emitted.
        probe->setSourcePosition(Vec2(x, y));
        probe->addParticles(1);
        return probe;
    }
};

void expectCorner(const engine::V3F_C4B_T2F& corner, float x, float y, const char* name)
{
    EXPECT_NEAR(corner.vertices.x, x, 1e-4) << name;
    EXPECT_NEAR(corner.vertices.y, y, 1e-4) << name;
}

TEST_F(ParticleSystemQuadTest, QuadCornersFollowSizeRotationAndPosition)
{
    struct Case {
        float rotation;
        // The corners lie half the size, 5, from the centre (100, 50). The turn takes an offset
        // (x, y) to (y, -x), so the bottom left's (-5, -5) becomes (-5, 5), which is (95, 55).
        Vec2 bl, br, tl, tr;
    } cases[] = {
        {0.0f, {95, 45}, {105, 45}, {95, 55}, {105, 55}},
        // A quarter turn clockwise brings the bottom-left corner to the top left.
        {90.0f, {95, 55}, {95, 45}, {105, 55}, {105, 45}},
    };
    for (const Case& c : cases) {
        Probe* probe = oneParticle(100, 50, 10, c.rotation);
        // A step of zero time refreshes the quads without ageing the particle.
        probe->update(0.0f);
        const engine::V3F_C4B_T2F_Quad& quad = probe->getQuads()[0];
        expectCorner(quad.bl, c.bl.x, c.bl.y, "bl");
        expectCorner(quad.br, c.br.x, c.br.y, "br");
        expectCorner(quad.tl, c.tl.x, c.tl.y, "tl");
        expectCorner(quad.tr, c.tr.x, c.tr.y, "tr");
    }
}

TEST_F(ParticleSystemQuadTest, QuadColoursFollowTheParticleAndPremultiplication)
{
    struct Case {
        bool opacityModifyRGB;
        engine::RGBAByteColor expected;
    } cases[] = {{true, {127, 63, 0, 127}}, {false, {255, 127, 0, 127}}};
    for (const Case& c : cases) {
        Probe* probe = oneParticle(0, 0, 10);
        probe->setOpacityModifyRGB(c.opacityModifyRGB);
        probe->data().colorR[0] = 1.0f;
        probe->data().colorG[0] = 0.5f;
        probe->data().colorB[0] = 0.0f;
        probe->data().colorA[0] = 0.5f;
        // Rebuilds the quads directly, with no step that could change the colours just written.
        probe->updateParticleQuads();
        const engine::V3F_C4B_T2F_Quad& quad = probe->getQuads()[0];
        for (const engine::V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
            EXPECT_EQ(corner->colors, c.expected) << c.opacityModifyRGB;
        }
    }
}

TEST_F(ParticleSystemQuadTest, QuadPositionsFollowThePositionType)
{
    struct Case {
        ParticleSystem::PositionType type;
        // The emitter goes from 1000 + 50 to 1100 + 80 in the world, a move of 130, and from 50 to
        // 80 within its parent, a move of 30. A free particle stays put in the world, a relative
        // one in the parent's space, and a grouped one moves along.
        float x; // the particle's drawing x after the emitter and its parent moved
    } cases[] = {
        {ParticleSystem::PositionType::FREE, 7 - 130},
        {ParticleSystem::PositionType::RELATIVE, 7 - 30},
        {ParticleSystem::PositionType::GROUPED, 7},
    };
    for (const Case& c : cases) {
        auto* parent = engine::Node::create();
        parent->setPosition(1000, 0);
        Probe* probe = oneParticle(0, 0, 10);
        probe->setPositionType(c.type);
        probe->setPosition(50, 0);
        parent->addChild(probe);
        // Ends the particle that was emitted before the emitter had its place. The step removes
        // it, and the one added next starts with the emitter at 50 under the parent at 1000.
        probe->data().timeToLive[0] = 0.0f;
        probe->update(0.0f);
        probe->addParticles(1);
        probe->data().posx[0] = 7;
        probe->setPosition(80, 0);
        parent->setPosition(1100, 0);
        probe->updateParticleQuads();
        // The left edge is half the size, 5, left of the particle: for a free particle 7 - 130 - 5
        // = -128.
        EXPECT_NEAR(probe->getQuads()[0].bl.vertices.x, c.x - 5, 1e-3) << int(c.type);
    }
}

// Quads that the step does not upload (the system is hidden, or no GL buffers hold them) are made when read or
// drawn: from the emitter as the step saw it, whatever moved or changed on it since.
TEST_F(ParticleSystemQuadTest, QuadsMadeAfterTheStepShowTheEmitterAsTheStepSawIt)
{
    struct Case {
        ParticleSystem::PositionType type;
        bool opacityModifyRGB;
        // The particle was emitted while the emitter was at 0 with no parent, so a free one is
        // offset by the whole 1050 and a relative one by 50.
        float x; // the particle's drawing x at the step, with the emitter at 50 under a parent at 1000
        engine::RGBAByteColor color;
    } cases[] = {
        {ParticleSystem::PositionType::FREE, true, 7 - 50 - 1000, {127, 127, 127, 127}},
        {ParticleSystem::PositionType::RELATIVE, false, 7 - 50, {255, 255, 255, 127}},
        {ParticleSystem::PositionType::GROUPED, true, 7, {127, 127, 127, 127}},
    };
    for (const Case& c : cases) {
        auto* parent = engine::Node::create();
        parent->setPosition(1000, 0);
        Probe* probe = oneParticle(0, 0, 10);
        probe->setPositionType(c.type);
        probe->setOpacityModifyRGB(c.opacityModifyRGB);
        probe->setPosition(50, 0);
        parent->addChild(probe);
        probe->data().posx[0] = 7;
        probe->data().colorA[0] = 0.5f;
        // Hidden, so the step uploads nothing and leaves the quads to be made when they are read.
        probe->setVisible(false);
        probe->update(0.0f);
        // From here the emitter, its parent, the colour mode and the position type are changed;
        // any of them leaking into the late quads would show in the corner or the colour.
        probe->setPosition(80, 0);
        parent->setPosition(1100, 0);
        probe->setOpacityModifyRGB(!c.opacityModifyRGB);
        probe->setPositionType(ParticleSystem::PositionType::GROUPED);
        const engine::V3F_C4B_T2F_Quad& quad = probe->getQuads()[0];
        EXPECT_NEAR(quad.bl.vertices.x, c.x - 5, 1e-3) << int(c.type);
        EXPECT_EQ(quad.tr.colors, c.color) << int(c.type);
        // Read again, they are not made again from the changed emitter.
        EXPECT_NEAR(probe->getQuads()[0].bl.vertices.x, c.x - 5, 1e-3) << int(c.type);
    }
}

TEST_F(ParticleSystemQuadTest, TextureRectSetsTheCoordinatesOfEverySlot)
{
    engine::Texture2D* texture32 = texture(32, 32, std::vector<uint32_t>(32 * 32, 0xFF0000FF), "tex32");
    ASSERT_NE(texture32, nullptr);
    struct Case {
        engine::Rect rect;
        float left, right, top, bottom;
    } cases[] = {
        {{0, 0, 16, 16}, 0, 0.5f, 0, 0.5f},
        {{8, 16, 8, 8}, 0.25f, 0.5f, 0.5f, 0.75f},
        {{0, 0, 32, 32}, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Probe* probe = Probe::make(3);
        probe->setTextureWithRect(texture32, c.rect);
        EXPECT_EQ(probe->getTexture(), texture32);
        // No particle is alive, so the coordinates must be written for the whole capacity and not
        // only for slots in use.
        for (int i = 0; i < 3; ++i) bqtest::expectTexCoords(probe->getQuads()[i], {c.left, c.top, c.right, c.bottom});
    }
}

void expectIndexPattern(const Probe* probe, int slots)
{
    for (int i = 0; i < slots; ++i) {
        const int base = 4 * i;
        // Two triangles sharing the edge between the second and third corner; slot 1 gives 4, 5, 6
        // and 7, 6, 5.
        const int expected[] = {base, base + 1, base + 2, base + 3, base + 2, base + 1};
        // A fatal failure leaves only this helper, which keeps a broken pattern from reporting
        // every slot, and the calling test goes on.
        for (int k = 0; k < 6; ++k) ASSERT_EQ(probe->getIndices()[6 * i + k], expected[k]) << i;
    }
}

TEST_F(ParticleSystemQuadTest, BuffersAndIndexPatternAreSetUp)
{
    Probe* probe = Probe::make(5);
    expectIndexPattern(probe, 5);
    EXPECT_NE(probe->getBuffersVBO()[0], 0u);
    EXPECT_NE(probe->getBuffersVBO()[1], 0u);
    // The vertex array object must exist exactly when the platform supports one.
    EXPECT_EQ(probe->getVAOName() != 0, engine::Configuration::getInstance()->supportsVertexArrayObject());
    EXPECT_EQ(probe->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 5>");
}

TEST_F(ParticleSystemQuadTest, GrowingTheTotalReallocatesAndRestarts)
{
    engine::Texture2D* texture32 = texture(32, 32, std::vector<uint32_t>(32 * 32, 0xFF0000FF), "tex32");
    Probe* probe = oneParticle(0, 0, 10);
    probe->setTexture(texture32);
    // Set before the total, because the new emission rate is total / life: 40 / 2 = 20.
    probe->setLife(2.0f);
    probe->setTotalParticles(40);
    EXPECT_EQ(probe->getTotalParticles(), 40);
    EXPECT_EQ(probe->allocated(), 40);
    EXPECT_FLOAT_EQ(probe->getEmissionRate(), 20.0f);
    expectIndexPattern(probe, 40);
    // Slot 39 exists only after the growth, so this shows that new slots also get the texture's
    // coordinates.
    EXPECT_FLOAT_EQ(probe->getQuads()[39].br.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(probe->getQuads()[39].br.texCoords.v, 1.0f);
    // Growing restarts the system, so the particle that was alive is gone at once.
    EXPECT_EQ(probe->getParticleCount(), 0);
}

TEST_F(ParticleSystemQuadTest, ShrinkingTheTotalKeepsTheArraysAndKillsTheLiveParticles)
{
    Probe* probe = oneParticle(0, 0, 10);
    // Fills the capacity of four, so more particles are alive than the new total allows.
    probe->addParticles(3);
    const engine::V3F_C4B_T2F_Quad* quads = probe->getQuads();
    probe->setLife(1.0f);
    probe->setTotalParticles(2);
    // The same address means the arrays were not reallocated, so the capacity stays 4 while the
    // total drops to 2.
    EXPECT_EQ(probe->getQuads(), quads);
    EXPECT_EQ(probe->allocated(), 4);
    EXPECT_EQ(probe->getTotalParticles(), 2);
    EXPECT_FLOAT_EQ(probe->getEmissionRate(), 2.0f);
    // The count still shows the old particles; they are dropped by the next step, all four and not
    // just the two over the total.
    EXPECT_EQ(probe->getParticleCount(), 4);
    // At 2 particles a second one is due every 0.5, so a step of 0.1 emits none that would hide
    // the drop to zero.
    probe->update(0.1f);
    EXPECT_EQ(probe->getParticleCount(), 0);
}

TEST_F(ParticleSystemQuadTest, TotalBeyondTheCapIsRefused)
{
    Probe* probe = Probe::make(4);
    // Both values are out of range, one just past the cap and one negative; a refused total leaves
    // the system as it was.
    for (int total : {ParticleSystem::MAX_PARTICLES + 1, -1}) {
        probe->setTotalParticles(total);
        EXPECT_EQ(probe->getTotalParticles(), 4) << total;
        EXPECT_EQ(probe->allocated(), 4) << total;
    }
    // The same limit applies at creation: initialisation fails and the probe is deleted.
    EXPECT_EQ(Probe::make(ParticleSystem::MAX_PARTICLES + 1), nullptr);
}

TEST_F(ParticleSystemQuadTest, OneParticleDrawsItsTexturedQuad)
{
    engine::Texture2D* red = texture(4, 4, std::vector<uint32_t>(16, 0xFF0000FF), "red4");
    ASSERT_NE(red, nullptr);
    Probe* probe = oneParticle(0, 0, 10);
    probe->setTexture(red);
    probe->setPosition(32, 32);
    probe->update(0.0f);
    // Clears the counters so that the batch count below covers this draw alone.
    renderer->clearDrawStats();
    draw(probe);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(pixel(32, 32), bqtest::rgba(255, 0, 0));
    // The 10 wide quad centred on 32 covers 27 to 37, so 28 and 36 are inside it while 26 and 38
    // are outside and keep the clear colour.
    EXPECT_EQ(pixel(28, 28), bqtest::rgba(255, 0, 0));
    EXPECT_EQ(pixel(36, 36), bqtest::rgba(255, 0, 0));
    EXPECT_EQ(pixel(26, 32), bqtest::rgba(0, 0, 0, 0));
    EXPECT_EQ(pixel(38, 32), bqtest::rgba(0, 0, 0, 0));
    EXPECT_EQ(pixel(32, 38), bqtest::rgba(0, 0, 0, 0));
}

TEST_F(ParticleSystemQuadTest, NoLiveParticlesQueueNoCommand)
{
    engine::Texture2D* red = texture(4, 4, std::vector<uint32_t>(16, 0xFF0000FF), "red4");
    // No particle is added, so although it has a texture and a position the system has nothing to
    // draw.
    Probe* probe = Probe::make(4);
    probe->setTexture(red);
    probe->setPosition(32, 32);
    renderer->clearDrawStats();
    draw(probe);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(pixel(32, 32), bqtest::rgba(0, 0, 0, 0));
}

TEST_F(ParticleSystemQuadTest, SystemWithoutTextureStillDraws)
{
    Probe* probe = oneParticle(0, 0, 10);
    probe->setPosition(32, 32);
    probe->update(0.0f);
    renderer->clearDrawStats();
    draw(probe);
    // Only the batch is checked: a live particle is enough to queue a draw, with or without a
    // texture.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

} // namespace
