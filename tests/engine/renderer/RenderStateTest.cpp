/*
 * Checks that the default state block, which mirrors what GL is set to, and GL itself change
 * together in the render state code. Setters on a block record a value and a bit but don't call
 * GL; restore and the bind functions do, and they decide by the mirror what to send. The fixture
 * therefore starts by putting GL into the state that the default block claims. Tests that change
 * GL by hand record the same change in the block, except where a mismatch is the point. The last
 * tests cover vertex attribute arrays and buffer bindings.
 */
#include "engine/renderer/RenderState.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>

using engine::RenderState;
using StateBlock = engine::RenderState::StateBlock;

namespace {

// A render state is only ever built as a pass; the tests build bare ones.
class TestPass : public RenderState {
public:
    // The object belongs to the autorelease pool and is let go when the fixture clears it, so
    // tests don't release it.
    static TestPass* make() { return engine::createAutoreleased<TestPass>(); }
};

GLint getInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool depthMask()
{
    GLboolean value = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &value);
    return value == GL_TRUE;
}

class GLFixture : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        // The base comes first, since the GL calls below need its context. initialize then
        // supplies the default block that GL is matched to.
        bqtest::GLTest::SetUp();
        RenderState::initialize();
        // GL's own start state differs from the block's defaults; put GL where the block says it is.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: state blocks, passes and textures are dropped while
        // the base fixture is still up.
        RenderState::finalize();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }
    // Asked for anew on each call, because finalize and a later initialize replace the block.
    // After finalize it returns null.
    StateBlock* defaults() { return StateBlock::getDefaultState(); }

    // GL agrees with every field of the default block.
    void expectGLMatchesDefaults()
    {
        StateBlock* d = defaults();
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, d->isBlend());
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, d->isCullFace());
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, d->isDepthTest());
        EXPECT_EQ(depthMask(), d->isDepthWrite());
        EXPECT_EQ(static_cast<GLenum>(getInt(GL_DEPTH_FUNC)), d->getDepthFunction());
        EXPECT_EQ(static_cast<GLenum>(getInt(GL_CULL_FACE_MODE)), d->getCullFaceSide());
        EXPECT_EQ(static_cast<GLenum>(getInt(GL_FRONT_FACE)), d->getFrontFace());
        // With blending off the factors have no effect, and blendFunc with {ONE, ZERO} leaves the
        // block's factors as they were, so a difference there is allowed.
        if (d->isBlend()) {
            EXPECT_EQ(static_cast<GLenum>(getInt(GL_BLEND_SRC_RGB)), d->getBlendSrc());
            EXPECT_EQ(static_cast<GLenum>(getInt(GL_BLEND_DST_RGB)), d->getBlendDst());
        }
    }
};

// Both suites use the same setup; the two names just group the tests in the results.
class RenderStateTest : public GLFixture {};
class GLStateTest : public GLFixture {};

// One setter with a value away from the default, the value that leads back, and the bit which
// marks the difference.
struct SetterCase {
    const char* name;
    std::function<void(StateBlock*)> toOther;
    std::function<void(StateBlock*)> toDefault;
    int64_t bit;
};

