/*
 * Simulates a pool of 2D particles and turns property lists into emitter settings. Particle fields
 * live in parallel arrays whose first _particleCount slots are live, and those slots stay packed.
 * An init call must size the arrays before anything is emitted. Each update then emits what is
 * due, ages all live particles, closes the gaps left by dead ones, moves the rest by gravity or
 * radius rules and has the quads rebuilt. Emission turns start and end values into per-second
 * deltas, so a step only adds delta times dt.
 */
#include "engine/scene/ParticleSystem.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/MathUtil.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/foundation/ZipUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float toRadians(float degrees)
{
    return degrees * kPi / 180.0f;
}

// A NaN comes out as 0, because std::max keeps its first argument when the comparison fails.
float clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

// A missing key reads as the empty value.
const Value& valueFor(const ValueMap& dictionary, const char* key)
{
    // The fallback is a shared object rather than a temporary, so the returned reference stays
    // valid after the call.
    const auto it = dictionary.find(key);
    return it != dictionary.end() ? it->second : Value::Null;
}

float floatFor(const ValueMap& dictionary, const char* key)
{
    return valueFor(dictionary, key).asFloat();
}

int intFor(const ValueMap& dictionary, const char* key)
{
    return valueFor(dictionary, key).asInt();
}

// Joins the prefix to four channel suffixes: "startColor" reads startColorRed, startColorGreen,
// startColorBlue and startColorAlpha.
RGBAFloatColor colorFor(const ValueMap& dictionary, const std::string& prefix)
{
    return RGBAFloatColor(floatFor(dictionary, (prefix + "Red").c_str()),
                          floatFor(dictionary, (prefix + "Green").c_str()),
                          floatFor(dictionary, (prefix + "Blue").c_str()),
                          floatFor(dictionary, (prefix + "Alpha").c_str()));
}

// Listed systems are retained; the list is never destroyed, so no release runs after the engine is gone.
Vector<ParticleSystem*>& runningSystems()
{
    static auto* systems = new Vector<ParticleSystem*>();
    return *systems;
}

// Overwrites the pointer without freeing the old block, so the caller must free that first. calloc
// also checks the size product for overflow and hands back zeroed entries.
template <typename T>
bool allocate(T*& array, int count)
{
    // At least one entry, so an empty system still has arrays.
    array = static_cast<T*>(std::calloc(static_cast<std::size_t>(std::max(count, 1)), sizeof(T)));
    return array != nullptr;
}

template <typename T>
void freeArray(T*& array)
{
    // free accepts null, and the reset to null lets release() run again on the same data without a
    // double free.
    std::free(array);
    array = nullptr;
}

} // namespace

// ---- particle data ----

bool ParticleData::init(int count)
{
    maxCount = count;
    bool ok = true;
    // A new per-particle array must be added to this list and to the ones in release() and
    // copyParticle(). Otherwise it stays unallocated, leaks, or keeps a dead particle's value
    // after compaction.
    for (float** array : {&posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA, &deltaColorR,
                          &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize, &rotation, &deltaRotation,
                          &timeToLive, &modeA.dirX, &modeA.dirY, &modeA.radialAccel, &modeA.tangentialAccel,
                          &modeB.angle, &modeB.degreesPerSecond, &modeB.radius, &modeB.deltaRadius}) {
        // allocate comes before "&& ok" so that it runs even after a failure. Every pointer is
        // then either a fresh block or null, and release() can free the whole set.
        ok = allocate(*array, count) && ok;
    }
    ok = allocate(atlasIndex, count) && ok;
    return ok;
}

void ParticleData::release()
{
    for (float** array : {&posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA, &deltaColorR,
                          &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize, &rotation, &deltaRotation,
                          &timeToLive, &modeA.dirX, &modeA.dirY, &modeA.radialAccel, &modeA.tangentialAccel,
                          &modeB.angle, &modeB.degreesPerSecond, &modeB.radius, &modeB.deltaRadius}) {
        freeArray(*array);
    }
    freeArray(atlasIndex);
}

