// Renderer benchmark: N moving, alpha-blended 32x32 sprites of one 256x256 atlas drawn into a 1024x768 colour-only
// offscreen target, by the renderer and by a raw GL ES 2 loop in the same process, printed as ratios to the raw loop.
#include "bench/Processes.h"
#include "bench/RawGL.h"
#include "bench/StartupBench.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/platform/linux/HeadlessGLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kAtlasSize = 256;
constexpr int kSpriteSize = 32;
// Untimed frames that let first-use costs pass before each row is measured.
constexpr int kWarmUpFrames = 20;
// 40 blocks of 5 give each loop 200 timed frames per row.
constexpr int kBlockFrames = 5;
constexpr int kBlocks = 40;
constexpr float kFrameStep = 1.0f / 60.0f;
constexpr int kGrowthCommands = 50000;
constexpr int kGrowthRepeats = 15;

double milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

using bench::median;

// 8x8 cells of soft-edged discs in different colours: every texel alpha-blends.
std::vector<uint8_t> atlasPixels()
{
    // The buffer is RGBA, top row of cells first, and serves both loops, so their textures hold
    // the same bytes.
    std::vector<uint8_t> pixels(kAtlasSize * kAtlasSize * 4);
    for (int y = 0; y < kAtlasSize; ++y) {
        for (int x = 0; x < kAtlasSize; ++x) {
            // Eight cells fit across 256 texels. Texel x = 70, y = 40 is in column 2 of row 1, so
            // cell 10.
            const int cell = (y / kSpriteSize) * 8 + x / kSpriteSize;
            // 15.5 is the middle of texels 0 to 31, which keeps the disc symmetrical.
            const float dx = static_cast<float>(x % kSpriteSize) - 15.5f;
            const float dy = static_cast<float>(y % kSpriteSize) - 15.5f;
            // Up to 15 texels from the middle alpha is 0.8, stored as 204. It fades to 0 between
            // 15 and 16, so a cell's corners, about 21.9 away, are fully transparent.
            const float alpha = std::clamp(16.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f) * 0.8f;
            uint8_t* texel = &pixels[static_cast<size_t>((y * kAtlasSize + x) * 4)];
            // Cells 0 to 63 keep red within 64 to 253 and green within 255 to 66, so neither
            // overflows a byte. Blue does wrap: cell 7 gives 259, stored as 3.
            texel[0] = static_cast<uint8_t>(64 + cell * 3);
            texel[1] = static_cast<uint8_t>(255 - cell * 3);
            texel[2] = static_cast<uint8_t>((cell * 37) & 0xFF);
            texel[3] = static_cast<uint8_t>(alpha * 255.0f);
        }
    }
    return pixels;
}

// The scene's choice: nearest filtering, so the renderer's and the raw loop's frames can be compared exactly.
engine::Texture2D* makeAtlas()
{
    const std::vector<uint8_t> pixels = atlasPixels();
    // The caller receives the reference made here and must release it; EngineScene does so in its
    // destructor. On failure it is given up at once and null is returned.
    auto* texture = new engine::Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()),
                               engine::Texture2D::PixelFormat::RGBA8888, kAtlasSize, kAtlasSize,
                               engine::Size(kAtlasSize, kAtlasSize))) {
        texture->release();
        return nullptr;
    }
    texture->setAliasTexParameters();
    return texture;
}

// A sprite's state as both loops keep it: the quad in local coordinates and its motion.
struct Motion {
    // Stays in local coordinates from 0 to 32. Motion changes only x and y, which each loop adds
    // in its own way: the raw loop to the vertices, the engine through a model-view matrix.
    engine::V3F_C4B_T2F_Quad quad;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
};