// A bit means that the value differs from the default, not that a setter was called. The source
// and destination factors share RS_BLEND_FUNC, so either one sets it.
TEST_F(RenderStateTest, EachSetterSetsItsBitAwayFromTheDefaultAndClearsItBack)
{
    const SetterCase cases[] = {
        {"blend", [](StateBlock* b) { b->setBlend(false); }, [](StateBlock* b) { b->setBlend(true); },
         RenderState::RS_BLEND},
        {"blend src", [](StateBlock* b) { b->setBlendSrc(GL_SRC_ALPHA); }, [](StateBlock* b) { b->setBlendSrc(GL_ONE); },
         RenderState::RS_BLEND_FUNC},
        {"blend dst", [](StateBlock* b) { b->setBlendDst(GL_ONE); }, [](StateBlock* b) { b->setBlendDst(GL_ZERO); },
         RenderState::RS_BLEND_FUNC},
        {"cull", [](StateBlock* b) { b->setCullFace(true); }, [](StateBlock* b) { b->setCullFace(false); },
         RenderState::RS_CULL_FACE},
        {"depth test", [](StateBlock* b) { b->setDepthTest(false); }, [](StateBlock* b) { b->setDepthTest(true); },
         RenderState::RS_DEPTH_TEST},
        {"depth write", [](StateBlock* b) { b->setDepthWrite(true); }, [](StateBlock* b) { b->setDepthWrite(false); },
         RenderState::RS_DEPTH_WRITE},
        {"depth func", [](StateBlock* b) { b->setDepthFunction(GL_LEQUAL); },
         [](StateBlock* b) { b->setDepthFunction(GL_LESS); }, RenderState::RS_DEPTH_FUNC},
        {"cull side", [](StateBlock* b) { b->setCullFaceSide(GL_FRONT); },
         [](StateBlock* b) { b->setCullFaceSide(GL_BACK); }, RenderState::RS_CULL_FACE_SIDE},
        {"front face", [](StateBlock* b) { b->setFrontFace(GL_CW); }, [](StateBlock* b) { b->setFrontFace(GL_CCW); },
         RenderState::RS_FRONT_FACE},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        StateBlock* block = defaults();
        // All rows use the same block, so each must end with every bit cleared or the next one
        // stops here.
        ASSERT_EQ(block->getBits(), 0);
        c.toOther(block);
        EXPECT_EQ(block->getBits(), c.bit);
        c.toDefault(block);
        EXPECT_EQ(block->getBits(), 0);
    }
}

TEST_F(RenderStateTest, InitializeKeepsTheExistingDefaultBlockAndFinalizeForgetsIt)
{
    StateBlock* first = defaults();
    ASSERT_NE(first, nullptr);
    // A change that makes the old block recognizable: the one created after finalize must have
    // depth writing off again and no bits set.
    first->setDepthWrite(true);
    RenderState::initialize();
    EXPECT_EQ(defaults(), first);
    RenderState::finalize();
    EXPECT_EQ(defaults(), nullptr);
    RenderState::initialize();
    ASSERT_NE(defaults(), nullptr);
    EXPECT_EQ(defaults()->getBits(), 0);
    EXPECT_FALSE(defaults()->isDepthWrite());
}