// Copies one slot over another in each array; the source slot is left as it was. Both indices must
// lie inside the allocated arrays.
void ParticleData::copyParticle(int to, int from)
{
    for (float* array : {posx, posy, startPosX, startPosY, colorR, colorG, colorB, colorA, deltaColorR, deltaColorG,
                         deltaColorB, deltaColorA, size, deltaSize, rotation, deltaRotation, timeToLive, modeA.dirX,
                         modeA.dirY, modeA.radialAccel, modeA.tangentialAccel, modeB.angle, modeB.degreesPerSecond,
                         modeB.radius, modeB.deltaRadius}) {
        array[to] = array[from];
    }
    atlasIndex[to] = atlasIndex[from];
}

// ---- life cycle ----

const Vector<ParticleSystem*>& ParticleSystem::getAllParticleSystems()
{
    return runningSystems();
}

ParticleSystem::~ParticleSystem()
{
    _particleData.release();
    if (_texture != nullptr) _texture->release();
}

bool ParticleSystem::init()
{
    return initWithTotalParticles(150);
}

// Sizes the arrays and sets the defaults for blending, position type and mode. Loaders call it
// first and then overwrite those defaults; calling it after them would undo their settings.
bool ParticleSystem::initWithTotalParticles(int numberOfParticles)
{
    // A count from a file is not trusted to size the arrays.
    if (numberOfParticles < 0 || numberOfParticles > MAX_PARTICLES) {
        log("ParticleSystem: %d particles are outside 0..%d; refused", numberOfParticles, MAX_PARTICLES);
        return false;
    }
    _totalParticles = numberOfParticles;
    // init() overwrites the array pointers, so a second initialisation has to free the earlier
    // arrays here or they would leak.
    _particleData.release();
    if (!_particleData.init(numberOfParticles)) {
        log("ParticleSystem: cannot allocate %d particles", numberOfParticles);
        _particleData.release();
        return false;
    }
    // The array size is kept apart from _totalParticles, which can be changed later without
    // resizing anything.
    _allocatedParticles = numberOfParticles;
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdateWithPriority(1);
    runningSystems().pushBack(this);
}

void ParticleSystem::onExit()
{
    unscheduleUpdate();
    Node::onExit();
    // The list's reference is dropped last: it may be the one that keeps this object alive, so no
    // member should be touched after it.
    runningSystems().eraseObject(this);
}

