/*
 * Checks named custom events: who hears them, in which order, and what happens when a listener
 * changes the set of listeners during a dispatch. A Board registers named listeners for "tick" and
 * records their calls; one of them, the actor, makes a change in the middle of its first call.
 * Each mutation case dispatches twice, so it shows the effect on the running event and on the next
 * one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventCustom.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerCustom.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::EventCustom;
using engine::EventDispatcher;
using engine::EventListenerCustom;

using Calls = std::vector<std::string>;

EventDispatcher& dispatcher() { return Director::getInstance()->getEventDispatcher(); }

// Named listeners of "tick"; the actor runs `act` during its first call, then records its name,
// so a listener freed under its own call shows up under the sanitizer.
struct Board {
    std::map<std::string, EventListenerCustom*> listeners;
    Calls calls;
    std::string actor;
    std::function<void(Board&, EventCustom*)> act;
    // Set before act runs, because act may dispatch "tick" again; without it the nested dispatch
    // would make the actor act again without end.
    bool acted = false;

    // The callback keeps a pointer to this Board, so the Board has to outlive any dispatch of
    // "tick". The name is copied into it.
    void add(const std::string& name) {
        listeners[name] = dispatcher().addCustomEventListener("tick", [this, name](EventCustom* event) {
            if (name == actor && !acted) {
                acted = true;
                act(*this, event);
            }
            calls.push_back(name);
        });
    }
    // The entry stays in the map after the removal, so its pointer must not be used again unless
    // something else holds the listener. A name that was never added makes at() throw.
    void remove(const std::string& name) { dispatcher().removeEventListener(listeners.at(name)); }
};

TEST(CustomEvents, ListenersHearInRegistrationOrderOnlyTheirOwnName) {
    testing_support::Stage stage;
    Board board;
    int payload = 7;
    std::vector<int> seen;
    dispatcher().addCustomEventListener("other", [&](EventCustom*) { board.calls.push_back("other"); });
    board.add("a");
    board.add("b");
    dispatcher().addCustomEventListener("tick", [&](EventCustom* e) {
        EXPECT_EQ(e->getEventName(), "tick");
        seen.push_back(*static_cast<int*>(e->getUserData()));
    });
    board.add("c");
    dispatcher().dispatchCustomEvent("tick", &payload);
    // An event without listeners is allowed and has no effect.
    dispatcher().dispatchCustomEvent("nobody-listens");
    EXPECT_EQ(board.calls, (Calls{"a", "b", "c"}));
    EXPECT_EQ(seen, std::vector<int>{7});
}

// first holds the calls expected while the actor makes its change, second those of the following
// dispatch.
struct MutationCase {
    const char* name;
    const char* actor;
    std::function<void(Board&, EventCustom*)> act;
    Calls first;
    Calls second;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const MutationCase& c, std::ostream* os) { *os << c.name; }

class CustomEventMutation : public ::testing::TestWithParam<MutationCase> {};

TEST_P(CustomEventMutation, IsSafeAndTakesEffectAsPlanned) {
    const MutationCase& c = GetParam();
    testing_support::Stage stage;
    Board board;
    board.actor = c.actor;
    board.act = c.act;
    board.add("a");
    board.add("b");
    board.add("c");
    stage.frames(1);  // the dispatcher alone holds the listeners now
    dispatcher().dispatchCustomEvent("tick");
    // Copied before the clear, since the second dispatch records into the same list.
    const Calls first = board.calls;
    board.calls.clear();
    dispatcher().dispatchCustomEvent("tick");
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(board.calls, c.second);
}

// A change that takes listeners away works at once on those not yet called, while an added one
// waits for the next event. In the nested case a is recorded, then b dispatches again and a, b and
// c are recorded in full; after that the outer b finishes and c follows, giving a, a, b, c, b, c.
const MutationCase kMutations[] = {
    {"RemovingALaterOneSkipsIt", "a", [](Board& b, EventCustom*) { b.remove("b"); }, {"a", "c"}, {"a", "c"}},
    {"RemovingItselfFinishesItsCall", "a", [](Board& b, EventCustom*) { b.remove("a"); }, {"a", "b", "c"},
     {"b", "c"}},
    {"RemovingAnEarlierOneWaitsForTheNextEvent", "c", [](Board& b, EventCustom*) { b.remove("a"); },
     {"a", "b", "c"}, {"b", "c"}},
    {"AnAddedOneWaitsForTheNextEvent", "a", [](Board& b, EventCustom*) { b.add("d"); }, {"a", "b", "c"},
     {"a", "b", "c", "d"}},
    {"RemovingTheWholeNameStopsTheRest", "b",
     [](Board&, EventCustom*) { dispatcher().removeCustomEventListeners("tick"); }, {"a", "b"}, {}},
    {"DisablingALaterOneSkipsIt", "a", [](Board& b, EventCustom*) { b.listeners.at("b")->setEnabled(false); },
     {"a", "c"}, {"a", "c"}},
    {"StoppingTheEventSkipsTheRest", "a", [](Board&, EventCustom* e) { e->stopPropagation(); }, {"a"},
     {"a", "b", "c"}},
    {"ANestedDispatchRunsInFull", "b", [](Board&, EventCustom*) { dispatcher().dispatchCustomEvent("tick"); },
     {"a", "a", "b", "c", "b", "c"}, {"a", "b", "c"}},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Callbacks, CustomEventMutation, ::testing::ValuesIn(kMutations),
                         [](const ::testing::TestParamInfo<MutationCase>& info) { return info.param.name; });

TEST(CustomEvents, ARemovedListenerIsNotCalledAndWorksWithoutAScene) {
    testing_support::Stage stage;
    int heard = 0;
    EventListenerCustom* listener = dispatcher().addCustomEventListener("ping", [&](EventCustom*) { ++heard; });
    dispatcher().dispatchCustomEvent("ping");
    dispatcher().removeEventListener(listener);
    dispatcher().dispatchCustomEvent("ping");
    // A frame passes between the two silent dispatches, so the removal is checked both right after
    // the call and once the frame has ended.
    stage.frames(1);
    dispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

}  // namespace
