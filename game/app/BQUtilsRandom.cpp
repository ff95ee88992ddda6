// BQUtils: random draws; every value comes from BQRandom, so a seed fixes the game's sequence.
#include "game/app/BQUtils.h"

#include <cstdint>
#include <utility>

using engine::ValueMap;

namespace {

std::uint32_t draw(BQRandom::Stream stream)
{
    return BQRandom::getInstance()->next(stream);
}

float percentDraw(BQRandom::Stream stream)
{
    return static_cast<float>(draw(stream) % 100) / 100.0f;
}

} // namespace

float BQUtils::random01(BQRandom::Stream stream)
{
    return percentDraw(stream);
}

float BQUtils::randomFloat(float min, float max, BQRandom::Stream stream)
{
    return min + (max - min) * percentDraw(stream);
}

int BQUtils::randomInt(int min, int max, BQRandom::Stream stream)
{
    // An empty range (max below min) would take a modulo by zero or wrap: answer min without a draw.
    if (max <= min) return min;
    const std::uint32_t span = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min) + 1u;
    if (span == 0u) return static_cast<int>(draw(stream));
    return static_cast<int>(static_cast<std::uint32_t>(min) + draw(stream) % span);
}

// Words 0, 1, 2, 397 and 398 of the seeded state make the first two numbers: the other 620 words and the
// twist of the whole state are skipped.
std::pair<std::uint32_t, std::uint32_t> BQUtils::firstTwisterNumbers(std::uint32_t seed)
{
    constexpr int kShift = 397;
    std::uint32_t state[kShift + 2];
    state[0] = seed;
    for (std::uint32_t i = 1; i < kShift + 2; ++i) state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    const auto number = [&state](int i) {
        const std::uint32_t joined = (state[i] & 0x80000000u) | (state[i + 1] & 0x7fffffffu);
        std::uint32_t y = state[i + kShift] ^ (joined >> 1) ^ ((joined & 1u) != 0u ? 0x9908b0dfu : 0u);
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    };
    return {number(0), number(1)};
}

float BQUtils::randomUniform(float min, float max, BQRandom::Stream stream)
{
    // A fresh generator per call, as the game always had; only its seed now comes from the game's source.
    const auto [first, second] = firstTwisterNumbers(draw(stream));
    const double u1 = first;
    const double u2 = second;
    const double canonical = (u1 + u2 * 4294967296.0) * (1.0 / 18446744073709551616.0);
    return static_cast<float>(min + (static_cast<double>(max) - min) * canonical);
}

int BQUtils::randomSign(BQRandom::Stream stream)
{
    return (draw(stream) & 1u) != 0u ? 1 : -1;
}

int BQUtils::randomIndexByWeight(const std::vector<float>& weights, BQRandom::Stream stream)
{
    const float r = percentDraw(stream);
    float sum = 0.0f;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        if (sum > r) return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] > 0.0f) return static_cast<int>(i);
    }
    return 0;
}

std::string BQUtils::randomKeyByWeight(const ValueMap& weights, BQRandom::Stream stream)
{
    float total = 0.0f;
    for (const auto& entry : weights) total += entry.second.asFloat();
    const float target = total * percentDraw(stream);
    float sum = 0.0f;
    for (const auto& entry : weights) {
        sum += entry.second.asFloat();
        if (target < sum) return entry.first;
    }
    for (const auto& entry : weights) {
        if (entry.second.asFloat() > 0.0f) return entry.first;
    }
    return "";
}

std::vector<std::string> BQUtils::randomKeysByWeight(const ValueMap& weights, int count, bool allowRepeats,
                                                     BQRandom::Stream stream)
{
    std::vector<std::string> keys;
    ValueMap pool = weights;
    for (int i = 0; i < count; ++i) {
        const std::string key = randomKeyByWeight(pool, stream);
        keys.push_back(key);
        if (allowRepeats) continue;
        pool.erase(key);
        if (pool.empty()) pool = weights;
    }
    return keys;
}
