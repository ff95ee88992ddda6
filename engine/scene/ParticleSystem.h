// engine::ParticleSystem: emits, moves, ages and recycles particles kept as parallel arrays; kinds draw them.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Texture2D;
class ParticleBatchNode;

// Something that can be started and stopped.
class PlayableProtocol {
public:
    virtual ~PlayableProtocol() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// One heap array per particle attribute, maxCount entries each.
class ParticleData {
public:
    float* posx = nullptr;
    float* posy = nullptr;
    float* startPosX = nullptr;
    float* startPosY = nullptr;
    float* colorR = nullptr;
    float* colorG = nullptr;
    float* colorB = nullptr;
    float* colorA = nullptr;
    float* deltaColorR = nullptr;
    float* deltaColorG = nullptr;
    float* deltaColorB = nullptr;
    float* deltaColorA = nullptr;
    float* size = nullptr;
    float* deltaSize = nullptr;
    float* rotation = nullptr;
    float* deltaRotation = nullptr;
    float* timeToLive = nullptr;
    unsigned int* atlasIndex = nullptr;
    struct {
        float* dirX = nullptr;
        float* dirY = nullptr;
        float* radialAccel = nullptr;
        float* tangentialAccel = nullptr;
    } modeA;
    struct {
        float* angle = nullptr;
        float* degreesPerSecond = nullptr;
        float* radius = nullptr;
        float* deltaRadius = nullptr;
    } modeB;
    int maxCount = 0;

    ParticleData() = default;
    ~ParticleData() { release(); }
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;