// Takes x, y, both speeds and the cell from the generator in a fixed order, so the same seed gives
// the same scene. Adding or reordering a draw changes every later sprite.
void setUp(Motion& sprite, std::mt19937& random)
{
    // The upper limits, 992 and 736, start each sprite wholly inside the target.
    std::uniform_real_distribution<float> px(0.0f, kWidth - kSpriteSize);
    std::uniform_real_distribution<float> py(0.0f, kHeight - kSpriteSize);
    std::uniform_real_distribution<float> speed(-120.0f, 120.0f);
    std::uniform_int_distribution<int> cellOf(0, 63);
    sprite.x = px(random);
    sprite.y = py(random);
    sprite.vx = speed(random);
    sprite.vy = speed(random);
    const int cell = cellOf(random);
    // Cell 10 is column 2, row 1, so u runs from 0.25 to 0.375 and v from 0.125 to 0.25.
    const float u0 = static_cast<float>(cell % 8) / 8.0f;
    const float v0 = static_cast<float>(cell / 8) / 8.0f;
    const float u1 = u0 + 1.0f / 8.0f;
    const float v1 = v0 + 1.0f / 8.0f;
    const engine::RGBAByteColor white{255, 255, 255, 255};
    const auto size = static_cast<float>(kSpriteSize);
    // The smaller v goes to the top corners: y points up in the scene, while the atlas rows are
    // stored from v = 0 onwards.
    sprite.quad.tl = {engine::Vec3(0, size, 0), white, {u0, v0}};
    sprite.quad.bl = {engine::Vec3(0, 0, 0), white, {u0, v1}};
    sprite.quad.tr = {engine::Vec3(size, size, 0), white, {u1, v0}};
    sprite.quad.br = {engine::Vec3(size, 0, 0), white, {u1, v1}};
}

// Both loops advance their sprites through this one function with the same step, which keeps their
// positions bit for bit equal for the final pixel check. A sprite past an edge is not clamped but
// has its velocity reversed; at 120 units a second one step is 2 units.
inline void move(Motion& sprite, float dt)
{
    sprite.x += sprite.vx * dt;
    sprite.y += sprite.vy * dt;
    if (sprite.x < 0.0f || sprite.x > kWidth - kSpriteSize) sprite.vx = -sprite.vx;
    if (sprite.y < 0.0f || sprite.y > kHeight - kSpriteSize) sprite.vy = -sprite.vy;
}

// What an engine sprite keeps: its state and the command it queues each frame.
struct EngineSprite {
    // The command's init is given the address of this quad, so the pair is kept together and must
    // not move between queuing and render.
    Motion motion;
    engine::QuadCommand command;
};

// One frame's two times: the calling thread up to glFinish, and the whole frame.
struct FrameTimes {
    // Both times run from the same start, so thread is contained in frame: submitted after 2 ms
    // and finished after 5 ms stores 2 and 5, not 2 and 3.
    std::vector<double> thread;
    std::vector<double> frame;
    void add(Clock::time_point start, Clock::time_point submitted, Clock::time_point finished)
    {
        thread.push_back(milliseconds(start, submitted));
        frame.push_back(milliseconds(start, finished));
    }
};

// A colour-only 1024x768 target: no depth or stencil store for either loop to clear.
class ColourTarget {
public:
    bool init() { return bench::createColourTarget(kWidth, kHeight, &_framebuffer, &_colour); }
    // GL ignores the name 0, so a target whose names were never set deletes nothing. Otherwise the
    // context must still be current here, which is why the benchmarks declare it before the
    // target.
    ~ColourTarget()
    {
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteRenderbuffers(1, &_colour);
    }
    std::vector<uint8_t> read() const
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        // The binding is left in place, so a frame drawn after a read still lands in this target.
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        // Asks for rows without padding, as the buffer is sized for exactly width times height
        // times 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    GLuint _framebuffer = 0;
    GLuint _colour = 0;
};

// ---- The raw GL ES 2 loop: one streamed vertex buffer, a static index buffer, one draw per frame.