// ---- property list ----

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary)
{
    return initWithDictionary(dictionary, "");
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& directory)
{
    if (!initWithTotalParticles(intFor(dictionary, "maxParticles"))) return false;
    // Must be read before the blend factor and before readModeB(), since both choose a number
    // format by whether this name is empty.
    _configName = valueFor(dictionary, "configName").asString();
    _angle = floatFor(dictionary, "angle");
    _angleVar = floatFor(dictionary, "angleVariance");
    _duration = floatFor(dictionary, "duration");
    // Named configurations store the source factor as a float.
    const int blendSource = _configName.empty() ? intFor(dictionary, "blendFuncSource")
                                                : truncateSaturated<int>(floatFor(dictionary, "blendFuncSource"));
    _blendFunc.src = static_cast<std::uint32_t>(blendSource);
    _blendFunc.dst = static_cast<std::uint32_t>(intFor(dictionary, "blendFuncDestination"));
    _startColor = colorFor(dictionary, "startColor");
    _startColorVar = colorFor(dictionary, "startColorVariance");
    _endColor = colorFor(dictionary, "finishColor");
    _endColorVar = colorFor(dictionary, "finishColorVariance");
    _startSize = floatFor(dictionary, "startParticleSize");
    _startSizeVar = floatFor(dictionary, "startParticleSizeVariance");
    _endSize = floatFor(dictionary, "finishParticleSize");
    _endSizeVar = floatFor(dictionary, "finishParticleSizeVariance");
    const Vec2 source(floatFor(dictionary, "sourcePositionx"), floatFor(dictionary, "sourcePositiony"));
    // The source position either moves the node itself or becomes an offset added to each new
    // particle, depending on this flag.
    if (_sourcePositionCompatible) {
        setPosition(source);
    } else {
        _sourcePosition = source;
    }
    _posVar = Vec2(floatFor(dictionary, "sourcePositionVariancex"), floatFor(dictionary, "sourcePositionVariancey"));
    _startSpin = floatFor(dictionary, "rotationStart");
    _startSpinVar = floatFor(dictionary, "rotationStartVariance");
    _endSpin = floatFor(dictionary, "rotationEnd");
    _endSpinVar = floatFor(dictionary, "rotationEndVariance");
    // Just one group of motion settings is read, the one for the chosen mode. An unknown type
    // fails the load, though the fields read so far have already been changed.
    const int emitterType = intFor(dictionary, "emitterType");
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        readModeA(dictionary);
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        readModeB(dictionary);
    } else {
        log("ParticleSystem: emitter type %d is neither gravity (0) nor radius (1)", emitterType);
        return false;
    }
    _life = floatFor(dictionary, "particleLifespan");
    _lifeVar = floatFor(dictionary, "particleLifespanVariance");
    // Needs both the total and the life to be set. For example, 150 particles living 3 seconds
    // give 50 particles per second, which keeps the pool about full.
    updateEmissionRateFromLife();
    // A system that already belongs to a batch succeeds here, and neither the texture keys nor
    // yCoordFlipped is read.
    if (_batchNode != nullptr) return true;
    // Cleared before the texture is read, because setTexture() reaches updateBlendFunc(), which
    // may set it to true. The blend factors must also be in place by then.
    _opacityModifyRGB = false;
    const bool textureRead = readTexture(dictionary, directory);
    const auto flipped = dictionary.find("yCoordFlipped");
    // Used as a factor on movement: 1, the default, keeps the computed direction and -1 mirrors
    // it.
    _yCoordFlipped = flipped != dictionary.end() ? flipped->second.asInt() : 1;
    return textureRead;
}

void ParticleSystem::readModeA(const ValueMap& dictionary)
{
    _modeA.gravity = Vec2(floatFor(dictionary, "gravityx"), floatFor(dictionary, "gravityy"));
    _modeA.speed = floatFor(dictionary, "speed");
    _modeA.speedVar = floatFor(dictionary, "speedVariance");
    _modeA.radialAccel = floatFor(dictionary, "radialAcceleration");
    _modeA.radialAccelVar = floatFor(dictionary, "radialAccelVariance");
    _modeA.tangentialAccel = floatFor(dictionary, "tangentialAcceleration");
    _modeA.tangentialAccelVar = floatFor(dictionary, "tangentialAccelVariance");
    _modeA.rotationIsDir = valueFor(dictionary, "rotationIsDir").asBool();
}

void ParticleSystem::readModeB(const ValueMap& dictionary)
{
    // Named configurations store these three as integers.
    const bool integers = !_configName.empty();
    auto number = [&](const char* key) {
        return integers ? static_cast<float>(intFor(dictionary, key)) : floatFor(dictionary, key);
    };
    _modeB.startRadius = number("maxRadius");
    _modeB.startRadiusVar = floatFor(dictionary, "maxRadiusVariance");
    _modeB.endRadius = number("minRadius");
    _modeB.endRadiusVar = floatFor(dictionary, "minRadiusVariance");
    _modeB.rotatePerSecond = number("rotatePerSecond");
    _modeB.rotatePerSecondVar = floatFor(dictionary, "rotatePerSecondVariance");
}

// Also covers an empty system: zero particles give a rate of 0, or NaN when the life is 0 too, and
// both end as emission off without a log line.
void ParticleSystem::updateEmissionRateFromLife()
{
    const float rate = static_cast<float>(_totalParticles) / _life;
    if (std::isfinite(rate) && rate > 0.0f) {
        _emissionRate = rate;
        return;
    }
    // A life that is not positive would give an infinite or negative rate.
    if (_totalParticles > 0) log("ParticleSystem: particle life %g gives no emission rate; emission is off", _life);
    _emissionRate = 0.0f;
}