    // Allocates every array for count entries (the caller releases first); false when any allocation fails.
    bool init(int count);
    // Frees every array and nulls it.
    void release();
    // Entry from into entry to, in every array.
    void copyParticle(int to, int from);
};

class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };

    // The value meaning "forever" for the duration.
    static constexpr float DURATION_INFINITY = -1.0f;
    // The value meaning "the start size" for the end size.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    // The value meaning "the start radius" for the end radius.
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // Largest particle count: what one quad command can draw (16-bit indices, six per quad).
    static constexpr int MAX_PARTICLES = 65536 / 6;

    // The systems currently in a running scene (retained while listed).
    static const Vector<ParticleSystem*>& getAllParticleSystems();

    ~ParticleSystem() override;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // initWithTotalParticles(150).
    bool init() override;
    // Reads a particle property list; directory is prefixed to a texture file name.
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& directory);

    // Emits count particles at once; nothing while paused.
    void addParticles(int count);
    // Where each emission takes the seed of its random draws (the low 16 bits); std::rand when unset.
    void setRandomSeedSource(std::function<std::uint32_t()> source) { _randomSeedSource = std::move(source); }
    // Emission ends; live particles finish their lives.
    void stopSystem();
    // Emission starts again and every live particle dies at the next step.
    void resetSystem();

    void setScale(float scale) override;
    using Node::setScale;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setRotation(float rotation) override;
    void onEnter() override;
    void onExit() override;
    // One simulation step.
    void update(float dt) override;

    // Kinds write the quads of the live particles here.
    virtual void updateParticleQuads() {}
    // Kinds upload the quads here, after each step while visible.
    virtual void postStep() {}
    // Where the live particles are and how they look is only ever drawn, and the null back end draws nothing: a
    // step there does the births and deaths alone (which decide when a system is done, as with GL).
    static bool drawsParticles();
    virtual void updateWithNoTime() { update(0.0f); }
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }
    virtual const Vec2& getGravity() const { return _modeA.gravity; }
    virtual void setGravity(const Vec2& gravity) { _modeA.gravity = gravity; }
    virtual float getSpeed() const { return _modeA.speed; }
    virtual void setSpeed(float speed) { _modeA.speed = speed; }
    virtual float getSpeedVariance() const { return _modeA.speedVar; }
    virtual void setSpeedVariance(float value) { _modeA.speedVar = value; }
    virtual float getTangentialAcceleration() const { return _modeA.tangentialAccel; }
    virtual void setTangentialAcceleration(float value) { _modeA.tangentialAccel = value; }
    virtual float getTangentialAccelVariance() const { return _modeA.tangentialAccelVar; }
    virtual void setTangentialAccelVariance(float value) { _modeA.tangentialAccelVar = value; }
    virtual float getRadialAcceleration() const { return _modeA.radialAccel; }
    virtual void setRadialAcceleration(float value) { _modeA.radialAccel = value; }
    virtual float getRadialAccelVariance() const { return _modeA.radialAccelVar; }
    virtual void setRadialAccelVariance(float value) { _modeA.radialAccelVar = value; }
    virtual bool getRotationIsDir() const { return _modeA.rotationIsDir; }
    virtual void setRotationIsDir(bool value) { _modeA.rotationIsDir = value; }
    virtual float getMaxRadius() const { return _modeB.startRadius; }
    virtual void setMaxRadius(float value) { _modeB.startRadius = value; }
    virtual float getMaxRadiusVariance() const { return _modeB.startRadiusVar; }
    virtual void setMaxRadiusVariance(float value) { _modeB.startRadiusVar = value; }
    virtual float getMinRadius() const { return _modeB.endRadius; }
    virtual void setMinRadius(float value) { _modeB.endRadius = value; }
    virtual float getMinRadiusVariance() const { return _modeB.endRadiusVar; }
    virtual void setMinRadiusVariance(float value) { _modeB.endRadiusVar = value; }
    virtual float getRotatePerSecond() const { return _modeB.rotatePerSecond; }
    virtual void setRotatePerSecond(float value) { _modeB.rotatePerSecond = value; }
    virtual float getRotatePerSecondVariance() const { return _modeB.rotatePerSecondVar; }
    virtual void setRotatePerSecondVariance(float value) { _modeB.rotatePerSecondVar = value; }
    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool additive);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const { return _totalParticles; }
    // Stores the value; a count outside 0..MAX_PARTICLES is refused with a log line.
    virtual void setTotalParticles(int totalParticles);
    Texture2D* getTexture() const override { return _texture; }
    // Retains the new texture, releases the old one, then follows its alpha with the blend function.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void start() override { resetSystem(); }
    void stop() override { stopSystem(); }
    // Allocates the arrays for n particles and sets the defaults; a count outside 0..MAX_PARTICLES is refused.
    virtual bool initWithTotalParticles(int numberOfParticles);
    virtual bool isPaused() const { return _paused; }
    virtual void pauseEmissions() { _paused = true; }
    virtual void resumeEmissions() { _paused = false; }
    // Only with a texture: premultiplied alpha turns colour premultiplication on, plain alpha switches the
    // default blend function to the non-premultiplied pair.
    virtual void updateBlendFunc();

    void setOpacityModifyRGB(bool value) override { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // Plain field accessors.
    int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float size) { _startSizeVar = size; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float size) { _endSizeVar = size; }
    const RGBAFloatColor& getStartColor() const { return _startColor; }
    void setStartColor(const RGBAFloatColor& color) { _startColor = color; }
    const RGBAFloatColor& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const RGBAFloatColor& color) { _startColorVar = color; }
    const RGBAFloatColor& getEndColor() const { return _endColor; }
    void setEndColor(const RGBAFloatColor& color) { _endColor = color; }
    const RGBAFloatColor& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const RGBAFloatColor& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float spin) { _startSpinVar = spin; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float spin) { _endSpin = spin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float spin) { _endSpinVar = spin; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    const std::string& getConfigName() const { return _configName; }
    float getElapsed() const { return _elapsed; }
    float getEmitCounter() const { return _emitCounter; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    bool isSourcePositionCompatible() const { return _sourcePositionCompatible; }
    void setSourcePositionCompatible(bool value) { _sourcePositionCompatible = value; }
    const ParticleData& getParticleData() const { return _particleData; }

protected:
    ParticleSystem() = default;

    // The one random draw in [-1, 1) of the emission in progress.
    float random();
    // x + v * random().
    float randomAround(float x, float v) { return x + v * random(); }
    // The emission stages, one attribute over the new particles [start, end) at a time.
    void emitColors(int start, int end);
    void emitSizeAndSpin(int start, int end);
    void emitModeA(int start, int end);
    void emitModeB(int start, int end);
    // The pieces of one step, for kinds that run their own: the emission due after dt (the counter, elapsed
    // time and duration move on; 0 when not emitting), the removal of dead particles (false when the node
    // removed itself), then motion, colour, size and rotation of the live ones.
    int takeDueEmissions(float dt);
    bool removeDeadParticles();
    void advanceLiveParticles(float dt);
    // The removal fills a dead particle's slot with the last live one; kinds with per-slot data move theirs too.
    virtual void moveParticle(int to, int from) { _particleData.copyParticle(to, from); }
    void moveModeA(float dt);
    void moveModeB(float dt);
    // The dictionary's mode keys, texture keys.
    void readModeA(const ValueMap& dictionary);
    void readModeB(const ValueMap& dictionary);
    bool readTexture(const ValueMap& dictionary, const std::string& directory);
    // The texture name with the given directory applied.
    static std::string textureNameInDirectory(const std::string& name, const std::string& directory);
    // Decodes base64 + gzip/zlib image text into a texture cached under key; null on any failure.
    static Texture2D* textureFromEmbeddedData(const std::string& text, const std::string& key);
    // totalParticles / life, or 0 (with a log line) when that is not a positive, finite rate.
    void updateEmissionRateFromLife();

    bool _isBlendAdditive = false;
    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;
    struct {
        Vec2 gravity;
        float speed = 0.0f;
        float speedVar = 0.0f;
        float tangentialAccel = 0.0f;
        float tangentialAccelVar = 0.0f;
        float radialAccel = 0.0f;
        float radialAccelVar = 0.0f;
        bool rotationIsDir = false;
    } _modeA;
    struct {
        float startRadius = 0.0f;
        float startRadiusVar = 0.0f;
        float endRadius = 0.0f;
        float endRadiusVar = 0.0f;
        float rotatePerSecond = 0.0f;
        float rotatePerSecondVar = 0.0f;
    } _modeB;
    ParticleData _particleData;
    std::string _configName;
    float _emitCounter = 0.0f;
    // Not retained; no batch node kind exists, so it stays null.
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    bool _transformSystemDirty = false;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    RGBAFloatColor _startColor;
    RGBAFloatColor _startColorVar;
    RGBAFloatColor _endColor;
    RGBAFloatColor _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
    bool _paused = false;
    bool _sourcePositionCompatible = true;

private:
    // The 16-bit state of the random draws, seeded by each emission.
    std::uint16_t _randomState = 0;
    std::function<std::uint32_t()> _randomSeedSource;
};

} // namespace engine
