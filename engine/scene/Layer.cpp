#include "engine/scene/Layer.h"

#include <algorithm>

#include "engine/base/Director.h"

namespace engine {

Layer* Layer::create() { return createNode<Layer>(); }

bool Layer::init() {
    // A tall frame shows more than the design area above it; a layer placed at a screen's
    // origin must cover that too, or a colour layer would leave a band at the top.
    const Director* director = Director::getInstance();
    const Size design = director->getWinSize();
    const Size visible = director->getVisibleSize();
    setContentSize(Size(std::max(design.width, visible.width), std::max(design.height, visible.height)));
    return true;
}

}  // namespace engine
