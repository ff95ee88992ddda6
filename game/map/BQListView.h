// BQListView: a list view whose release inertia is damped (or turned off) by a factor of its own.
#pragma once

#include "engine/ui/ListView.h"

class BQListView : public engine::ui::ListView {
public:
    // Factor 1; null when the list view cannot be made.
    static BQListView* create();

    // Scales the velocity of the glide after a release; 0 turns the glide off.
    void setInertiaFactor(float factor) { _inertiaFactor = factor; }
    float getInertiaFactor() const { return _inertiaFactor; }

protected:
    BQListView() = default;
    void handleReleaseLogic(engine::Touch* touch) override;

private:
    float _inertiaFactor = 1.0f;
};
