// BQCOSlenderMan: appears, stands a while and vanishes, again and again after random pauses; once tapped he
// turns and stays turned, turning back now and then, until a tap while he is turned sends him away for good.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOSlenderMan : public BQCOTouch {
public:
    ~BQCOSlenderMan() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;
    void appear() override;
    virtual void leave();

    void onAppeared();
    void onTurned();

    bool isShowing() const { return _showing; }
    bool isEnded() const { return _ended; }
    bool isTouched() const { return _touched; }

private:
    bool _showing = false;
    bool _ended = false;
    bool _touched = false;
    std::string _onEvent;
    std::string _onEventLoop;
    float _delayOnEvent = 0.0f;
    std::string _notTouch;
    std::string _end;
    std::string _endLoop;
    float _delayEnd = 0.0f;
    std::string _out;
    float _cooldownLow = 0.0f;
    float _cooldownHigh = 0.0f;
};
