#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/FiniteTimeAction.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs actions one after the other; it lasts as long as they do together. When one ends
/// within a frame the next starts in that frame with the time left over, and an action without
/// duration (a call-back) runs as soon as it is reached. The actions are retained.
class Sequence : public ActionInterval {
public:
    /// Null, with a log line, when the list is empty or holds a null.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    /// The same from an argument list: Sequence::create(a, b, c).
    template <typename... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    /// Second construction step, called by create.
    bool init(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    /// Done once its time is up and every action ran; a target taken off the stage midway holds the rest.
    [[nodiscard]] bool isDone() const override;
    [[nodiscard]] const char* getKind() const override { return "Sequence"; }
    /// The actions, in order.
    [[nodiscard]] const std::vector<RefPtr<FiniteTimeAction>>& getActions() const { return actions_; }

private:
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::size_t current_ = 0;
    bool currentStarted_ = false;
    // Start of the current action on the sequence's clock, and the time given to it so far.
    float currentStart_ = 0;
    float currentFed_ = 0;
};

}  // namespace engine
