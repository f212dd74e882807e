#include "engine/actions/CallFunc.h"

#include "engine/base/RefPtr.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> function) { return createAction<CallFunc>(std::move(function)); }

bool CallFunc::init(std::function<void()> function) {
    function_ = std::move(function);
    return true;
}

void CallFunc::execute() {
    if (!function_) return;
    // The function may drop the last outside reference to this action (a sequence it stops,
    // a node it removes); the function object must outlive its own call.
    RefPtr<CallFunc> keep(this);
    function_();
}

}  // namespace engine
