/*
 * Detaches the target from its parent when executed, with the cleanup choice stored at init;
 * without a target nothing happens.
 */
#include "engine/actions/RemoveSelf.h"

#include "engine/scene/Node.h"

namespace engine {

RemoveSelf* RemoveSelf::create(bool cleanup) { return createAction<RemoveSelf>(cleanup); }

bool RemoveSelf::init(bool cleanup) {
    cleanup_ = cleanup;
    return true;
}

void RemoveSelf::execute() {
    if (Node* node = getTarget()) node->removeFromParent(cleanup_);
}

}  // namespace engine