// Puts the file part of a name under the given directory, which must end in a slash because it is
// compared and joined as it stands. With "fx/", both "a.png" and "old/a.png" become "fx/a.png",
// while "fx/a.png" is unchanged. An empty name stays empty, which tells readTexture() to skip the
// file lookup.
std::string ParticleSystem::textureNameInDirectory(const std::string& name, const std::string& directory)
{
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        if (!directory.empty() && name.substr(0, slash + 1) != directory) return directory + name.substr(slash + 1);
        return name;
    }
    if (!directory.empty() && !name.empty()) return directory + name;
    return name;
}

// Tries the named file first and the embedded image second. Finding neither still counts as
// success and leaves the texture as it was; the result is false only when embedded data is present
// but cannot be turned into a texture.
bool ParticleSystem::readTexture(const ValueMap& dictionary, const std::string& directory)
{
    const std::string name = textureNameInDirectory(valueFor(dictionary, "textureFileName").asString(), directory);
    Texture2D* texture = nullptr;
    if (!name.empty()) {
        FileUtils* files = FileUtils::getInstance();
        // A missing file is no error yet, since embedded data may follow, so the popup is silenced
        // for this lookup and the earlier setting is put back afterwards.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = _director->getTextureCache()->addImage(name);
        files->setPopupNotify(notify);
    }
    if (texture != nullptr) {
        setTexture(texture);
        return true;
    }
    const auto data = dictionary.find("textureImageData");
    if (data == dictionary.end()) {
        if (!name.empty()) log("ParticleSystem: texture \"%s\" not found; the system has no texture", name.c_str());
        return true;
    }
    const std::string text = data->second.asString();
    if (text.empty()) return true;
    // The cache key joins the list's file name and the texture name, so that equal texture names
    // in different lists do not share an entry.
    texture = textureFromEmbeddedData(text, _plistFile + name);
    if (texture == nullptr) return false;
    setTexture(texture);
    return true;
}

// Runs base64 text through decoding, inflating and image parsing, then gives the image to the
// texture cache. Each stage's buffer is freed here with std::free on success and on failure. The
// caller gets a texture on which this method has taken no reference; setTexture() takes its own.
Texture2D* ParticleSystem::textureFromEmbeddedData(const std::string& text, const std::string& key)
{
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<std::uint32_t>(text.size()), &decoded);
    if (decoded == nullptr || decodedLength <= 0) {
        std::free(decoded);
        log("ParticleSystem: the embedded texture is not base64 text");
        return nullptr;
    }
    unsigned char* inflated = nullptr;
    const std::int64_t inflatedLength = ZipUtils::inflateMemory(decoded, decodedLength, &inflated);
    std::free(decoded);
    if (inflated == nullptr || inflatedLength <= 0) {
        std::free(inflated);
        log("ParticleSystem: the embedded texture is not gzip or zlib data");
        return nullptr;
    }
    auto* image = new (std::nothrow) Image();
    Texture2D* texture = nullptr;
    if (image != nullptr && image->initWithImageData(inflated, inflatedLength)) {
        texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    } else {
        log("ParticleSystem: the embedded texture is not a readable image");
    }
    // The inflated bytes are the image parser's input, so they are freed only after it has
    // finished.
    std::free(inflated);
    // Drops the reference that came with creating the image.
    if (image != nullptr) image->release();
    return texture;
}

// ---- emission ----

float ParticleSystem::random()
{
    // The sum is cut to 16 bits, so the sequence depends only on the seed's low 16 bits and
    // repeats after at most 65536 draws.
    _randomState = static_cast<std::uint16_t>(_randomState * 33797u + 1u);
    // Maps the low 15 bits to the range from -1 up to but not including 1: 0 gives -1, 16384 gives
    // 0 and 32767 gives about 0.99994.
    return static_cast<float>(_randomState & 0x7FFF) / 16384.0f - 1.0f;
}

