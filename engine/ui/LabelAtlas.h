// engine::LabelAtlas: a text node that draws each byte of its text as one cell of a character-map texture.
#pragma once

#include "engine/scene/AtlasNode.h"
#include "engine/ui/LabelProtocol.h"

#include <string>

namespace engine {

class Texture2D;

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // Autoreleased empty label; null when allocation fails.
    static LabelAtlas* create();

    // Cells of itemWidth x itemHeight from firstChar on; false for a cell size that is not positive or when
    // the atlas cannot be set up.
    [[nodiscard]] bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                      int firstChar);

    // Grows the atlas when needed; content size (length x item width, item height). A text longer than an
    // atlas can hold is refused with a log line.
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    // One quad per byte; a byte whose cell lies outside the texture's grid gets an empty quad.
    void updateAtlasValues() override;
    // "<LabelAtlas | Tag = %d, Label = '%s'>".
    std::string getDescription() const override;

protected:
    LabelAtlas() = default;

    void updateColor() override;

private:
    // The texture rectangle of the cell, or false when the cell lies outside the grid.
    bool cellTexCoords(unsigned char letter, float* left, float* top, float* right, float* bottom) const;

    std::string _string;
    int _mapStartChar = 0;
};

} // namespace engine