const char* const kRawVertexShader = R"(
precision highp float;
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_projection;
varying lowp vec4 v_color;
varying highp vec2 v_texCoord;
void main()
{
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// The varyings are highp here though v_color is lowp in the vertex shader; ES 2 lets the two
// stages differ in precision.
const char* const kRawFragmentShader = R"(
precision highp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

// The yardstick for the renderer: all sprites go out in one indexed draw from one buffer. init
// fixes the sprite count and uploads what never changes; frame then rewrites the vertices. A
// context must be current from init to destruction.
class RawLoop {
public:
    // The projection is 16 floats in column-major order. The count sizes both buffers, and frame
    // does not check it, so it must be given no more than this many sprites. Returns false if a
    // shader or the link fails.
    bool init(int count, const float* projection)
    {
        _count = count;
        const GLuint vertex = bench::compileShader(GL_VERTEX_SHADER, kRawVertexShader);
        const GLuint fragment = bench::compileShader(GL_FRAGMENT_SHADER, kRawFragmentShader);
        if (vertex == 0 || fragment == 0) return false;
        _program = glCreateProgram();
        glAttachShader(_program, vertex);
        glAttachShader(_program, fragment);
        // These numbers must match the attribute pointers set in frame, and must be bound before
        // the link to count.
        glBindAttribLocation(_program, 0, "a_position");
        glBindAttribLocation(_program, 1, "a_color");
        glBindAttribLocation(_program, 2, "a_texCoord");
        glLinkProgram(_program);
        // The shaders are only flagged for deletion while attached, and go away with the program.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) return false;
        // glUniform calls act on the program in use. The program keeps the values, so frame need
        // not set them again.
        glUseProgram(_program);
        glUniformMatrix4fv(glGetUniformLocation(_program, "u_projection"), 1, GL_FALSE, projection);
        glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);

        const std::vector<uint8_t> pixels = atlasPixels();
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Must stay nearest, like the renderer's atlas, or the final pixel comparison would fail
        // on rounding in the filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        _vertices.resize(static_cast<size_t>(count) * 4);
        // Indices are 32 bits wide because 50000 sprites make 200000 vertices, more than 16 bits
        // can number.
        std::vector<GLuint> indices(static_cast<size_t>(count) * 6);
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            const auto base = static_cast<GLuint>(i * 4);
            // Sprite 2 has base 8 and gets 8, 9, 10 and 11, 10, 9. The two triangles share
            // vertices 1 and 2 of the quad, which must therefore be opposite corners.
            const GLuint quad[6] = {base, base + 1, base + 2, base + 3, base + 2, base + 1};
            std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(i * 6));
        }
        glGenBuffers(1, &_vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        // Only reserves the storage; frame fills it with glBufferSubData, which cannot enlarge it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(engine::V3F_C4B_T2F)), nullptr,
                     GL_STREAM_DRAW);
        glGenBuffers(1, &_indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
        // Unbound so that later code passing client pointers does not have them read as buffer
        // offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return true;
    }

    // Names still 0 after a failed init are ignored by GL, so a half-built loop can be destroyed
    // too.
    ~RawLoop()
    {
        glDeleteBuffers(1, &_vertexBuffer);
        glDeleteBuffers(1, &_indexBuffer);
        glDeleteTextures(1, &_texture);
        glDeleteProgram(_program);
    }

    // Moves each sprite, adds its position to its four corners on the CPU, uploads the lot and
    // draws once. This matches the work asked of the engine's frame, so the two times can be
    // compared.
    void frame(std::vector<Motion>& sprites)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        engine::V3F_C4B_T2F* out = _vertices.data();
        for (Motion& sprite : sprites) {
            move(sprite, kFrameStep);
            // Walks the four corners as an array from tl, which relies on the quad holding its
            // vertices side by side with tl first.
            const engine::V3F_C4B_T2F* corner = &sprite.quad.tl;
            for (int i = 0; i < 4; ++i, ++out) {
                *out = corner[i];
                out->vertices.x = corner[i].vertices.x + sprite.x;
                out->vertices.y = corner[i].vertices.y + sprite.y;
            }
        }
        // All state the draw needs is set anew each frame, because renderer frames run between the
        // raw blocks and set GL state of their own.
        glUseProgram(_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        // The same storage is overwritten each time. Timed frames end in glFinish, so the GPU is
        // no longer reading the previous contents.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_vertices.size() * sizeof(engine::V3F_C4B_T2F)),
                        _vertices.data());
        // The offsets below follow the vertex layout: three position floats from 0, four colour
        // bytes from 12, two texture floats from 16. A change to V3F_C4B_T2F must be repeated
        // here.
        const GLsizei stride = sizeof(engine::V3F_C4B_T2F);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<GLvoid*>(0));
        glEnableVertexAttribArray(1);
        // Normalised, so a colour byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<GLvoid*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<GLvoid*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        // With an index buffer bound, the null pointer means offset 0 in that buffer.
        glDrawElements(GL_TRIANGLES, _count * 6, GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

private:
    int _count = 0;
    GLuint _program = 0;
    GLuint _texture = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    std::vector<engine::V3F_C4B_T2F> _vertices;
};