// Fills the slots just after the live ones, one property at a time. Lifetimes come first because
// the colour, size, spin and radius deltas are divided by them.
void ParticleSystem::addParticles(int count)
{
    if (_paused) return;
    // Never write past the arrays, whatever the caller asks for.
    count = std::min(count, _allocatedParticles - _particleCount);
    if (count <= 0) return;
    const std::uint32_t seed =
        _randomSeedSource ? _randomSeedSource() : static_cast<std::uint32_t>(std::rand());
    // The generator restarts once per batch, so changing the order of the loops below changes
    // which particles a given seed produces.
    _randomState = static_cast<std::uint16_t>(seed & 0xFFFF);
    const int start = _particleCount;
    const int end = start + count;
    _particleCount = end;
    ParticleData& p = _particleData;
    for (int i = start; i < end; ++i) p.timeToLive[i] = std::max(0.0f, randomAround(_life, _lifeVar));
    for (int i = start; i < end; ++i) p.posx[i] = randomAround(_sourcePosition.x, _posVar.x);
    for (int i = start; i < end; ++i) p.posy[i] = randomAround(_sourcePosition.y, _posVar.y);
    emitColors(start, end);
    emitSizeAndSpin(start, end);
    // Records where the emitter was at birth: its world position for FREE, its position in the
    // parent for RELATIVE. Any other type keeps the default origin.
    Vec2 origin;
    if (_positionType == PositionType::FREE) {
        origin = convertToWorldSpace(Vec2());
    } else if (_positionType == PositionType::RELATIVE) {
        origin = _position;
    }
    for (int i = start; i < end; ++i) p.startPosX[i] = origin.x;
    for (int i = start; i < end; ++i) p.startPosY[i] = origin.y;
    if (_emitterMode == Mode::GRAVITY) {
        emitModeA(start, end);
    } else {
        emitModeB(start, end);
    }
}

void ParticleSystem::emitColors(int start, int end)
{
    ParticleData& p = _particleData;
    float* starts[] = {p.colorR, p.colorG, p.colorB, p.colorA};
    float* deltas[] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    const float startValues[] = {_startColor.r, _startColor.g, _startColor.b, _startColor.a};
    const float startVars[] = {_startColorVar.r, _startColorVar.g, _startColorVar.b, _startColorVar.a};
    const float endValues[] = {_endColor.r, _endColor.g, _endColor.b, _endColor.a};
    const float endVars[] = {_endColorVar.r, _endColorVar.g, _endColorVar.b, _endColorVar.a};
    for (int c = 0; c < 4; ++c) {
        for (int i = start; i < end; ++i) starts[c][i] = clamp01(randomAround(startValues[c], startVars[c]));
    }
    // The delta arrays hold the end colours for a moment; the next pass turns them into change per
    // second. Red going from 1 to 0 over 2 seconds becomes -0.5.
    for (int c = 0; c < 4; ++c) {
        for (int i = start; i < end; ++i) deltas[c][i] = clamp01(randomAround(endValues[c], endVars[c]));
    }
    for (int c = 0; c < 4; ++c) {
        for (int i = start; i < end; ++i) deltas[c][i] = (deltas[c][i] - starts[c][i]) / p.timeToLive[i];
    }
}

void ParticleSystem::emitSizeAndSpin(int start, int end)
{
    ParticleData& p = _particleData;
    for (int i = start; i < end; ++i) p.size[i] = std::max(0.0f, randomAround(_startSize, _startSizeVar));
    // This marker value means the size never changes, so the end variance is ignored. Otherwise 10
    // growing to 30 over 4 seconds stores 5 per second.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        for (int i = start; i < end; ++i) p.deltaSize[i] = 0.0f;
    } else {
        for (int i = start; i < end; ++i) {
            p.deltaSize[i] = (std::max(0.0f, randomAround(_endSize, _endSizeVar)) - p.size[i]) / p.timeToLive[i];
        }
    }
    for (int i = start; i < end; ++i) p.rotation[i] = randomAround(_startSpin, _startSpinVar);
    for (int i = start; i < end; ++i) {
        p.deltaRotation[i] = (randomAround(_endSpin, _endSpinVar) - p.rotation[i]) / p.timeToLive[i];
    }
}

