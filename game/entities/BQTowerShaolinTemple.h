// BQTowerShaolinTemple: a barracks-like tower whose picture carries two small figures; each leaping attack of
// its soldiers sends one free figure out and back in.
#pragma once

#include "game/entities/BQTower.h"

class BQTowerShaolinTemple : public BQTower {
public:
    // The base init, then the two figures of "shaolin_animation" at their positions (the second mirrored),
    // hidden while a "build" skill waits to make the content.
    bool init(engine::ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
              engine::Vec2 rallyPoint) override;
    // The base content, then both figures show.
    void createContent() override;
    // The base hand-over, then the monks bought here: the next temple's "shaolin_monks" takes as many level-ups,
    // each adding its monk, so the player keeps what was paid for.
    void setupSoldiers(BQTower* newTower) override;
    // The first free figure plays "out", hides for 0.3 s, shows and plays "in", then stands idle and free
    // again; nothing when both are busy.
    void playShaolinAnimation();

    virtual bool isShaolin1Busy() const { return _shaolin1Busy; }
    virtual void setShaolin1Busy(bool busy) { _shaolin1Busy = busy; }
    virtual bool isShaolin2Busy() const { return _shaolin2Busy; }
    virtual void setShaolin2Busy(bool busy) { _shaolin2Busy = busy; }

    BQGameObject* getShaolin1() const { return _shaolin1; }
    BQGameObject* getShaolin2() const { return _shaolin2; }

private:
    // An idle figure of the animation set at the settings' position, a child of the tower; null when the
    // object cannot be made.
    BQGameObject* createFigure(const char* positionKey);
    // The figure's round trip; the call frees it through the given setter.
    void sendOut(BQGameObject* figure, void (BQTowerShaolinTemple::*setBusy)(bool));

    // Children of the tower: the node tree owns them.
    BQGameObject* _shaolin1 = nullptr;
    BQGameObject* _shaolin2 = nullptr;
    bool _shaolin1Busy = false;
    bool _shaolin2Busy = false;
};
