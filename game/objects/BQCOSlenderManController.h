// BQCOSlenderManController: lays the papers out at their places and, once every paper it made has been picked
// up, brings the slender man in.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/objects/BQCOPaperSlenderMan.h"
#include "game/objects/BQCommonObject.h"


class BQCOSlenderManController : public BQCommonObject {
public:
    ~BQCOSlenderManController() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // A paper has played its pick-up.
    void onPaperTaken();

    int getPapersTaken() const { return _papersTaken; }
    const engine::Vector<BQCOPaperSlenderMan*>& getPapers() const { return _papers; }

private:
    int _papersTaken = 0;
    // Only the papers made count: one that could not be made would keep him away for ever.
    engine::Vector<BQCOPaperSlenderMan*> _papers;
};