void ParticleSystem::emitModeA(int start, int end)
{
    ParticleData& p = _particleData;
    for (int i = start; i < end; ++i) p.modeA.radialAccel[i] = randomAround(_modeA.radialAccel, _modeA.radialAccelVar);
    for (int i = start; i < end; ++i) {
        p.modeA.tangentialAccel[i] = randomAround(_modeA.tangentialAccel, _modeA.tangentialAccelVar);
    }
    for (int i = start; i < end; ++i) {
        const float a = toRadians(randomAround(_angle, _angleVar));
        const float speed = randomAround(_modeA.speed, _modeA.speedVar);
        p.modeA.dirX[i] = std::cos(a) * speed;
        p.modeA.dirY[i] = std::sin(a) * speed;
        // Replaces the rotation that emitSizeAndSpin() has drawn, so this must run after it. An
        // angle of 90 with speed 60 gives a direction of about (0, 60) and a rotation of about
        // -90.
        if (_modeA.rotationIsDir) p.rotation[i] = -std::atan2(p.modeA.dirY[i], p.modeA.dirX[i]) * 180.0f / kPi;
    }
}

void ParticleSystem::emitModeB(int start, int end)
{
    ParticleData& p = _particleData;
    for (int i = start; i < end; ++i) p.modeB.radius[i] = randomAround(_modeB.startRadius, _modeB.startRadiusVar);
    for (int i = start; i < end; ++i) p.modeB.angle[i] = toRadians(randomAround(_angle, _angleVar));
    for (int i = start; i < end; ++i) {
        // Despite the array's name it holds radians per second, the unit moveModeB() adds to the
        // angle.
        p.modeB.degreesPerSecond[i] = toRadians(randomAround(_modeB.rotatePerSecond, _modeB.rotatePerSecondVar));
    }
    // The marker keeps the radius constant. Otherwise a radius going from 100 to 20 over 4 seconds
    // stores -20 per second.
    if (_modeB.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS) {
        for (int i = start; i < end; ++i) p.modeB.deltaRadius[i] = 0.0f;
        return;
    }
    for (int i = start; i < end; ++i) {
        p.modeB.deltaRadius[i] =
            (randomAround(_modeB.endRadius, _modeB.endRadiusVar) - p.modeB.radius[i]) / p.timeToLive[i];
    }
}

