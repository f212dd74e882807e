#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

/// Draws its children only where its stencil draws (or, inverted, only where it does not).
/// The stencil is a node of its own, placed in the clipping node's space as a child would be but
/// never drawn itself and not among the children; the clipping node retains it and makes it
/// run (enter, exit) with itself, so its actions and schedules tick. A stencil pixel counts when
/// its alpha is above the threshold. Without a stencil nothing is drawn, or, inverted, everything.
class ClippingNode : public Node {
public:
    /// No stencil yet.
    static ClippingNode* create();
    /// `stencil` may be null (set one later).
    static ClippingNode* create(Node* stencil);

    bool init() override;
    bool init(Node* stencil);

    /// Replaces the stencil; the old one leaves the stage if it was running through this node.
    /// A stencil that has a parent is drawn where that parent puts it and runs with it instead.
    void setStencil(Node* stencil);
    [[nodiscard]] Node* getStencil() const { return stencil_.get(); }
    /// 0–1: the stencil alpha a pixel must exceed. 1 (the default) counts any drawn pixel.
    /// Values outside are clamped, with a log line; a non-number is logged and ignored.
    void setAlphaThreshold(float threshold);
    [[nodiscard]] float getAlphaThreshold() const { return alphaThreshold_; }
    /// Inverted, children show only outside the stencil.
    void setInverted(bool inverted) { inverted_ = inverted; }
    [[nodiscard]] bool isInverted() const { return inverted_; }

    /// The stage callbacks and the clean-up reach the stencil too.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    /// Draws the children through the stencil.
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

    ClippingNode() = default;
    ~ClippingNode() override;

private:
    // The stencil runs through this node only when nothing else parents it.
    [[nodiscard]] bool ownsStencilStage() const { return stencil_ && !stencil_->getParent(); }

    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

}  // namespace engine
