/*
 * Draws small squares through the director's renderer and checks the result in pixels, draw
 * statistics and GL bindings. The fixture uploads one square and its indices, and two helpers
 * build either a full material or a bare program state around them. A test initialises commands on
 * its stack, adds them to the renderer, calls render() and then reads back colours and counters.
 * Commands come in two forms: those that draw through a material's passes, and those that carry
 * their own program state and may share a vertex array. Teardown empties the autorelease pool and
 * the program caches, so each test starts from fresh ones.
 */
#include "engine/renderer/MeshCommand.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/scene/Node.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <memory>

namespace {

using bqtest::rgba;
using engine::Mat4;
using engine::MeshCommand;
using engine::Vec3;
using engine::Vec4;

// A 10 x 10 square at the origin in GL buffers, drawn with the uniform-colour program; every draw goes through
// the director's renderer so its statistics count.
class MeshCommandTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        // Buffer creation further down needs a current GL context and nothing else in this method
        // creates one, so the base fixture has to run first.
        bqtest::GLTest::SetUp();
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::RenderState::initialize();
        director = engine::Director::getInstance();
        Mat4 projection;
        // One unit equals one pixel across kWidth by kHeight, so the positions given to at() can
        // be compared directly with pixel() coordinates. The square's z of 0 lies inside the -1 to
        // 1 depth range.
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
        director->loadMatrix(engine::MatrixStackType::PROJECTION, projection);
        director->loadMatrix(engine::MatrixStackType::MODELVIEW, Mat4::IDENTITY);
        program = engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_U_COLOR);
        // A fatal failure leaves SetUp early and skips the test body, but TearDown still runs.
        ASSERT_NE(program, nullptr);
        const float corners[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0};
        // Two triangles share the diagonal from corner 0 to corner 2, which gives the index count
        // of 6 passed to init() throughout.
        const GLushort indices[] = {0, 1, 2, 0, 2, 3};
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        // Unbinding here means a command has to bind the square's buffers itself; a draw cannot
        // succeed on bindings left over from the upload.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        renderer = director->getRenderer();
        ASSERT_NE(renderer, nullptr);
        renderer->initGLView();
        // Counting starts from zero here, so the batch and vertex totals in the tests cover just
        // their own render() call.
        renderer->clearDrawStats();
        // As at the start of a frame: passes restore the default state, depth test included.
        renderer->clear();
    }

    void TearDown() override
    {
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteBuffers(1, &indexBuffer);
        // The tests never release the materials, states and nodes they create. Emptying the pool
        // drops them while the program caches and the GL fixture still exist, so keep this ahead
        // of the calls below.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::GLProgramStateCache::destroyInstance();
        engine::GLProgramCache::destroyInstance();
        bqtest::GLTest::TearDown();
    }

    // A program state of the uniform-colour program whose positions come from the square's buffer.
    engine::GLProgramState* colouredState(const Vec4& colour)
    {
        engine::GLProgramState* state = engine::GLProgramState::create(program);
        state->setUniformVec4("u_color", colour);
        // Three tightly packed floats make a stride of 12 bytes. The null pointer is offset 0 into
        // the array buffer bound when the attribute is applied, not client memory, so the command
        // must be given vertexBuffer as well.
        state->setVertexAttribPointer(engine::GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE,
                                      3 * sizeof(float), nullptr);
        return state;
    }

    // A material of one technique of one pass in the colour, binding the square's buffers itself.
    engine::Material* colouredMaterial(const Vec4& colour)
    {
        engine::Material* material = engine::Material::create();
        engine::Technique* technique = engine::Technique::create(material);
        engine::GLProgramState* state = engine::GLProgramState::create(program);
        state->setUniformVec4("u_color", colour);
        engine::Pass* pass = engine::Pass::createWithGLProgramState(technique, state);
        engine::VertexAttribBinding* binding = engine::VertexAttribBinding::create(vertexBuffer, indexBuffer);
        // The attribute is looked up in the same program the pass draws with, so the binding and
        // the shader agree on its location.
        binding->setVertexAttribPointer(program->getVertexAttrib(engine::GLProgram::ATTRIBUTE_NAME_POSITION), 3,
                                        GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        pass->setVertexAttribBinding(binding);
        technique->addPass(pass);
        material->addTechnique(technique);
        return material;
    }

    // Moves the square by whole pixels: at(5, 5) covers 5 to 15 on both axes, which is why the
    // tests sample its centre at (10, 10).
    static Mat4 at(float x, float y)
    {
        Mat4 translation;
        Mat4::createTranslation(x, y, 0, &translation);
        return translation;
    }

    engine::Director* director = nullptr;
    engine::Renderer* renderer = nullptr;
    // Borrowed from the program cache and not released here; unusable once TearDown destroys that
    // cache.
    engine::GLProgram* program = nullptr;
    // Both names stay 0 if SetUp stops before creating them, and glDeleteBuffers ignores 0.
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
};

TEST_F(MeshCommandTest, MeshDrawsThroughItsMaterialsPassAndConsecutiveCommandsShareTheBatch)
{
    engine::Material* red = colouredMaterial(Vec4(1, 0, 0, 1));
    // The renderer receives pointers to these stack objects, so they must outlive render().
    MeshCommand left;
    MeshCommand right;
    left.init(0.0f, red, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(5, 5), 0);
    right.init(0.0f, red, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(40, 5), 0);
    EXPECT_EQ(left.getMaterialID(), right.getMaterialID());
    renderer->addCommand(&left);
    renderer->addCommand(&right);
    renderer->render();

    EXPECT_EQ(pixel(10, 10), rgba(255, 0, 0));
    EXPECT_EQ(pixel(45, 10), rgba(255, 0, 0));
    // The squares span x from 5 to 15 and from 40 to 50, so 25 falls in the gap, while y = 30
    // below is beyond both.
    EXPECT_EQ(pixel(25, 10), rgba(0, 0, 0));
    EXPECT_EQ(pixel(10, 30), rgba(0, 0, 0));
    // Sharing a batch saves state changes, not draws: each command still issues its own call, and
    // two calls of 6 indices give 12 vertices.
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
}

