// Renderer benchmark: moving, alpha-blended 32x32 sprites from one 256x256 atlas into a 1024x768 offscreen framebuffer.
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
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kAtlasSize = 256;
constexpr int kSpriteSize = 32;
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 300;
constexpr float kFrameStep = 1.0f / 60.0f;

// 8x8 cells of soft-edged discs in different colours: every texel alpha-blends.
engine::Texture2D* makeAtlas()
{
    std::vector<uint8_t> pixels(kAtlasSize * kAtlasSize * 4);
    for (int y = 0; y < kAtlasSize; ++y) {
        for (int x = 0; x < kAtlasSize; ++x) {
            const int cell = (y / kSpriteSize) * 8 + x / kSpriteSize;
            const float dx = static_cast<float>(x % kSpriteSize) - 15.5f;
            const float dy = static_cast<float>(y % kSpriteSize) - 15.5f;
            const float alpha = std::clamp(16.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f) * 0.8f;
            uint8_t* texel = &pixels[static_cast<size_t>((y * kAtlasSize + x) * 4)];
            texel[0] = static_cast<uint8_t>(64 + cell * 3);
            texel[1] = static_cast<uint8_t>(255 - cell * 3);
            texel[2] = static_cast<uint8_t>((cell * 37) & 0xFF);
            texel[3] = static_cast<uint8_t>(alpha * 255.0f);
        }
    }
    auto* texture = new engine::Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()), engine::Texture2D::PixelFormat::RGBA8888,
                               kAtlasSize, kAtlasSize, engine::Size(kAtlasSize, kAtlasSize))) {
        texture->release();
        return nullptr;
    }
    return texture;
}

// What a sprite keeps: its quad in local coordinates, its motion and the command it queues each frame.
struct Sprite {
    engine::V3F_C4B_T2F_Quad quad;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    engine::QuadCommand command;
};

void setUpSprite(Sprite& sprite, std::mt19937& random)
{
    std::uniform_real_distribution<float> px(0.0f, kWidth - kSpriteSize);
    std::uniform_real_distribution<float> py(0.0f, kHeight - kSpriteSize);
    std::uniform_real_distribution<float> speed(-120.0f, 120.0f);
    std::uniform_int_distribution<int> cellOf(0, 63);
    sprite.x = px(random);
    sprite.y = py(random);
    sprite.vx = speed(random);
    sprite.vy = speed(random);
    const int cell = cellOf(random);
    const float u0 = static_cast<float>(cell % 8) / 8.0f;
    const float v0 = static_cast<float>(cell / 8) / 8.0f;
    const float u1 = u0 + 1.0f / 8.0f;
    const float v1 = v0 + 1.0f / 8.0f;
    const engine::RGBAByteColor white{255, 255, 255, 255};
    const auto size = static_cast<float>(kSpriteSize);
    sprite.quad.tl = {engine::Vec3(0, size, 0), white, {u0, v0}};
    sprite.quad.bl = {engine::Vec3(0, 0, 0), white, {u0, v1}};
    sprite.quad.tr = {engine::Vec3(size, size, 0), white, {u1, v0}};
    sprite.quad.br = {engine::Vec3(size, 0, 0), white, {u1, v1}};
}

void move(Sprite& sprite, float dt)
{
    sprite.x += sprite.vx * dt;
    sprite.y += sprite.vy * dt;
    if (sprite.x < 0.0f || sprite.x > kWidth - kSpriteSize) sprite.vx = -sprite.vx;
    if (sprite.y < 0.0f || sprite.y > kHeight - kSpriteSize) sprite.vy = -sprite.vy;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// Share of pixels the last frame painted: a check that the sprites really reach the framebuffer.
double coveredPercent(engine::HeadlessGLContext& context)
{
    const std::vector<uint8_t> pixels = context.readPixels();
    size_t covered = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0) ++covered;
    }
    return pixels.empty() ? 0.0 : 400.0 * static_cast<double>(covered) / static_cast<double>(pixels.size());
}