// ---- The engine side.

struct EngineScene {
    engine::Texture2D* atlas = nullptr;
    engine::GLProgramState* state = nullptr;
    std::unique_ptr<engine::Renderer> renderer;

    // Also fills in the caller's projection, which the raw loop then uses, so both draw with one
    // matrix. A false return may leave some members set; the destructor copes with null ones.
    bool init(engine::Mat4& projection)
    {
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::RenderState::initialize();
        // One unit is one pixel with the origin at the bottom left: x = 0 maps to -1 and x = 1024
        // to 1.
        engine::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
        engine::Director::getInstance()->loadMatrix(engine::MatrixStackType::PROJECTION, projection);
        engine::Director::getInstance()->loadMatrix(engine::MatrixStackType::MODELVIEW, engine::Mat4::IDENTITY);
        atlas = makeAtlas();
        if (atlas == nullptr) return false;
        state = engine::GLProgramState::getOrCreateWithGLProgramName(
            engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, atlas);
        if (state == nullptr) return false;
        // Keeps the state alive past the autorelease pool and the cache; the destructor gives this
        // reference back.
        state->retain();
        renderer = std::make_unique<engine::Renderer>();
        renderer->initGLView();
        return true;
    }

    ~EngineScene()
    {
        // The renderer goes first, while the state and atlas its commands were given still exist.
        // The caches and then the pool follow, so that objects whose last reference they hold are
        // freed with the GL context still there.
        renderer.reset();
        if (state != nullptr) state->release();
        if (atlas != nullptr) atlas->release();
        engine::GLProgramStateCache::destroyInstance();
        engine::GLProgramCache::destroyInstance();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::RenderState::finalize();
    }

    // What a sprite's draw does each frame: its model-view, its command's init, and the queuing.
    void frame(std::vector<EngineSprite>& sprites)
    {
        // Resets the counters so that getDrawnBatches, read after a run of frames, tells the draws
        // of the last frame alone.
        renderer->clearDrawStats();
        renderer->clear();
        for (EngineSprite& sprite : sprites) {
            move(sprite.motion, kFrameStep);
            engine::Mat4 modelView;
            engine::Mat4::createTranslation(sprite.motion.x, sprite.motion.y, 0.0f, &modelView);
            sprite.command.init(0.0f, atlas, state, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED, &sprite.motion.quad, 1,
                                modelView, 0);
            // The queue is given the command's address, so the sprite vector must not be resized
            // before render.
            renderer->addCommand(&sprite.command);
        }
        renderer->render();
    }
};

// Runs the callable the given number of times, each followed by glFinish, so no frame inherits GPU
// work from the one before. A null times pointer runs the frames without recording them, as the
// warm-up does.
template <typename Frame>
void timeFrames(int frames, FrameTimes* times, Frame&& frame)
{
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        frame();
        // Taken before glFinish, so it leaves out the wait for the GPU; the next reading includes
        // it.
        const auto submitted = Clock::now();
        glFinish();
        const auto finished = Clock::now();
        if (times != nullptr) times->add(start, submitted, finished);
    }
}