TEST_F(MeshCommandTest, EveryPassOfTheCurrentTechniqueDrawsInOrder)
{
    // Two passes: the second, drawn later at the same place, wins.
    engine::Material* material = colouredMaterial(Vec4(1, 0, 0, 1));
    engine::Technique* technique = material->getTechnique();
    engine::GLProgramState* blue = engine::GLProgramState::create(program);
    blue->setUniformVec4("u_color", Vec4(0, 0, 1, 1));
    engine::Pass* second = engine::Pass::createWithGLProgramState(technique, blue);
    // Reusing the first pass's binding makes both passes draw the same geometry, so the colour
    // alone tells them apart.
    second->setVertexAttribBinding(technique->getPassByIndex(0)->getVertexAttribBinding());
    technique->addPass(second);
    // Another technique is not drawn while it is not current.
    engine::Material* green = colouredMaterial(Vec4(0, 1, 0, 1));
    material->addTechnique(green->getTechnique());
    MeshCommand command;
    command.init(0.0f, material, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(5, 5), 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(pixel(10, 10), rgba(0, 0, 255));
    // One draw for red and one for blue; a third would mean the green technique was drawn too.
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
}

TEST_F(MeshCommandTest, APassWithoutProgramStateUsesItsMaterialsNode)
{
    engine::Material* material = colouredMaterial(Vec4(1, 0, 0, 1));
    engine::Pass* pass = material->getTechnique()->getPassByIndex(0);
    // With the red state gone, the pass has no colour of its own, so a yellow pixel can come from
    // nowhere but the node set as the material's target.
    pass->setGLProgramState(nullptr);
    engine::Node* node = engine::Node::create();
    engine::GLProgramState* yellow = engine::GLProgramState::create(program);
    yellow->setUniformVec4("u_color", Vec4(1, 1, 0, 1));
    node->setGLProgramState(yellow);
    material->setTarget(node);
    MeshCommand command;
    command.init(0.0f, material, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(5, 5), 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(pixel(10, 10), rgba(255, 255, 0));
}

// Without a material the first command of a batch builds and binds the vertex array; the others reuse it.
TEST_F(MeshCommandTest, CommandsWithOwnStateBatchWhenTheyShareProgramTextureStateAndBuffers)
{
    engine::GLProgramState* green = colouredState(Vec4(0, 1, 0, 1));
    engine::GLProgramState* blue = colouredState(Vec4(0, 0, 1, 1));
    MeshCommand first;
    MeshCommand second;
    MeshCommand other;
    // All three commands pass the same zero and null arguments and the same buffers, so the
    // program state is what separates the third from the first two.
    first.init(0.0f, 0, green, nullptr, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(5, 5), 0);
    second.init(0.0f, 0, green, nullptr, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(20, 5),
                0);
    other.init(0.0f, 0, blue, nullptr, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(35, 5), 0);
    EXPECT_EQ(first.getMaterialID(), second.getMaterialID());
    // Blue uses the same program and buffers as green, yet its separate state object is enough to
    // change the ID and end the batch.
    EXPECT_NE(first.getMaterialID(), other.getMaterialID());
    renderer->addCommand(&first);
    renderer->addCommand(&second);
    renderer->addCommand(&other);
    renderer->render();

    EXPECT_EQ(pixel(10, 10), rgba(0, 255, 0));
    EXPECT_EQ(pixel(25, 10), rgba(0, 255, 0));
    EXPECT_EQ(pixel(40, 10), rgba(0, 0, 255));
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    // Vertex array objects are optional on GLES2, so the handles are checked only where they are
    // supported; the pixels above must be right either way.
    if (engine::Configuration::getInstance()->supportsVertexArrayObject()) {
        EXPECT_NE(first.getVertexArrayObject(), 0u);
        EXPECT_EQ(second.getVertexArrayObject(), 0u) << "batched: drawn with the first command's binding";
        EXPECT_NE(other.getVertexArrayObject(), 0u);
    }
}

TEST_F(MeshCommandTest, SkipBatchingDrawsAloneAndLeavesTheBuffersUnbound)
{
    engine::GLProgramState* green = colouredState(Vec4(0, 1, 0, 1));
    MeshCommand first;
    MeshCommand alone;
    first.init(0.0f, 0, green, nullptr, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(5, 5), 0);
    alone.init(0.0f, 0, green, nullptr, vertexBuffer, indexBuffer, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, at(20, 5), 0);
    // Apart from position, this command matches the first, so this flag is what keeps it out of
    // that batch.
    alone.setSkipBatching(true);
    renderer->addCommand(&first);
    renderer->addCommand(&alone);
    renderer->render();
    EXPECT_EQ(pixel(10, 10), rgba(0, 255, 0));
    EXPECT_EQ(pixel(25, 10), rgba(0, 255, 0));
    EXPECT_EQ(alone.getVertexArrayObject(), 0u);
    // Starting at -1 means the first check passes only if the query really wrote 0.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The element buffer binding belongs to the currently bound vertex array, so this value also
    // depends on which one render() leaves bound.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

} // namespace