TEST_F(GLStateTest, BlendFuncSetsGLAndMirrorsIntoTheDefaultBlock)
{
    engine::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // RS_BLEND is absent: blending is on, which is the block's default, and only the factors
    // differ.
    EXPECT_EQ(defaults()->getBits(), RenderState::RS_BLEND_FUNC);
    expectGLMatchesDefaults();

    // {ONE, ZERO} switches blending off and leaves the block's factors alone.
    engine::GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(defaults()->isBlend());
    EXPECT_EQ(defaults()->getBlendSrc(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(defaults()->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(defaults()->getBits(), RenderState::RS_BLEND | RenderState::RS_BLEND_FUNC);
}

// Once the factor bit is set as well, restoring the factors to {ONE, ZERO} ends with blending off,
// and RS_BLEND stays set to record that. When RS_BLEND is set without the factor bit, as in the
// test that changes every other state, restore turns blending on again.
TEST_F(RenderStateTest, RestoreWithoutOverridesLeavesBlendingOffWithDefaultFactors)
{
    engine::GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    engine::GL::blendFunc(GL_ONE, GL_ZERO);
    ASSERT_EQ(defaults()->getBits(), RenderState::RS_BLEND | RenderState::RS_BLEND_FUNC);

    StateBlock::restore(0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(defaults()->getBits(), RenderState::RS_BLEND);
    EXPECT_EQ(defaults()->getBlendSrc(), static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(defaults()->getBlendDst(), static_cast<GLenum>(GL_ZERO));
    EXPECT_FALSE(defaults()->isBlend());
}

TEST_F(RenderStateTest, RestoreSkipsOverriddenBitsAndResetsTheRest)
{
    glDepthMask(GL_TRUE);
    defaults()->setDepthWrite(true);
    // The argument names the bits to leave alone, not those to reset. With RS_DEPTH_WRITE both GL
    // and the mirror keep depth writing on; with 0 the next call resets it.
    StateBlock::restore(RenderState::RS_DEPTH_WRITE);
    EXPECT_TRUE(depthMask());
    EXPECT_EQ(defaults()->getBits(), RenderState::RS_DEPTH_WRITE);

    StateBlock::restore(0);
    EXPECT_FALSE(depthMask());
    EXPECT_EQ(defaults()->getBits(), 0);
}

TEST_F(RenderStateTest, RestoreReturnsEveryChangedStateToItsDefaultInGL)
{
    // Change every state in GL and record it, as the renderer does.
    StateBlock* d = defaults();
    // Every GL call is paired with the matching setter, since restore works from the recorded bits
    // and would miss a change made in GL alone.
    glEnable(GL_CULL_FACE);
    d->setCullFace(true);
    glCullFace(GL_FRONT);
    d->setCullFaceSide(GL_FRONT);
    glFrontFace(GL_CW);
    d->setFrontFace(GL_CW);
    glDisable(GL_DEPTH_TEST);
    d->setDepthTest(false);
    glDepthMask(GL_TRUE);
    d->setDepthWrite(true);
    glDepthFunc(GL_GEQUAL);
    d->setDepthFunction(GL_GEQUAL);
    glDisable(GL_BLEND);
    d->setBlend(false);
    expectGLMatchesDefaults();
    // Seven bits, one for each state changed above. The blend factors were not touched, so
    // RS_BLEND_FUNC is not among them.
    ASSERT_EQ(d->getBits(), 0x87D);

    StateBlock::restore(0);
    EXPECT_EQ(d->getBits(), 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(getInt(GL_FRONT_FACE), GL_CCW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(depthMask());
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LESS);
    expectGLMatchesDefaults();
}

TEST_F(RenderStateTest, BindNoRestoreCallsGLOnlyWhereTheMirrorDiffers)
{
    StateBlock* block = StateBlock::create();
    block->setDepthFunction(GL_GREATER);
    block->setCullFace(true);
    // The mirror already claims GL_GREATER, so only culling reaches GL.
    defaults()->setDepthFunction(GL_GREATER);

    block->bindNoRestore();
    // GL still has the fixture's GL_LESS, which proves that no depth function call was made. A
    // mirror that disagrees with GL thus makes a bind skip a call that is needed.
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(defaults()->isCullFace());
    // The mirror now records both states, including the one that was applied for real by this
    // bind.
    EXPECT_EQ(defaults()->getBits(), RenderState::RS_DEPTH_FUNC | RenderState::RS_CULL_FACE);
}

TEST_F(RenderStateTest, BlockBindRestoresWhatItDoesNotOverrideThenApplies)
{
    // A leftover from an earlier draw, recorded in the mirror. The block below says nothing about
    // depth writing, so bind has to undo it.
    glDepthMask(GL_TRUE);
    defaults()->setDepthWrite(true);
    StateBlock* block = StateBlock::create();
    block->setBlendSrc(GL_SRC_ALPHA);
    block->setBlendDst(GL_ONE_MINUS_SRC_ALPHA);

    block->bind();
    EXPECT_FALSE(depthMask());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // The depth write bit is gone and just the block's own override remains, so the next bind
    // knows what to restore.
    EXPECT_EQ(defaults()->getBits(), RenderState::RS_BLEND_FUNC);
    expectGLMatchesDefaults();
}

// Builds a chain from pass through technique to material, where the technique has no block of its
// own. The pass overrides the material's GL_GREATER with GL_EQUAL, while culling, set by the
// material alone, still comes through.
TEST_F(RenderStateTest, BindAppliesTheChainTopDownSoTheChildWins)
{
    StateBlock* materialBlock = StateBlock::create();
    materialBlock->setDepthFunction(GL_GREATER);
    materialBlock->setCullFace(true);
    StateBlock* passBlock = StateBlock::create();
    passBlock->setDepthFunction(GL_EQUAL);
    TestPass* material = TestPass::make();
    material->setStateBlock(materialBlock);
    TestPass* technique = TestPass::make();
    technique->setParent(material);
    TestPass* pass = TestPass::make();
    pass->setParent(technique);
    pass->setStateBlock(passBlock);

    auto* texture = new engine::Texture2D();
    const uint32_t white = 0xFFFFFFFF;
    ASSERT_TRUE(texture->initWithData(&white, 4, engine::Texture2D::PixelFormat::RGBA8888, 1, 1, {1, 1}));
    pass->setTexture(texture);
    // Unit 0 is emptied and unit 3 made active, so the checks below pass only if bind itself
    // selects unit 0 and binds the texture there.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE3);

    // A state no block of the chain carries goes back to its default.
    glDepthMask(GL_TRUE);
    defaults()->setDepthWrite(true);

    RenderState::bind(pass);
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_EQUAL);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(depthMask());
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(getInt(GL_TEXTURE_BINDING_2D)), texture->getName());
    // The union of the bits from both blocks; the depth write bit was cleared when that state went
    // back to its default.
    EXPECT_EQ(defaults()->getBits(), RenderState::RS_DEPTH_FUNC | RenderState::RS_CULL_FACE);
    expectGLMatchesDefaults();
    // Gives up the reference that came with new, as this texture was not autoreleased.
    texture->release();
}

TEST_F(GLStateTest, EnableVertexAttribsEnablesSetBitsAndDisablesNothing)
{
    // Attribute 1 is not in the mask 0x25, which is 1 + 4 + 32. It must still be on afterwards,
    // since the call adds arrays and leaves the others as they are.
    glEnableVertexAttribArray(1);
    engine::GL::enableVertexAttribs(0x25); // 0, 2 and 5
    const bool expected[] = {true, true, true, false, false, true, false};
    for (GLuint i = 0; i < 7; ++i) {
        GLint enabled = 0;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled != 0, expected[i]) << "attribute " << i;
    }
}

TEST_F(GLStateTest, VertexAttribBindingBindsBuffersArraysAndPointers)
{
    EXPECT_EQ(engine::VertexAttribBinding::attributeNames[0], "a_position");
    EXPECT_EQ(engine::VertexAttribBinding::attributeNames[10], "a_binormal");

    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    // glGenBuffers only reserves names; the first bind makes the buffer object. The 64 bytes hold
    // four vertices at the stride of 16 used below.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    // Clears the binding, so the buffer found after bind() was put there by bind().
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    engine::VertexAttrib texCoord{engine::GLProgram::VERTEX_ATTRIB_TEX_COORD, 1, GL_FLOAT_VEC2, "a_texCoord"};
    auto* binding = engine::VertexAttribBinding::create(buffers[0], buffers[1]);
    // With a buffer bound, the pointer is a byte offset: two floats at bytes 8 to 15 of each
    // 16-byte vertex.
    binding->setVertexAttribPointer(&texCoord, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const GLvoid*>(8));
    EXPECT_EQ(binding->getVertexAttribsFlags(), 1u << engine::GLProgram::VERTEX_ATTRIB_TEX_COORD);

    binding->bind();
    EXPECT_EQ(static_cast<GLuint>(getInt(GL_ARRAY_BUFFER_BINDING)), buffers[0]);
    EXPECT_EQ(static_cast<GLuint>(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING)), buffers[1]);
    GLint enabled = 0, size = 0, stride = 0, bufferBinding = 0;
    const GLuint index = engine::GLProgram::VERTEX_ATTRIB_TEX_COORD;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    // GL stores the array buffer in the attribute when the pointer is set, so this shows that the
    // buffer was bound before the pointer call.
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &bufferBinding);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(stride, 16);
    EXPECT_EQ(static_cast<GLuint>(bufferBinding), buffers[0]);

    // Resets both buffer bindings to 0 but leaves the attribute array enabled, so code that draws
    // next can't rely on it being off.
    binding->unbind();
    EXPECT_EQ(getInt(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    glDeleteBuffers(2, buffers);
}

} // namespace