// Ends emission only; particles already alive go on moving and ageing in update() until their time
// runs out.
void ParticleSystem::stopSystem()
{
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem()
{
    _isActive = true;
    _elapsed = 0.0f;
    // The slots are not freed here. Lifetimes of zero make the next update() drop these particles
    // in removeDeadParticles().
    for (int i = 0; i < _particleCount; ++i) _particleData.timeToLive[i] = 0.0f;
}

// ---- one step ----

void ParticleSystem::update(float dt)
{
    addParticles(takeDueEmissions(dt));
    for (int i = 0; i < _particleCount; ++i) _particleData.timeToLive[i] -= dt;
    // False means the system has just taken itself out of its parent, so the rest of the step is
    // skipped.
    if (!removeDeadParticles()) return;
    // Without a real render backend, emission, ageing and removal still run, but positions,
    // colours and quads are not updated.
    if (!drawsParticles()) return;
    advanceLiveParticles(dt);
    updateParticleQuads();
    _transformSystemDirty = false;
    if (_visible && _batchNode == nullptr) postStep();
}

bool ParticleSystem::drawsParticles()
{
    return !RenderBackend::isNull();
}

// Turns elapsed time into a whole number of particles and keeps the remainder. At 50 per second
// the interval is 0.02, so a counter at 0.05 yields 2 and leaves about 0.01 for the next step.
int ParticleSystem::takeDueEmissions(float dt)
{
    // A negative or non-finite rate (set directly) would shrink the live range or emit without bound.
    if (!_isActive || !(_emissionRate > 0.0f) || !std::isfinite(_emissionRate)) return 0;
    const float rate = 1.0f / _emissionRate;
    const int limit = _totalParticles;
    // A full pool saves up no time, so freed slots do not set off a burst.
    if (_particleCount < limit) {
        _emitCounter += dt;
        if (_emitCounter < 0.0f) _emitCounter = 0.0f;
    }
    // Never negative: the live count can exceed a total that was just lowered.
    const float wanted = std::min(static_cast<float>(limit - _particleCount), _emitCounter / rate);
    const int count = std::max(0, static_cast<int>(wanted));
    _emitCounter -= rate * static_cast<float>(count);
    _elapsed = std::max(0.0f, _elapsed + dt);
    // The count was taken beforehand, so the step that passes the duration still emits its
    // particles; stopSystem() then clears the saved time.
    if (_duration != DURATION_INFINITY && _elapsed > _duration) stopSystem();
    return count;
}

void ParticleSystem::advanceLiveParticles(float dt)
{
    if (_emitterMode == Mode::GRAVITY) {
        moveModeA(dt);
    } else {
        moveModeB(dt);
    }
    ParticleData& p = _particleData;
    float* colors[] = {p.colorR, p.colorG, p.colorB, p.colorA};
    float* deltas[] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < _particleCount; ++i) colors[c][i] += deltas[c][i] * dt;
    }
    // Held at zero because a shrinking particle could otherwise overshoot to a negative size.
    for (int i = 0; i < _particleCount; ++i) p.size[i] = std::max(0.0f, p.size[i] + p.deltaSize[i] * dt);
    for (int i = 0; i < _particleCount; ++i) p.rotation[i] += p.deltaRotation[i] * dt;
}

// Fills each dead slot with the last live particle, so order is not kept. Lifetimes {0, 2, 0, 3,
// 0} first drop the last slot and move 3 to the front, giving {3, 2, 0}, then end as {3, 2}.
bool ParticleSystem::removeDeadParticles()
{
    const float* ttl = _particleData.timeToLive;
    for (int i = 0; i < _particleCount; ++i) {
        if (ttl[i] > 0.0f) continue;
        // Drop the dead ones at the end first, so a live particle fills slot i.
        while (_particleCount - 1 > i && ttl[_particleCount - 1] <= 0.0f) --_particleCount;
        moveParticle(i, _particleCount - 1);
        --_particleCount;
        // Checked only when a particle has just been removed, so a system that has not emitted yet
        // is not taken out of its parent.
        if (_particleCount == 0 && _isAutoRemoveOnFinish) {
            unscheduleUpdate();
            // Kept alive to the end of the frame: the parent may hold the last reference.
            retain();
            autorelease();
            removeFromParentAndCleanup(true);
            return false;
        }
    }
    return true;
}

// Changes each velocity first and then moves by the new velocity. A particle at (3, 4) has the
// outward direction (0.6, 0.8); radial 10 and tangential 5 then add (6, 8) and (-4, 3), so (2, 11)
// before gravity.
void ParticleSystem::moveModeA(float dt)
{
    ParticleData& p = _particleData;
    const float flip = static_cast<float>(_yCoordFlipped);
    const float gravityX = _modeA.gravity.x;
    const float gravityY = _modeA.gravity.y;
    // Vec2's arithmetic written out on floats, in its order: an out-of-line length per particle cost more than
    // the rest of the step.
    for (int i = 0; i < _particleCount; ++i) {
        const float x = p.posx[i];
        const float y = p.posy[i];
        const float length = std::sqrt(x * x + y * y);
        float normalX = 0.0f;
        float normalY = 0.0f;
        // Squaring a tiny coordinate can underflow to a length of 0, so testing the coordinates
        // alone is not enough. A particle at the centre has no direction and feels only gravity.
        if ((x != 0.0f || y != 0.0f) && length >= 2e-37f) {
            const float inverse = 1.0f / length;
            normalX = x * inverse;
            normalY = y * inverse;
        }
        const float radial = p.modeA.radialAccel[i];
        const float tangential = p.modeA.tangentialAccel[i];
        p.modeA.dirX[i] += (normalX * radial + -normalY * tangential + gravityX) * dt;
        p.modeA.dirY[i] += (normalY * radial + normalX * tangential + gravityY) * dt;
    }
    for (int i = 0; i < _particleCount; ++i) {
        p.posx[i] += p.modeA.dirX[i] * dt * flip;
        p.posy[i] += p.modeA.dirY[i] * dt * flip;
    }
}

