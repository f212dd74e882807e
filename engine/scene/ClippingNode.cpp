/*
 * Draws a node's subtree under a mask by wrapping the base visit in pushStencil and popStencil.
 * The stencil is outside the child list, so the stage callbacks pass enter, exit and clean-up on
 * to it by hand, and only while it has no parent. The isRunning() tests keep its enters and exits
 * paired when it is swapped on a running node.
 */
#include "engine/scene/ClippingNode.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Logger.h"
#include "engine/render/Renderer.h"

namespace engine {

ClippingNode* ClippingNode::create() { return createNode<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil) { return createNode<ClippingNode>(stencil); }

ClippingNode::~ClippingNode() {
    // The stencil may outlive this node in other hands; it must not stay marked as running.
    if (ownsStencilStage() && stencil_->isRunning()) stencil_->onExit();
}

bool ClippingNode::init() { return Node::init(); }

bool ClippingNode::init(Node* stencil) {
    if (!init()) return false;
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_.get()) return;
    // Must run before the assignment: ownsStencilStage() looks at stencil_, and replacing it may
    // drop the last reference to the old node.
    if (ownsStencilStage() && stencil_->isRunning()) {
        stencil_->onExitTransitionDidStart();
        stencil_->onExit();
    }
    stencil_ = stencil;
    // A stencil set on a running node has missed both enter callbacks, so it gets them here in
    // their usual order.
    if (ownsStencilStage() && isRunning() && !stencil_->isRunning()) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::setAlphaThreshold(float threshold) {
    // NaN compares false with both limits, so it would pass the range test and std::clamp
    // unchanged.
    if (std::isnan(threshold)) {
        warn("ClippingNode: alpha threshold NaN ignored");
        return;
    }
    if (threshold < 0 || threshold > 1) {
        warn("ClippingNode: alpha threshold %g clamped to 0..1", static_cast<double>(threshold));
    }
    alphaThreshold_ = std::clamp(threshold, 0.0f, 1.0f);
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (ownsStencilStage() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (ownsStencilStage() && stencil_->isRunning()) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (ownsStencilStage() && stencil_->isRunning()) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (ownsStencilStage() && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    // No isRunning() test: a stencil already off the stage is cleaned up too.
    if (ownsStencilStage()) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    // A hidden stencil counts as none.
    if (!stencil_ || !stencil_->isVisible()) {
        if (inverted_) Node::visit(renderer, parentTransform);
        return;
    }
    const AffineTransform own = parentTransform.after(getNodeToParentTransform());
    // A parented stencil is drawn in its parent's space, which is only known by walking up.
    const AffineTransform stencilParent =
        ownsStencilStage() ? own : stencil_->getParent()->getNodeToWorldTransform();
    // Must be matched by the pop below, or the mask would stay on for nodes drawn later.
    renderer.pushStencil(*stencil_, stencilParent, alphaThreshold_, inverted_);
    Node::visit(renderer, parentTransform);
    renderer.popStencil();
}

}  // namespace engine
