/*
 * Turns bullet events into entries and hands each one straight to a single process-wide callback;
 * while that callback is empty, both recorders return before building anything. The frame number
 * comes from the director and the kind from the bullet's own settings. Formatting is kept apart
 * from recording: a sink that wants text calls formatLine on the entry it receives.
 */
#include "game/entities/BQBulletTrace.h"

#include "engine/foundation/Director.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"

#include <cstdio>

namespace {

BQBulletTrace::Sink& sink()
{
    // Built on the first call, so a sink can be set even while other statics are still being
    // initialised.
    static BQBulletTrace::Sink s_sink;
    return s_sink;
}

} // namespace

void BQBulletTrace::setSink(Sink newSink)
{
    sink() = std::move(newSink);
}

bool BQBulletTrace::isOn()
{
    return static_cast<bool>(sink());
}

void BQBulletTrace::record(const BQBullet* bullet, const char* event, const BQGameObject* unit)
{
    if (!isOn()) return;
    BQBulletTraceEntry entry;
    entry.frame = engine::Director::getInstance()->getTotalFrames();
    entry.kind = BQUtils::getValue(bullet->getPristineSettings(), "type").asString();
    if (entry.kind.empty()) entry.kind = "-";
    entry.event = event;
    entry.unitType = unit != nullptr ? unit->getName() : std::string("-");
    sink()(entry);
}

void BQBulletTrace::recordArea(const BQBullet* bullet, const std::vector<std::string>& struck, const engine::Vec2& point)
{
    if (!isOn()) return;
    BQBulletTraceEntry entry;
    entry.frame = engine::Director::getInstance()->getTotalFrames();
    entry.kind = BQUtils::getValue(bullet->getPristineSettings(), "type").asString();
    if (entry.kind.empty()) entry.kind = "-";
    entry.event = "hit";
    char place[64];
    std::snprintf(place, sizeof(place), "%.2f,%.2f", static_cast<double>(point.x), static_cast<double>(point.y));
    entry.place = place;
    if (struck.empty()) {
        entry.unitType = "-";
        sink()(entry);
        return;
    }
    // One entry is reused and only its unit type changes, so striking two units gives two calls
    // with the same frame and place.
    for (const std::string& type : struck) {
        entry.unitType = type;
        sink()(entry);
    }
}

std::string BQBulletTrace::formatLine(const BQBulletTraceEntry& entry)
{
    // An area strike in frame 120 reads like "120 bullet bomb hit orc at 10.50,20.00".
    std::string line = std::to_string(entry.frame) + " bullet " + entry.kind + " " + entry.event + " " + entry.unitType;
    if (!entry.place.empty()) line += " at " + entry.place;
    return line;
}