// The sprites run: raw and renderer frames in alternating blocks (so both see the same machine load), first into the
// full target, then into a 1x1 viewport where almost nothing is rasterised and the calling thread's work is all
// that is left. Ends by checking that both produce the same pixels.
int benchSprites(int count)
{
    // Declared first so that it is destroyed last: the scene, the raw loop and the target delete
    // GL objects in their destructors.
    engine::HeadlessGLContext context;
    if (!context.init(1, 1)) {
        std::fprintf(stderr, "headless GL context: %s\n", context.lastError().c_str());
        return 1;
    }
    ColourTarget target;
    if (!target.init()) {
        std::fprintf(stderr, "cannot make the colour-only target\n");
        return 1;
    }
    engine::Mat4 projection;
    EngineScene scene;
    RawLoop raw;
    // The order matters: scene.init fills the projection that raw.init reads, and && runs them
    // left to right.
    if (!scene.init(projection) || !raw.init(count, projection.m)) {
        std::fprintf(stderr, "cannot set up the scene\n");
        return 1;
    }

    std::vector<Motion> rawSprites(static_cast<size_t>(count));
    std::vector<EngineSprite> engineSprites(static_cast<size_t>(count));
    // A fixed seed repeats the same scene from run to run.
    std::mt19937 random(7);
    for (Motion& sprite : rawSprites) setUp(sprite, random);
    // Copies the starting states, so both sets begin equal and stay equal as long as each gets the
    // same number of frames.
    for (size_t i = 0; i < rawSprites.size(); ++i) engineSprites[i].motion = rawSprites[i];

    auto rawFrame = [&] { raw.frame(rawSprites); };
    auto engineFrame = [&] { scene.frame(engineSprites); };
    struct Row {
        const char* name;
        int viewport;
        FrameTimes raw;
        FrameTimes engine;
    };
    Row rows[] = {{"full target", kWidth, {}, {}}, {"1x1 viewport", 1, {}, {}}};
    int64_t drawsPerFrame = 0;
    for (Row& row : rows) {
        // The projection is left alone: the small viewport squeezes the whole scene into one
        // pixel, so vertex work stays while fill work nearly vanishes.
        glViewport(0, 0, row.viewport, row.viewport == 1 ? 1 : kHeight);
        // Each loop warms up equally. With 20 warm-up and 200 timed frames in two rows, both
        // sprite sets have made 440 steps by the pixel check.
        timeFrames(kWarmUpFrames, nullptr, rawFrame);
        timeFrames(kWarmUpFrames, nullptr, engineFrame);
        for (int block = 0; block < kBlocks; ++block) {
            timeFrames(kBlockFrames, &row.raw, rawFrame);
            timeFrames(kBlockFrames, &row.engine, engineFrame);
        }
        // Comes from the row's last engine frame; the second row's value replaces the first's.
        drawsPerFrame = scene.renderer->getDrawnBatches();
    }

    // Both sprite sets have moved the same number of frames: one more frame each must give the same pixels.
    glViewport(0, 0, kWidth, kHeight);
    // Each frame clears and redraws the same target, so the raw pixels must be read before the
    // engine's frame is drawn.
    rawFrame();
    const std::vector<uint8_t> rawPixels = target.read();
    engineFrame();
    const std::vector<uint8_t> enginePixels = target.read();
    size_t painted = 0;
    // The comparison binds tighter than +=, so each pixel adds 1 if its red, green or blue is not
    // 0, and otherwise 0.
    for (size_t i = 0; i < rawPixels.size(); i += 4) painted += rawPixels[i] + rawPixels[i + 1] + rawPixels[i + 2] != 0;
    const bool samePixels = rawPixels == enginePixels;
    // Four vertices per sprite, divided by the array size and rounded up. Were the array 1600
    // vertices, 1000 sprites would give 5599 / 1600 = 3 draws.
    const int64_t expectedDraws = (static_cast<int64_t>(count) * 4 + engine::Renderer::VBO_SIZE - 1) /
                                  engine::Renderer::VBO_SIZE;

    std::printf("N = %d sprites: nearest filtering, %dx%d colour-only target, %d frames each, vertex arrays %s, "
                "buffer mapping %s\n",
                count, kWidth, kHeight, kBlocks * kBlockFrames,
                engine::Configuration::getInstance()->supportsVertexArrayObject() ? "yes" : "no",
                engine::Configuration::getInstance()->supportsMapBuffer() ? "yes" : "no");
    std::printf("  %-13s %-14s %10s %10s %8s\n", "row", "figure", "raw ms", "engine ms", "ratio");
    for (const Row& row : rows) {
        // Medians keep a few disturbed frames from shifting the result. The ratio is engine over
        // raw, so 1.2 means the engine took a fifth longer.
        const double rawThread = median(row.raw.thread);
        const double engineThread = median(row.engine.thread);
        const double rawFull = median(row.raw.frame);
        const double engineFull = median(row.engine.frame);
        std::printf("  %-13s %-14s %10.3f %10.3f %8.3f\n", row.name, "calling thread", rawThread, engineThread,
                    engineThread / rawThread);
        std::printf("  %-13s %-14s %10.3f %10.3f %8.3f\n", row.name, "full frame", rawFull, engineFull,
                    engineFull / rawFull);
    }
    std::printf("  draws per frame: raw 1, engine %lld (fewest the %d-vertex arrays allow: %lld)\n",
                static_cast<long long>(drawsPerFrame), engine::Renderer::VBO_SIZE,
                static_cast<long long>(expectedDraws));
    std::printf("  check: %s pixels (%.1f%% painted), %s draws\n", samePixels ? "same" : "DIFFERENT",
                100.0 * static_cast<double>(painted) / (static_cast<double>(kWidth) * kHeight),
                drawsPerFrame == expectedDraws ? "fewest" : "TOO MANY");
    std::fflush(stdout);
    // Status 3 marks a failed check, apart from 1 for set-up and 2 for usage. The painted test is
    // there because two blank frames would also compare equal.
    return samePixels && drawsPerFrame == expectedDraws && painted > 0 ? 0 : 3;
}

