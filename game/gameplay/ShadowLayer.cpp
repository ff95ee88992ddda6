/*
 * Animates a light spot in a dark overlay and hands its values to a shader program shared through
 * the program cache. initWithLight and close each set up a phase by choosing the steps, the
 * duration and the direction; update moves size and darkness along, and finish sets the end
 * values. After opening, the layer stays idle until close starts the second phase, which ends with
 * its removal.
 */
#include "game/gameplay/ShadowLayer.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "game/app/BQUtils.h"

#include <new>

namespace {

const char* const kVertexShader = "res/shaders/vertexShader.vert";
const char* const kFragmentShader = "res/shaders/fragmentShader.frag";

} // namespace

ShadowLayer* ShadowLayer::create(const engine::Vec2& position, float lightSize, float darkness, float openingTime)
{
    auto* layer = new (std::nothrow) ShadowLayer();
    if (layer == nullptr) return nullptr;
    if (!layer->initWithLight(position, lightSize, darkness, openingTime)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

engine::GLProgram* ShadowLayer::prepareProgram()
{
    engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
    if (engine::GLProgram* cached = cache->getGLProgram(kProgramKey)) return cached;
    engine::TimingTrace::Span span("prepare_program", kProgramKey);
    engine::GLProgram* program = engine::GLProgram::createWithFilenames(kVertexShader, kFragmentShader);
    if (program == nullptr) {
        engine::log("ERROR: ShadowLayer: the shaders %s and %s do not build", kVertexShader, kFragmentShader);
        return nullptr;
    }
    // Only a built program is cached, so after a failure the next call tries again.
    cache->addGLProgram(program, kProgramKey);
    return program;
}

ShadowLayer::~ShadowLayer()
{
    if (_program != nullptr) _program->release();
}

bool ShadowLayer::initWithLight(const engine::Vec2& position, float lightSize, float darkness, float openingTime)
{
    if (!engine::LayerColor::initWithColor(engine::RGBAByteColor(0, 0, 0, 180))) return false;
    _program = prepareProgram();
    if (_program == nullptr) return false;
    // This reference is given back in the destructor, which also runs when init fails and then
    // finds a null program.
    _program->retain();
    setGLProgram(_program);
    _pixelScale = BQUtils::getFrameToDesignWidthScale();
    _lightSize = 1.5f * lightSize;
    _spotPosition = position * _pixelScale;
    _darkness = 0.0f;
    // Half the light size, which the opening takes off again: a size of 200 starts at 300 with a
    // step of 100, and finish sets 2 * 100 = 200.
    _lightStep = 1.5f * lightSize - lightSize;
    _darknessStep = darkness;
    _elapsed = 0.0f;
    _duration = openingTime;
    _done = false;
    _closing = false;
    scheduleUpdate();
    return true;
}

void ShadowLayer::close(float closingTime)
{
    // Starts from the current values, so closing also works halfway through the opening. A size of
    // 200 gives a step of 100, and finish ends at 3 * 100 = 300.
    _lightStep = 0.5f * _lightSize;
    _darknessStep = _darkness;
    _duration = closingTime;
    _elapsed = 0.0f;
    _closing = true;
    _done = false;
}

void ShadowLayer::update(float dt)
{
    // A duration of 0 never reaches the division; the test below then finishes the phase in the
    // same update.
    if (_elapsed < _duration) {
        const float k = dt / _duration;
        const float direction = _closing ? 1.0f : -1.0f;
        _lightSize += direction * k * _lightStep;
        _darkness -= direction * k * _darknessStep;
        _elapsed += dt;
    }
    // _done lets finish run once per phase; close clears it for the second one.
    if (_elapsed >= _duration && !_done) finish();
}

void ShadowLayer::finish()
{
    _done = true;
    if (!_closing) {
        _lightSize = 2.0f * _lightStep;
        _darkness = _darknessStep;
        return;
    }
    _lightSize = 3.0f * _lightStep;
    _darkness = 0.0f;
    // Removal may drop the last reference while this update runs: keep the layer until the frame ends.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
}

void ShadowLayer::draw(engine::Renderer* renderer, const engine::Mat4& transform, std::uint32_t flags)
{
    engine::LayerColor::draw(renderer, transform, flags);
    // The square is drawn later in the frame, after every layer's visit: the spot goes in right before it.
    _customCommand.func = [this, transform, flags] {
        applySpot();
        onDraw(transform, flags);
    };
}

void ShadowLayer::applySpot()
{
    // Uniforms go to the program in use and stay in it, so another layer's spot would show if they
    // were not set before each square.
    _program->use();
    _program->setUniformLocationWith2f(_program->getUniformLocation("position"), _spotPosition.x, _spotPosition.y);
    _program->setUniformLocationWith1f(_program->getUniformLocation("lightSize"), _lightSize * _pixelScale);
    _program->setUniformLocationWith1f(_program->getUniformLocation("darkness"), _darkness);
}
