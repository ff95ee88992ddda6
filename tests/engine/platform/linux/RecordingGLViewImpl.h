// A Linux GL view over a given surface that records its touch events where they go to the dispatcher
// (whose touch delivery is not there yet) and its key events through a listener on a dispatcher of its own.
#pragma once

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/platform/linux/GLViewImpl.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bqtest {

// One touch or key event as heard: "began 0 (50,25)", "key 6 pressed".
class RecordingGLViewImpl : public engine::GLViewImpl {
public:
    // Not autoreleased: the test releases it.
    static RecordingGLViewImpl* create(std::unique_ptr<engine::GLSurface> surface)
    {
        auto* view = new RecordingGLViewImpl();
        if (!view->initWithSurface(std::move(surface))) {
            delete view;
            return nullptr;
        }
        return view;
    }

    ~RecordingGLViewImpl() override { _dispatcher->release(); }

    std::vector<std::string> heard;

protected:
    engine::EventDispatcher* getEventDispatcher() const override { return _dispatcher; }

    void dispatchTouchEvent(engine::EventTouch* event) override
    {
        static const char* const kPhases[] = {"began", "moved", "ended", "cancelled"};
        for (engine::Touch* touch : event->getTouches()) {
            const engine::Vec2 p = touch->getLocationInView();
            char text[96];
            std::snprintf(text, sizeof(text), "%s %d (%g,%g)", kPhases[static_cast<int>(event->getEventCode())],
                          touch->getId(), p.x, p.y);
            heard.emplace_back(text);
        }
    }

private:
    RecordingGLViewImpl() : _dispatcher(new engine::EventDispatcher())
    {
        _dispatcher->setEnabled(true);
        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyPressed = recordKey("pressed");
        keys->onKeyReleased = recordKey("released");
        _dispatcher->addEventListenerWithFixedPriority(keys, 1);
    }

    std::function<void(engine::EventKeyboard::KeyCode, engine::Event*)> recordKey(const std::string& phase)
    {
        return [this, phase](engine::EventKeyboard::KeyCode code, engine::Event*) {
            heard.push_back("key " + std::to_string(static_cast<int>(code)) + " " + phase);
        };
    }

    engine::EventDispatcher* _dispatcher;
};

} // namespace bqtest