// Positions are rebuilt from angle and radius at every step, so the position drawn at emission is
// overwritten. The minus signs put a particle opposite its angle: angle 0 with radius 100 gives x
// = -100.
void ParticleSystem::moveModeB(float dt)
{
    ParticleData& p = _particleData;
    const float flip = static_cast<float>(_yCoordFlipped);
    for (int i = 0; i < _particleCount; ++i) p.modeB.angle[i] += p.modeB.degreesPerSecond[i] * dt;
    for (int i = 0; i < _particleCount; ++i) p.modeB.radius[i] += p.modeB.deltaRadius[i] * dt;
    for (int i = 0; i < _particleCount; ++i) {
        p.posx[i] = -std::cos(p.modeB.angle[i]) * p.modeB.radius[i];
        p.posy[i] = -std::sin(p.modeB.angle[i]) * p.modeB.radius[i] * flip;
    }
}

// ---- node properties ----

void ParticleSystem::setScale(float scale)
{
    // Set by each of these setters and cleared by update() only after updateParticleQuads() has
    // run, so a change made between steps is still marked when the quads are rebuilt.
    _transformSystemDirty = true;
    Node::setScale(scale);
}

void ParticleSystem::setScaleX(float scaleX)
{
    _transformSystemDirty = true;
    Node::setScaleX(scaleX);
}

void ParticleSystem::setScaleY(float scaleY)
{
    _transformSystemDirty = true;
    Node::setScaleY(scaleY);
}

void ParticleSystem::setRotation(float rotation)
{
    _transformSystemDirty = true;
    Node::setRotation(rotation);
}

// ---- texture and blending ----

void ParticleSystem::setTotalParticles(int totalParticles)
{
    if (totalParticles < 0 || totalParticles > MAX_PARTICLES) {
        log("ParticleSystem: %d particles are outside 0..%d; refused", totalParticles, MAX_PARTICLES);
        return;
    }
    _totalParticles = totalParticles;
}

// Holds one reference to the current texture, which the destructor releases. Null clears the
// texture and leaves the blend function alone.
void ParticleSystem::setTexture(Texture2D* texture)
{
    if (texture == _texture) return;
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc)
{
    if (blendFunc == _blendFunc) return;
    _blendFunc = blendFunc;
    updateBlendFunc();
}

// Matches the default premultiplied blend to the texture's alpha. A premultiplied texture keeps it
// and sets _opacityModifyRGB; any other texture switches to the non-premultiplied blend. Other
// blend functions, such as additive, are kept as set.
void ParticleSystem::updateBlendFunc()
{
    if (_texture == nullptr) return;
    _opacityModifyRGB = false;
    if (_blendFunc != BlendFunc::ALPHA_PREMULTIPLIED) return;
    if (_texture->hasPremultipliedAlpha()) {
        _opacityModifyRGB = true;
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool ParticleSystem::isBlendAdditive() const
{
    return _blendFunc == BlendFunc::ADDITIVE;
}

void ParticleSystem::setBlendAdditive(bool additive)
{
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode)
{
    if (batchNode == _batchNode) return;
    _batchNode = batchNode;
    if (batchNode == nullptr) return;
    // The total may exceed the allocated size after setTotalParticles(), so the smaller count
    // keeps the writes inside the array. Slot i starts with atlas index i.
    const int count = std::min(_totalParticles, _allocatedParticles);
    for (int i = 0; i < count; ++i) _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
}

} // namespace engine
