// BQCOPaperSlenderMan: a sheet of paper lying on the map; one tap picks it up and tells its controller.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOSlenderManController;

class BQCOPaperSlenderMan : public BQCOTouch {
public:
    ~BQCOPaperSlenderMan() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // Not retained; the controller clears it when it goes first.
    void setController(BQCOSlenderManController* controller) { _controller = controller; }
    BQCOSlenderManController* getController() const { return _controller; }

private:
    std::string _endAnimation;
    BQCOSlenderManController* _controller = nullptr;
};
