#include "game/entities/BQBulletTrace.h"

#include "engine/foundation/Director.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"

namespace {

BQBulletTrace::Sink& sink()
{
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

std::string BQBulletTrace::formatLine(const BQBulletTraceEntry& entry)
{
    return std::to_string(entry.frame) + " bullet " + entry.kind + " " + entry.event + " " + entry.unitType;
}