// ---- Index growth: a frame that makes 50,000 new quad commands, before and after the shared quad index array
// has grown to its 65,536 entries.

// One frame of the sprites' quad commands: new ones (constructed, first init, destroyed) or the given ones again.
double commandsFrame(EngineScene& scene, std::vector<Motion>& sprites, std::vector<engine::QuadCommand>* reused)
{
    // Starts the clock outside the inner block, whose closing brace destroys the new commands.
    // Their construction and destruction are thus both part of the time.
    const auto start = Clock::now();
    {
        // Empty when commands are reused, so that case pays for no construction. A reused vector
        // must hold at least as many commands as there are sprites.
        std::vector<engine::QuadCommand> fresh(reused == nullptr ? sprites.size() : 0);
        std::vector<engine::QuadCommand>& commands = reused == nullptr ? fresh : *reused;
        scene.renderer->clear();
        for (size_t i = 0; i < sprites.size(); ++i) {
            engine::Mat4 modelView;
            // Sprites are not moved here, so the frames of both phases submit the same geometry.
            engine::Mat4::createTranslation(sprites[i].x, sprites[i].y, 0.0f, &modelView);
            commands[i].init(0.0f, scene.atlas, scene.state, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED,
                             &sprites[i].quad, 1, modelView, 0);
            scene.renderer->addCommand(&commands[i]);
        }
        scene.renderer->render();
        glFinish();
    }
    return milliseconds(start, Clock::now());
}

// Frames of new commands alternate with frames of reused ones, which no index growth can touch: the new ones are
// judged by their ratio to the reused ones, so a change of machine load between the two phases cancels out.
struct GrowthPhase {
    std::vector<double> fresh;
    std::vector<double> reused;
    void measure(EngineScene& scene, std::vector<Motion>& sprites, std::vector<engine::QuadCommand>& commands)
    {
        // Each pass records one frame of each kind, so both medians rest on 15 frames taken side
        // by side.
        for (int i = 0; i < kGrowthRepeats; ++i) {
            fresh.push_back(commandsFrame(scene, sprites, nullptr));
            reused.push_back(commandsFrame(scene, sprites, &commands));
        }
    }
    // New over reused: medians of 12 ms and 10 ms give 1.2. Needs measure to have run first.
    double ratio() const { return median(fresh) / median(reused); }
};

