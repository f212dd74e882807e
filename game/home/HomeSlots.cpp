/*
 * Builds and refreshes the parts of the Home screen that show owned spinners: the large spinner in
 * play with its effect, the row of card slots and the backpack strip. Refreshes read the tables
 * through DataHandle and then rebuild or update nodes that Home keeps in its members, so a removed
 * node must leave those members too. An id without a catalogue picture counts as unknown, for the
 * main spinner as well as for a slot. Gold set here goes to the store first and to the display
 * afterwards.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/base/Logger.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "ui/BackpackGrid.h"
#include "ui/QuickC.h"

namespace {

// The number and the text below name the same spinner: tags count from the number and the fallback
// in setNewMainSpinner uses the text, so the two must change together.
constexpr int kFirstSpinnerNumber = 10001;
constexpr const char* kFirstSpinnerId = "10001";

struct SpinnerEffect {
    const char* spinnerId;
    const char* file;
    /// Empty for a particle system.
    const char* armatureName;
    // The main spinner stands at z 3, so an effect at 2 is drawn behind it and one at 4 in front.
    int z;
};

// Entries are matched by id, so their order does not matter; a spinner without an entry has no
// effect.
constexpr SpinnerEffect kSpinnerEffects[] = {
    {"10005", "res/ani/05/05.ExportJson", "05", 2}, {"10010", "res/ani/10/10.plist", "", 2},
    {"10015", "res/ani/15/15.plist", "", 2},        {"10020", "res/ani/20/20.plist", "", 2},
    {"10022", "res/ani/22/22.plist", "", 2},        {"10024", "res/ani/24/24.plist", "", 2},
    {"10025", "res/ani/25/25.plist", "", 2},        {"10030", "res/ani/30/30.plist", "", 2},
    {"10033", "res/ani/33/33.plist", "", 2},        {"10035", "res/ani/35/35.plist", "", 2},
    {"10040", "res/ani/40/40.plist", "", 2},        {"10041", "res/ani/41/41.ExportJson", "41", 2},
    {"10042", "res/ani/42/42.plist", "", 2},        {"10043", "res/ani/43/43.plist", "", 2},
    {"10044", "res/ani/44/44.ExportJson", "44", 2}, {"10045", "res/ani/45/45.ExportJson", "45", 2},
    {"10046", "res/ani/46/46.plist", "", 2},        {"10047", "res/ani/47/47.plist", "", 4},
    {"10048", "res/ani/48/48.plist", "", 2},        {"10049", "res/ani/49/49.plist", "", 2},
    {"10050", "res/ani/50/50.plist", "", 4},
};

constexpr float kSlotY = 50;

std::string spinnerPicture(const std::string& spinnerId) {
    return DataHandle::getInstance()->getSpinnerInfoFromPlist(spinnerId, "SpinnerPrefer").asString();
}

template <typename T>
void removeAll(std::vector<T*>& nodes) {
    for (T* node : nodes) {
        if (node) node->removeFromParent();
    }
    nodes.clear();
}

// Takes the pointer by reference so that the caller's own member ends up null and a second call
// does nothing.
void removeNode(engine::Node*& node) {
    if (node) node->removeFromParent();
    node = nullptr;
}

// An owned spinner shows in the strip while it is not in play.
bool inBackpack(const SpinnerModel& model) { return model.isUnLocked && !model.isUsed; }

}  // namespace

// Recorded swipes and spins belong to the spinner being replaced, so they are dropped before
// another takes over. Effect nodes go whether or not a main spinner exists.
void Home::resetSpinnerState() {
    if (mainSpinner) {
        mainSpinner->stopAllActions();
        swipeSpeeds.clear();
        spinActions.clear();
    }
    removeAll(speedEffectArmatures);
    removeAll(speedEffectParticles);
}

void Home::setNewMainSpinner(const std::string& spinnerId) {
    const std::string picture = spinnerPicture(spinnerId);
    if (picture.empty()) {
        // A stored id the catalogue does not know would leave a spinner that never pays.
        engine::warn("setNewMainSpinner: spinner %s is not in the catalogue", spinnerId.c_str());
        if (mainSpinner) return;
        // The first spinner's own id fails this test, so the fallback calls itself at most once,
        // even when that spinner has no picture either.
        if (spinnerId != kFirstSpinnerId) {
            setNewMainSpinner(kFirstSpinnerId);
            return;
        }
    }
    resetSpinnerState();
    const float centreY = visibleSize.height / 2;
    if (mainSpinner) {
        // An existing spinner only changes its picture; its node, place and z stay as they are.
        mainSpinner->setTexture(picture);
    } else {
        mainSpinner = QuickC::addSprite(picture, 384, centreY, 3, this);
        // Without a node the id is not stored and no effect is added, since the effect code reads
        // the spinner's position.
        if (!mainSpinner) return;
    }
    // The tag is the distance from the first number: "10005" gives 4.
    mainSpinner->setTag(static_cast<int>(QuickC::str2int(spinnerId) - kFirstSpinnerNumber));
    mainSpinner->setName(spinnerId);
    DataHandle::getInstance()->setCurrentSpinnerId(spinnerId);
    addMainSpinnerEffect(spinnerId);
}

void Home::addMainSpinnerEffect(const std::string& spinnerId) {
    const float centreY = visibleSize.height / 2;
    const auto effect = std::find_if(std::begin(kSpinnerEffects), std::end(kSpinnerEffects),
                                     [&](const SpinnerEffect& e) { return spinnerId == e.spinnerId; });
    if (effect != std::end(kSpinnerEffects)) {
        if (*effect->armatureName) {
            if (auto* armature = QuickC::addAnimature(effect->armatureName, effect->file, 0, this, 384, centreY,
                                                      effect->z, 0)) {
                speedEffectArmatures.push_back(armature);
            }
        } else if (auto* particles = engine::ParticleSystem::create(effect->file)) {
            particles->setPosition(384, centreY);
            addChild(particles, effect->z);
            speedEffectParticles.push_back(particles);
        }
    }
    // Shown by the income tick only while the spinner turns fast.
    for (engine::Node* node : speedEffectArmatures) {
        node->setVisible(false);
        node->setPosition(mainSpinner->getPosition());
    }
    for (engine::Node* node : speedEffectParticles) {
        node->setVisible(false);
        node->setPosition(mainSpinner->getPosition());
    }
}

void Home::addOrRefreshSlots() {
    for (CardslotDataHandle& slot : cardSlots) {
        // The old list holds the pointers to its nodes, so they are removed before the list is
        // overwritten below.
        removeNode(slot.cellNode);
        removeNode(slot.spinnerNode);
    }
    cardSlots = DataHandle::getInstance()->getCardslotInfoFromPlist();
    const std::size_t n = cardSlots.size();
    for (std::size_t j = 0; j < n; ++j) {
        CardslotDataHandle& slot = cardSlots[j];
        // Centres n equal columns across a width of 768: with 4 slots half a column is 96, which
        // gives 96, 288, 480 and 672. An empty list never reaches the division.
        const float x = 768.0f / static_cast<float>(n) / 2.0f * static_cast<float>(2 * j + 1);
        if (slot.isSlotUnLocked) {
            slot.cellNode = QuickC::addSprite("res/mainInterFace/aocao_03.png", x, kSlotY, 1, this);
            if (slot.cellNode) {
                const engine::Size size = slot.cellNode->getContentSize();
                // The highlight is a child of the cell, so it leaves the screen together with it.
                if (auto* highlight = QuickC::addSprite("res/mainInterFace/aocao02_03.png", size.width / 2,
                                                        size.height / 2, 1, slot.cellNode)) {
                    highlight->setVisible(false);
                }
            }
        } else if (slot.isCanUnLocked) {
            slot.cellNode = QuickC::addSprite("res/mainInterFace/jiesuo02_03.png", x, kSlotY, 1, this);
        } else {
            slot.cellNode = QuickC::addSprite("res/mainInterFace/jiesuo01_03.png", x, kSlotY, 1, this);
        }
        // Either sign of emptiness, no id or the flag, leaves the cell without a spinner.
        if (slot.currentSlotSpinnerId.empty() || slot.isSlotEmpty) continue;
        const std::string picture = spinnerPicture(slot.currentSlotSpinnerId);
        if (picture.empty()) {
            // The slot keeps its stored id; it just shows nothing and earns nothing.
            engine::warn("addOrRefreshSlots: card slot %zu holds spinner %s, which is not in the catalogue", j,
                         slot.currentSlotSpinnerId.c_str());
            continue;
        }
        if (auto* spinner = QuickC::addSprite(picture, x, kSlotY, 2, this)) {
            spinner->setScale(0.2f);
            slot.spinnerNode = spinner;
            autoSpinnerRun(spinner, static_cast<int>(j));
        }
    }
    resetSlotAngleVec();
}

// Leaves two values per slot: zeros in the first half, the former second half in the second. Going
// from 2 slots to 3, {a, b, c, d} becomes {0, 0, 0, c, d, 0}; a slot that did not exist before
// starts at 0.
void Home::resetSlotAngleVec() {
    const std::size_t n = cardSlots.size();
    std::vector<double> gathered(n, 0.0);
    if (slotRotationSamples.size() > n) {
        // The second half of the old vector, slot by slot: the old slot count may differ from n.
        const std::size_t oldCount = slotRotationSamples.size() / 2;
        for (std::size_t i = 0; i < n && i < oldCount; ++i) gathered[i] = slotRotationSamples[oldCount + i];
    }
    slotRotationSamples.assign(n, 0.0);
    slotRotationSamples.insert(slotRotationSamples.end(), gathered.begin(), gathered.end());
}

void Home::BackpacksInit() {
    if (auto* background = QuickC::addSprite("res/mainInterFace/beibaobg_02.png", 0, 100, 0, this)) {
        background->setAnchorPoint(engine::Vec2(0, 1));
    }
    QuickC::addSprite("res/mainInterFace/fengexian_02.png", 384, -17, 4, this);

    DataHandle* data = DataHandle::getInstance();
    // The stored backpack is brought up to date before it is read; addOrRefreshBackpacks later
    // works on the entries filled here.
    data->refreshBackpackInfoToPlist();
    backpackEntries = data->getBackpackInfoFromPlist();
    BackpackGrid::add(this, data->getSpinnerAllInfoFromPlist(), inBackpack, backpackEntries, backpackScrollView,
                      backpackContainer);
}

void Home::addOrRefreshBackpacks() {
    // One read of the catalogue answers every cell.
    BackpackGrid::refresh(DataHandle::getInstance()->getSpinnerAllInfoFromPlist(), inBackpack, backpackEntries);
}

void Home::setCurrentGoldNum(std::int64_t gold) {
    DataHandle* data = DataHandle::getInstance();
    data->setAllSpinnerGold(static_cast<double>(gold));
    // What was stored (or, inside an open commit, staged), not what was hoped for.
    changeGoldNumUI(data->getAllSpinnerGold());
}
