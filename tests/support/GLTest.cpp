/*
 * Builds small shader programs for tests and gives each GLTest its own GL context. SetUp creates
 * the context, and TearDown first empties the engine's singletons and only then destroys it, since
 * GL objects can be deleted only while their context is current. buildProgram leaves its shaders
 * attached to the program, which is what lets attachedSource read their text back later.
 */
#include "tests/support/GLTest.h"

#include "engine/scene/ActionManager.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"

#include <GLES2/gl2.h>

#include <vector>

namespace bqtest {

namespace {
unsigned int compile(GLenum kind, const char* source, std::string* error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra byte keeps the vector non-empty and zero-terminated even when the driver
        // reports a log length of 0.
        std::vector<char> log(static_cast<size_t>(length) + 1);
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        if (error) *error = log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

unsigned int buildProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // A binding takes effect only at the next link, so it has to stand before glLinkProgram. Tests
    // can then feed a_position through attribute 0 without asking for its location.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    // Only marks the shaders for deletion: GL keeps them until the program that holds them is
    // deleted, so a failed link frees them with glDeleteProgram below.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        if (error) *error = log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::string attachedSource(unsigned int program, unsigned int stage) {
    GLuint shaders[2] = {0, 0};
    GLsizei count = 0;
    // Two slots are enough, as an ES 2 program takes at most one vertex and one fragment shader.
    glGetAttachedShaders(program, 2, &count, shaders);
    for (GLsizei i = 0; i < count; ++i) {
        GLint type = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        if (static_cast<GLenum>(type) != stage) continue;
        GLint length = 0;
        glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        glGetShaderSource(shaders[i], length, nullptr, text.data());
        return text.data();
    }
    return "<no shader>";
}

void GLTest::SetUp() {
    // When this assertion fails, GoogleTest skips the test's body but still calls TearDown.
    ASSERT_TRUE(_gl.init(kWidth, kHeight)) << "headless GL context: " << _gl.lastError();
}

void endDirectorAndDropGLCaches()
{
    engine::Director* director = engine::Director::getInstance();
    director->getActionManager()->removeAllActions();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    director->end();
    director->mainLoop();
    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::GLProgramStateCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    // The pool is cleared a second time for objects that the steps since the first clear
    // autoreleased.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

void GLTest::TearDown()
{
    endDirectorAndDropGLCaches();
    _gl.destroy();
}

} // namespace bqtest