// Times frames of new commands, forces the index array to its cap, then times the same frames
// again. The array is shared by all commands, so the second phase cannot be moved ahead of the
// growth and still serve as the before figure.
int benchGrowth()
{
    engine::HeadlessGLContext context;
    ColourTarget target;
    // The target is made only if the context came up, since || stops at the first failure.
    if (!context.init(1, 1) || !target.init()) {
        std::fprintf(stderr, "cannot make the GL context and target\n");
        return 1;
    }
    // A 1x1 viewport: what is timed is the calling thread's work, not rasterisation.
    glViewport(0, 0, 1, 1);
    engine::Mat4 projection;
    EngineScene scene;
    if (!scene.init(projection)) return 1;
    std::vector<Motion> sprites(kGrowthCommands);
    std::mt19937 random(7);
    for (Motion& sprite : sprites) setUp(sprite, random);
    std::vector<engine::QuadCommand> commands(sprites.size());
    // An untimed frame that gives the reused commands their first init, so the measured frames
    // only repeat it.
    commandsFrame(scene, sprites, &commands);

    GrowthPhase before;
    before.measure(scene, sprites, commands);
    // One command as large as the shared index array allows grows it to its cap.
    std::vector<engine::V3F_C4B_T2F_Quad> big(engine::QuadCommand::MAX_QUADS, sprites[0].quad);
    // Only initialised, never queued or drawn, as init is enough to grow the array. big must
    // outlive that call, since the command is given its address.
    engine::QuadCommand grower;
    grower.init(0.0f, scene.atlas, scene.state, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED, big.data(),
                engine::QuadCommand::MAX_QUADS, engine::Mat4::IDENTITY, 0);
    GrowthPhase after;
    after.measure(scene, sprites, commands);

    std::printf("index growth: a frame of %d new quad commands (1x1 viewport), median of %d, before and after the "
                "shared index array grew to %d entries:\n",
                kGrowthCommands, kGrowthRepeats, grower.getIndexSize());
    // The last figure divides the two phases' ratios: 1.3 before and 1.1 after give 0.846. Near 1
    // the growth makes no difference to new commands.
    std::printf("  before %.3f ms (%.3f x a frame of reused commands), after %.3f ms (%.3f x); ratio %.3f\n",
                median(before.fresh), before.ratio(), median(after.fresh), after.ratio(),
                after.ratio() / before.ratio());
    std::fflush(stdout);
    return 0;
}

// Starts this program again in a child process and returns the child's result, so one benchmark's
// GL state, caches and heap cannot affect the next. The executable must keep the name
// renderer_bench.
int runSelf(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {bench::executableFolder() + "renderer_bench"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return bench::spawn(command, false);
}

// Returns 2, so that main can print the text and fail in one statement.
int usage()
{
    std::fprintf(stderr, "usage: renderer_bench [--sprites N | --growth | --startup [--bq7 PATH] [--against PATH] [--runs N]]\n"
                         "  without options: each of 1000, 10000 and 50000 sprites, the growth frame and the\n"
                         "  start-up, each in its own process\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bench::keepLargeAllocations();

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    bench::StartupOptions startup;
    startup.game = bench::executableFolder() + "../shell/bq7";
    // Looks for an option at any position that has a value after it; a last argument is not taken
    // as one. When an option is repeated the later value wins. Writing i + 1 avoids the unsigned
    // wrap of size() - 1 on an empty list.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--bq7") startup.game = arguments[i + 1];
        if (arguments[i] == "--against") startup.against = arguments[i + 1];
        // Text that is not a number becomes 0, which the --startup branch turns into the usage
        // message.
        if (arguments[i] == "--runs") startup.runs = std::atoi(arguments[i + 1].c_str());
    }
    const std::string& game = startup.game;
    if (arguments.empty()) {
        int failures = 0;
        // A failing child adds 1 and the rest still run, so one bad size does not hide the other
        // results.
        for (const char* count : {"1000", "10000", "50000"}) failures += runSelf({"--sprites", count}) != 0;
        failures += runSelf({"--growth"}) != 0;
        failures += runSelf({"--startup", "--bq7", game}) != 0;
        return failures == 0 ? 0 : 1;
    }
    if (arguments[0] == "--sprites" && arguments.size() == 2) {
        // Text that is not a number gives 0 and ends in usage, so benchSprites can rely on a count
        // above 0.
        const int count = std::atoi(arguments[1].c_str());
        return count > 0 ? benchSprites(count) : usage();
    }
    if (arguments[0] == "--growth") return benchGrowth();
    if (arguments[0] == "--startup") return startup.runs > 0 ? bench::benchStartup(startup) : usage();
    return usage();
}