struct Result {
    std::vector<double> frameMs;
    std::vector<double> cpuMs;
    int64_t drawCalls = 0;
};

Result runFrames(engine::Renderer& renderer, std::vector<Sprite>& sprites, engine::Texture2D* atlas,
                 engine::GLProgramState* state)
{
    using Clock = std::chrono::steady_clock;
    Result result;
    for (int frame = 0; frame < kWarmUpFrames + kMeasuredFrames; ++frame) {
        const auto start = Clock::now();
        renderer.clearDrawStats();
        renderer.clear();
        for (Sprite& sprite : sprites) {
            move(sprite, kFrameStep);
            engine::Mat4 modelView;
            engine::Mat4::createTranslation(sprite.x, sprite.y, 0.0f, &modelView);
            sprite.command.init(0.0f, atlas, state, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED, &sprite.quad, 1,
                                modelView, 0);
            renderer.addCommand(&sprite.command);
        }
        renderer.render();
        const auto submitted = Clock::now();
        glFinish();
        const auto finished = Clock::now();
        if (frame < kWarmUpFrames) continue;
        result.cpuMs.push_back(std::chrono::duration<double, std::milli>(submitted - start).count());
        result.frameMs.push_back(std::chrono::duration<double, std::milli>(finished - start).count());
        result.drawCalls = renderer.getDrawnBatches();
    }
    return result;
}

} // namespace

int main()
{
    // Software GL allocates tens of megabytes per frame; without these glibc hands them back every frame.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);

    engine::HeadlessGLContext context;
    if (!context.init(kWidth, kHeight)) {
        std::fprintf(stderr, "headless GL context: %s\n", context.lastError().c_str());
        return 1;
    }
    context.bindFramebuffer();
    engine::Configuration::getInstance()->gatherGPUInfo();
    engine::RenderState::initialize();
    engine::Mat4 projection;
    engine::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &projection);
    engine::Director::getInstance()->loadMatrix(engine::MatrixStackType::PROJECTION, projection);
    engine::Director::getInstance()->loadMatrix(engine::MatrixStackType::MODELVIEW, engine::Mat4::IDENTITY);

    engine::Texture2D* atlas = makeAtlas();
    engine::GLProgramState* state = engine::GLProgramState::getOrCreateWithGLProgramName(
        engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, atlas);
    if (atlas == nullptr || state == nullptr) {
        std::fprintf(stderr, "cannot create the atlas or the program state\n");
        return 1;
    }
    state->retain();

    std::printf("renderer_bench: %dx%d offscreen, %d warm-up + %d frames, vertex arrays %s, buffer mapping %s\n",
                kWidth, kHeight, kWarmUpFrames, kMeasuredFrames,
                engine::Configuration::getInstance()->supportsVertexArrayObject() ? "yes" : "no",
                engine::Configuration::getInstance()->supportsMapBuffer() ? "yes" : "no");
    std::printf("%8s %12s %12s %14s %14s %12s %10s\n", "N", "median ms", "p95 ms", "submit med ms", "submit p95 ms",
                "draws/frame", "covered %");
    for (int count : {1000, 10000, 50000}) {
        auto renderer = std::make_unique<engine::Renderer>();
        renderer->initGLView();
        std::mt19937 random(7);
        std::vector<Sprite> sprites(static_cast<size_t>(count));
        for (Sprite& sprite : sprites) setUpSprite(sprite, random);
        const Result result = runFrames(*renderer, sprites, atlas, state);
        std::printf("%8d %12.2f %12.2f %14.2f %14.2f %12lld %10.1f\n", count, percentile(result.frameMs, 0.5),
                    percentile(result.frameMs, 0.95), percentile(result.cpuMs, 0.5), percentile(result.cpuMs, 0.95),
                    static_cast<long long>(result.drawCalls), coveredPercent(context));
        std::fflush(stdout);
    }

    state->release();
    atlas->release();
    engine::GLProgramStateCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    engine::RenderState::finalize();
    return 0;
}
