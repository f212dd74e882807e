#include <benchmark/benchmark.h>

#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A Home screen past the guide with spinners 10002 and 10003 in slots 0 and 1, spinner 10004
// owned, and the drawer open, so the backpack strip can be touched.
struct DrawerStage : bench_support::GameBench {
    DrawerStage() {
        auto* director = engine::Director::getInstance();
        auto* data = DataHandle::getInstance();
        data->setIsGuideFinish(true);
        for (int slot = 0; slot < 2; ++slot) {
            const std::string id = std::to_string(10002 + slot);
            data->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
            data->setCardslotInfoToPlist(slot, "isSlotEmpty", false);
            data->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", id);
            data->setSpinnerInfoToPlist(id, "SpinnerIsUnLocked", true);
            data->setSpinnerInfoToPlist(id, "SpinnerIsUsed", true);
        }
        data->setSpinnerInfoToPlist("10004", "SpinnerIsUnLocked", true);

        engine::Scene* scene = Home::createScene();
        director->runWithScene(scene);
        home = dynamic_cast<Home*>(scene->getChildren().front());
        events().touchBegan(0, engine::Vec2(384, 113));
        events().touchEnded(0, engine::Vec2(384, 113));
        for (int i = 0; i < 10; ++i) director->mainLoop(kFrame);
    }

    static engine::EventDispatcher& events() { return engine::Director::getInstance()->getEventDispatcher(); }
    // Where backpack cell `cell` shows on the screen.
    [[nodiscard]] engine::Vec2 cell(int index) const {
        const engine::Node* node = home->backpackEntries[static_cast<std::size_t>(index)].spinnerNode;
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    [[nodiscard]] engine::Vec2 slot(int index) const {
        return home->cardSlots[static_cast<std::size_t>(index)].cellNode->getPosition() + home->getPosition();
    }

    Home* home = nullptr;
};

// The touch began on a backpack spinner: the slot and drawer tests, the pixel hit test on the
// cell under the finger, the dragged picture.
void BM_BackpackDragBegan(benchmark::State& state) {
    DrawerStage stage;
    const engine::Vec2 at = stage.cell(3);
    for (auto _ : state) {
        DrawerStage::events().touchBegan(0, at);
        state.PauseTiming();
        if (stage.home->touchMode != 3) state.SkipWithError("no drag started");
        // A tap: the picture goes back, nothing is written.
        DrawerStage::events().touchEnded(0, at);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackpackDragBegan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A backpack spinner dropped on an occupied slot: the stored slot and both spinners' flags are
// written and the slot row is rebuilt. The two spinners take turns, so every drop does the same.
void BM_DropOntoOccupiedSlot(benchmark::State& state) {
    DrawerStage stage;
    const engine::Vec2 target = stage.slot(0);
    const engine::Vec2 cells[] = {stage.cell(3), stage.cell(1)};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const engine::Vec2 from = cells[turn];
        turn = 1 - turn;
        DrawerStage::events().touchBegan(0, from);
        DrawerStage::events().touchMoved(0, (from + target) * 0.5f);
        DrawerStage::events().touchMoved(0, target);
        if (stage.home->touchMode != 3) state.SkipWithError("no drag started");
        state.ResumeTiming();
        DrawerStage::events().touchEnded(0, target);
    }
}
BENCHMARK(BM_DropOntoOccupiedSlot)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// Yes on a slot's unlock offer: the gold, the lifetime total and both slot flags in one commit,
// then the slot row rebuilt. The slot is offered again before each purchase.
void BM_BuySlot(benchmark::State& state) {
    DrawerStage stage;
    auto* data = DataHandle::getInstance();
    data->setAllSpinnerGold(1e12);
    const float h = stage.home->visibleSize.height;
    DrawerStage::events().touchBegan(0, engine::Vec2(384, 113));
    DrawerStage::events().touchEnded(0, engine::Vec2(384, 113));
    for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(kFrame);
    // The offer is moved back onto the screen while the drawer is open.
    const engine::Vec2 yes(242, h / 2 - 100);
    for (auto _ : state) {
        state.PauseTiming();
        data->setCardslotInfoToPlist(3, "isSlotUnLocked", false);
        data->setCardslotInfoToPlist(3, "isCanUnLocked", true);
        stage.home->addOrRefreshSlots();
        const engine::Vec2 offer = stage.slot(3);
        DrawerStage::events().touchBegan(0, offer);
        DrawerStage::events().touchEnded(0, offer);
        state.ResumeTiming();
        DrawerStage::events().touchBegan(0, yes);
        DrawerStage::events().touchEnded(0, yes);
        state.PauseTiming();
        if (!data->getCardslotInfoFromPlist()[3].isSlotUnLocked) {
            state.SkipWithError("nothing bought");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuySlot)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
