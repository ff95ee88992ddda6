/*
 * Turns a level object's current state into a trace entry and hands it to one process-wide sink.
 * recordAt adds a point to the event text and goes through record, which describes the object and
 * passes the entry to recordDescribed; that stamps the frame and event and calls the sink. With no
 * sink set, all three return before building anything.
 */
#include "game/objects/BQCommonObjectTrace.h"

#include "engine/foundation/Director.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObject.h"

#include <cstdio>

namespace {

// The static is built on first use, so a sink can be set even while other statics are still
// initialising.
BQCommonObjectTrace::Sink& sink()
{
    static BQCommonObjectTrace::Sink s_sink;
    return s_sink;
}

std::string layerNameOf(const engine::Node* parent)
{
    // Without this return, a null parent would match any layer lookup that answers null.
    if (parent == nullptr) return "-";
    for (const char* name : {"decals", "top", "gameplay", "gui", "entities", "background"}) {
        if (BQUtils::getGameplayLayer(name) == parent) return name;
    }
    return "-";
}

std::string orDash(const std::string& text)
{
    return text.empty() ? "-" : text;
}

} // namespace

void BQCommonObjectTrace::setSink(Sink newSink)
{
    sink() = std::move(newSink);
}

bool BQCommonObjectTrace::isOn()
{
    return static_cast<bool>(sink());
}

void BQCommonObjectTrace::record(BQCommonObject* object, const char* event)
{
    if (isOn()) recordDescribed(describe(object), event);
}

void BQCommonObjectTrace::recordDescribed(BQCommonObjectTraceEntry entry, const std::string& event)
{
    if (!isOn()) return;
    // The entry is the function's own copy, so a caller can keep one description and reuse it for
    // later events.
    entry.frame = engine::Director::getInstance()->getTotalFrames();
    entry.event = event;
    sink()(entry);
}

void BQCommonObjectTrace::recordAt(BQCommonObject* object, const char* event, const engine::Vec2& point)
{
    if (!isOn()) return;
    // A longer text is cut at 95 characters, losing the point first.
    char text[96];
    std::snprintf(text, sizeof(text), "%s %.2f,%.2f", event, point.x, point.y);
    record(object, text);
}

BQCommonObjectTraceEntry BQCommonObjectTrace::describe(BQCommonObject* object)
{
    BQCommonObjectTraceEntry entry;
    entry.key = object->getKey();
    entry.className = BQCommonObject::className(object);
    entry.id = BQUtils::getValue(object->getSettings(), "id").asString();
    entry.position = object->getPosition();
    entry.layer = layerNameOf(object->getParent());
    return entry;
}

std::string BQCommonObjectTrace::formatLine(const BQCommonObjectTraceEntry& entry)
{
    char position[64];
    std::snprintf(position, sizeof(position), "%.2f,%.2f", entry.position.x, entry.position.y);
    return std::to_string(entry.frame) + " object " + orDash(entry.key) + " " + entry.className + " " +
           orDash(entry.id) + " " + position + " " + entry.layer + " " + entry.event;
}
