/*
 * Turns touches on the Home screen into drawer moves, slot purchases and spinner drags between the
 * backpack strip, the card slots and the main spinner. The touch-began methods find what was
 * grabbed and set touchMode to 3 for a backpack drag or 4 for a slot drag; gestureMoved and
 * gestureEnded branch on that mode, with 2 moving the drawer. A drag lives in draggedSprite, whose
 * tag and name carry the source index and the spinner id to the drop. A drop that changes
 * something writes through DataHandle inside a CommitScope. Whether the drawer is open is kept in
 * the handle's name, "down" for open and "up" for closed.
 */
#include <cstdint>
#include <optional>
#include <string>

#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Logger.h"
#include "engine/base/RefPtr.h"
#include "engine/event/Touch.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

// The Home layer rises this far to show the backpack strip below its origin.
constexpr float kDrawerLift = 400;
// Shared by the layer, the main spinner and the speed effects, so that they all arrive together.
constexpr float kDrawerSeconds = 0.1f;
// The main spinner moves down by this much on screen while the drawer is open.
constexpr float kSpinnerDrop = 170;
// A touch that travelled less than this is a tap.
constexpr float kTapTravel = 5;
constexpr float kDraggedScale = 0.25f;
constexpr int kDraggedZ = 15;
constexpr int kDialogZ = 30;
constexpr int kDrawerMoveTag = 400;
// Drops onto the main spinner must land above the slot row.
constexpr float kMainSpinnerMinY = 100;
// Half the side of the square around a backpack picture that takes a touch.
constexpr float kCellHalf = 62;
constexpr float kCellSide = 125;
constexpr std::int64_t kFirstSpinnerNumber = 10001;

struct UnlockOffer {
    std::int64_t price;
    int shown;       // the number written in the offer text
    bool thousands;  // the text says "k" after the number
};

// By slot index; slot 0 is bought through the guide, never through an offer.
constexpr UnlockOffer kUnlockOffers[] = {
    {0, 0, false}, {100, 100, false}, {1000, 1000, false}, {10000, 10000, false}, {9999999, 999, true},
};
// Five entries, so slots 5 and up have no offer and must be refused before the table is indexed.
constexpr int kOfferCount = static_cast<int>(sizeof(kUnlockOffers) / sizeof(kUnlockOffers[0]));

// A missing handle counts as closed. During moveDrawer's animation the answer is still the old
// state, because the name changes only when the move ends.
bool drawerOpen(const Home& home) { return home.drawerHandle && home.drawerHandle->getName() == "down"; }

std::string spinnerPicture(const std::string& spinnerId) {
    return DataHandle::getInstance()->getSpinnerInfoFromPlist(spinnerId, "SpinnerPrefer").asString();
}

void setSpinnerUsed(const std::string& spinnerId, bool used) {
    DataHandle::getInstance()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUsed", used);
}

// Without a value for empty the stored isSlotEmpty flag stays as it was, which suits swaps: an
// occupied slot stays occupied. Filling an empty slot passes false, clearing one passes true with
// an empty id.
void setSlot(int slot, const std::string& spinnerId, std::optional<bool> empty = std::nullopt) {
    auto* data = DataHandle::getInstance();
    data->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", spinnerId);
    if (empty) data->setCardslotInfoToPlist(slot, "isSlotEmpty", *empty);
}

// Backpack cell k stands for the spinner numbered 10001 + k; -1 for an id outside the strip.
int backpackIndexOf(const Home& home, const std::string& spinnerId) {
    // The subtraction is signed and 64 bits wide, so an id below 10001 goes negative and is
    // refused rather than wrapping. With 20 entries, "10003" gives cell 2, while "10021" gives 20
    // and so -1.
    const std::int64_t index = QuickC::str2int(spinnerId) - kFirstSpinnerNumber;
    if (spinnerId.empty() || index < 0 || index >= static_cast<std::int64_t>(home.backpackEntries.size())) return -1;
    return static_cast<int>(index);
}

// Undoes the hiding done by startDrag. An index out of range is ignored, so the -1 from
// backpackIndexOf can be passed straight in.
void showBackpackCell(Home& home, int cell) {
    if (cell < 0 || cell >= static_cast<int>(home.backpackEntries.size())) return;
    if (engine::Node* node = home.backpackEntries[static_cast<std::size_t>(cell)].spinnerNode) node->setVisible(true);
}

// The dragged picture, from wherever it lives, in the Home layer's coordinates.
engine::Vec2 draggedPoint(const Home& home) {
    const engine::Node* parent = home.draggedSprite->getParent();
    const engine::Vec2 at = home.draggedSprite->getPosition();
    return parent ? home.convertToNodeSpace(parent->convertToWorldSpace(at)) : at;
}

// Callers must read the tag, name and position first. Clearing the pointer makes gestureMoved and
// gestureEnded ignore the rest of a touch whose drag is over.
void removeDragged(Home& home) {
    if (home.draggedSprite) home.draggedSprite->removeFromParent();
    home.draggedSprite = nullptr;
}

bool droppedOnMainSpinner(const Home& home, engine::Vec2 p) {
    return home.mainSpinner && home.mainSpinner->getBoundingBox().containsPoint(p) && p.y > kMainSpinnerMinY;
}

// The picture that follows the finger; false when the spinner's picture cannot be loaded.
bool startDrag(Home& home, engine::Node* source, const std::string& spinnerId, engine::Vec2 at, int fromIndex) {
    engine::Sprite* sprite = QuickC::addSprite(spinnerPicture(spinnerId), at.x, at.y, kDraggedZ, &home);
    if (!sprite) {
        engine::warn("drag: spinner %s has no picture", spinnerId.c_str());
        return false;
    }
    // Hidden only once the picture exists; after a failed load the source must stay visible, since
    // no drop will follow to restore it.
    source->setVisible(false);
    // The tag is a backpack cell in mode 3 and a card slot in mode 4. The drop functions rely on
    // it, and on the name, to know where the spinner came from.
    sprite->setTag(fromIndex);
    sprite->setName(spinnerId);
    sprite->setScale(kDraggedScale);
    home.draggedSprite = sprite;
    return true;
}

void showGoldInadequate(Home& home) {
    engine::Label* label = QuickC::addLabelTTF(TextTable::getInstance()->text("slot.goldShort"), 384,
                                               home.visibleSize.height / 2, &home, 24, 10, "fonts/WRYH.ttf");
    if (!label) return;
    // Starts transparent so the fade-in has something to do; the label then removes itself after
    // 0.1 + 1.0 + 0.3 = 1.4 seconds.
    label->setOpacity(0);
    label->runAction(engine::Sequence::create(engine::FadeIn::create(0.1f), engine::DelayTime::create(1.0f),
                                              engine::FadeOut::create(0.3f), engine::RemoveSelf::create()));
}

void buySlot(Home& home, int slot, std::int64_t price) {
    auto* data = DataHandle::getInstance();
    // Read when the player confirms, not when the offer appears, so the current balance decides.
    // An exact amount is enough: 100 gold buys slot 1 and leaves 0.
    const std::int64_t gold = data->getAllSpinnerGold();
    if (gold < price) {
        showGoldInadequate(home);
        return;
    }
    // Opened after the balance check, so the payment and both slot flags belong to one commit and
    // a refused purchase opens none.
    CommitScope commit;
    home.setCurrentGoldNum(gold - price);
    data->setCardslotInfoToPlist(slot, "isCanUnLocked", false);
    data->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
    home.addOrRefreshSlots();
}

std::string offerText(const UnlockOffer& offer) {
    const std::string format =
        TextTable::getInstance()->text(offer.thousands ? "slot.unlockOfferThousands" : "slot.unlockOffer");
    return TextTable::fill(format, {std::to_string(offer.shown)});
}

void offerSlotUnlock(Home& home, int slot) {
    if (slot == 0) {
        home.openGuide(10);
        return;
    }
    if (slot >= kOfferCount) {
        engine::warn("unlock offer: card slot %d has no price", slot);
        return;
    }
    const UnlockOffer& offer = kUnlockOffers[slot];
    Home* screen = &home;
    const std::int64_t price = offer.price;
    // The callback keeps a plain pointer to the Home screen, so it must not run once that screen
    // is gone.
    PopupLayer* dialog = PopupLayer::create(
        offerText(offer), [screen, slot, price] { buySlot(*screen, slot, price); }, &home, false, 40, kDialogZ);
    home.keepOnScreen(dialog);
}

void moveDrawer(Home& home, bool open) {
    const float y0 = home.visibleOrigin.y;
    const float h = home.visibleSize.height;
    // The counted reference keeps the handle alive until the callback at the end of the move has
    // used it.
    engine::RefPtr<engine::Sprite> handle = home.drawerHandle;
    const char* name = open ? "down" : "up";
    const char* picture = open ? "res/mainInterFace/xiahua_02.png" : "res/mainInterFace/shanghua_02.png";
    engine::Action* move =
        engine::Sequence::create(engine::MoveTo::create(kDrawerSeconds, engine::Vec2(0, open ? y0 + kDrawerLift : y0)),
                                 engine::CallFunc::create([handle, name, picture] {
                                     handle->setName(name);
                                     handle->setTexture(picture);
                                 }));
    // drawerMoving finds the running move by this tag.
    move->setTag(kDrawerMoveTag);
    home.runAction(move);
    if (home.mainSpinner) {
        // An absolute target, so repeating it does no harm: with a height of 1366 the spinner goes
        // to 513 for open and 683 for closed.
        home.mainSpinner->runAction(
            engine::MoveTo::create(kDrawerSeconds, engine::Vec2(384, open ? h / 2 - kSpinnerDrop : h / 2)));
    }
    // The effects move by a relative amount, so each opening must be matched by one closing. Two
    // openings in a row would leave them 340 lower while the spinner sits only 170 lower.
    const engine::Vec2 shift(0, open ? -kSpinnerDrop : kSpinnerDrop);
    for (engine::Armature* armature : home.speedEffectArmatures) armature->runAction(engine::MoveBy::create(kDrawerSeconds, shift));
    for (engine::ParticleSystem* particles : home.speedEffectParticles) {
        particles->runAction(engine::MoveBy::create(kDrawerSeconds, shift));
    }
}

void drawerEnded(Home& home) {
    if (!home.drawerHandle) return;
    // A tap toggles the drawer wherever the layer stands. A drag has no halfway test: with y0 = 0,
    // a closed drawer released at 30 or at 390 opens, and an open one released at 390 closes.
    const bool tap = home.touchTravel < kTapTravel;
    const float y = home.getPositionY();
    const float y0 = home.visibleOrigin.y;
    const std::string& state = home.drawerHandle->getName();
    // A drag that stopped exactly at the far end leaves everything as it is.
    if (state == "up" && (tap || y < y0 + kDrawerLift)) {
        moveDrawer(home, true);
    } else if (state == "down" && (tap || y > y0)) {
        moveDrawer(home, false);
    }
}

void dropFromBackpack(Home& home) {
    const int cell = home.draggedSprite->getTag();
    const std::string spinnerId = home.draggedSprite->getName();
    // A tap is no drop: the cell gets its picture back and nothing is stored.
    if (home.touchTravel < kTapTravel) {
        showBackpackCell(home, cell);
        removeDragged(home);
        return;
    }
    const engine::Vec2 p = draggedPoint(home);
    // Every write of the drop, and the main spinner id the rebuild stores, in one commit.
    CommitScope commit;
    // During the guide a spinner from the strip goes only into a slot: swapped with the main
    // spinner, it would leave the cell the guide points at empty.
    if (home.guideStep < 0 && droppedOnMainSpinner(home, p)) {
        // The old main spinner's name and tag are needed here and for its cell below, so both
        // reads come before setNewMainSpinner replaces it.
        setSpinnerUsed(home.mainSpinner->getName(), false);
        setSpinnerUsed(spinnerId, true);
        showBackpackCell(home, home.mainSpinner->getTag());
        home.setNewMainSpinner(spinnerId);
        removeDragged(home);
        return;
    }
    for (std::size_t j = 0; j < home.cardSlots.size(); ++j) {
        // A copy, so currentSlotSpinnerId still names the former spinner after setSlot has stored
        // the new one.
        const CardslotDataHandle slot = home.cardSlots[j];
        // Locked slots are passed over, so a drop on one ends like a miss.
        if (!slot.cellNode || !slot.isSlotUnLocked || !slot.cellNode->getBoundingBox().containsPoint(p)) continue;
        engine::log("触发卡槽切换");
        const int index = static_cast<int>(j);
        if (slot.isSlotEmpty) {
            setSlot(index, spinnerId, false);
            setSpinnerUsed(spinnerId, true);
        } else {
            setSlot(index, spinnerId);
            // The former spinner is released and its cell shown again, while the dragged spinner's
            // own cell stays hidden because it is now in use.
            setSpinnerUsed(slot.currentSlotSpinnerId, false);
            setSpinnerUsed(spinnerId, true);
            showBackpackCell(home, backpackIndexOf(home, slot.currentSlotSpinnerId));
        }
        home.addOrRefreshSlots();
        removeDragged(home);
        return;
    }
    // No target took the drop, so the spinner goes back to its cell with nothing written.
    showBackpackCell(home, cell);
    removeDragged(home);
}

void dropFromSlot(Home& home) {
    const int from = home.draggedSprite->getTag();
    const std::string spinnerId = home.draggedSprite->getName();
    if (home.touchTravel < kTapTravel) {
        removeDragged(home);
        // startDrag hid the slot's picture and nothing here shows it again directly, so each way
        // out of this function ends with addOrRefreshSlots.
        home.addOrRefreshSlots();
        return;
    }
    CommitScope commit;
    // Below the layer's origin lies the backpack strip: a drop there empties the slot and returns
    // the spinner to its own cell, wherever in the strip it landed.
    if (home.draggedSprite->getPositionY() < 0) {
        setSlot(from, "", true);
        setSpinnerUsed(spinnerId, false);
        showBackpackCell(home, backpackIndexOf(home, spinnerId));
        removeDragged(home);
        home.addOrRefreshSlots();
        return;
    }
    const engine::Vec2 p = draggedPoint(home);
    bool taken = false;
    for (std::size_t j = 0; j < home.cardSlots.size() && !taken; ++j) {
        const CardslotDataHandle& slot = home.cardSlots[j];
        if (!slot.cellNode || !slot.isSlotUnLocked || !slot.cellNode->getBoundingBox().containsPoint(p)) continue;
        engine::log("触发卡槽切换");
        // Set even when the spinner lands on the slot it came from. Nothing is written then, but
        // the main spinner is not tried either.
        taken = true;
        const int to = static_cast<int>(j);
        if (slot.isSlotEmpty) {
            setSlot(to, spinnerId, false);
            setSlot(from, "", true);
        } else if (to != from) {
            // Copied before the target slot is overwritten. If slot 1 holds 10002 and slot 3 holds
            // 10005, dragging 1 onto 3 leaves 10002 in slot 3 and 10005 in slot 1; both stay in
            // use, so no used flag changes.
            const std::string former = slot.currentSlotSpinnerId;
            setSlot(to, spinnerId);
            setSlot(from, former);
        }
    }
    if (!taken && droppedOnMainSpinner(home, p)) {
        // Both spinners stay in use: the main one moves into the slot.
        setSlot(from, home.mainSpinner->getName());
        // Comes after the slot write, which still needs the old main spinner's name.
        home.setNewMainSpinner(spinnerId);
    }
    removeDragged(home);
    home.addOrRefreshSlots();
}

}  // namespace

// True only for moves started by moveDrawer; the guide's drawerMove sets no tag on its actions.
bool Home::drawerMoving() const { return getActionByTag(kDrawerMoveTag) != nullptr; }

// Returns nothing when no slot handled the touch, false when it led to an unlock offer, and true
// when it fell on a spinner in a slot with the drawer open.
std::optional<bool> Home::touchBeganOnSlots() {
    for (std::size_t i = 0; i < cardSlots.size(); ++i) {
        const CardslotDataHandle& slot = cardSlots[i];
        if (!slot.cellNode || !slot.cellNode->getBoundingBox().containsPoint(touchBeginPoint)) continue;
        const int index = static_cast<int>(i);
        if (slot.isCanUnLocked && !slot.isSlotUnLocked) {
            offerSlotUnlock(*this, index);
            return false;
        }
        if (slot.spinnerNode && drawerOpen(*this)) {
            // If the picture fails to load, touchMode is left alone, yet the touch still counts as
            // handled.
            if (startDrag(*this, slot.spinnerNode, slot.currentSlotSpinnerId, touchBeginPoint, index)) touchMode = 4;
            return true;
        }
    }
    return std::nullopt;
}

void Home::touchBeganOnBackpack(engine::Touch* touch) {
    // During the guide the strip stays where its demonstration points.
    if (backpackScrollView) backpackScrollView->setEnabled(guideStep < 0);
    // The strip lies below the layer's origin and only shows while the layer is raised.
    if (touchBeginPoint.y >= 0) return;
    for (std::size_t k = 0; k < backpackEntries.size(); ++k) {
        const CardslotDataHandle& cell = backpackEntries[k];
        engine::Node* node = cell.spinnerNode;
        // Hidden cells are skipped: startDrag hides a cell's picture, and it stays hidden while
        // its spinner is in use.
        if (!node || !node->getParent() || !node->isVisible()) continue;
        // Goes through world space because the strip can scroll, so a cell's own position does not
        // tell where it lies in the Home layer.
        const engine::Vec2 c = convertToNodeSpace(node->getParent()->convertToWorldSpace(node->getPosition()));
        // A coarse test before the finer one on the picture: a centre at x = 300 accepts touches
        // from 238 to 363.
        if (!engine::Rect(c.x - kCellHalf, c.y - kCellHalf, kCellSide, kCellSide).containsPoint(touchBeginPoint)) continue;
        auto* picture = dynamic_cast<engine::Sprite*>(node);
        if (getSpriteOpAtPoint(picture, node->convertToNodeSpace(touch->getLocation())) < 1) continue;
        // The picture starts at the cell's centre, not under the finger; gestureMoved adds only
        // finger movement, so that offset lasts through the drag.
        if (!startDrag(*this, node, cell.currentSlotSpinnerId, c, static_cast<int>(k))) return;
        touchMode = 3;
        // The strip must not scroll under the dragged picture.
        if (backpackScrollView) backpackScrollView->setEnabled(false);
        return;
    }
}

void Home::gestureMoved(engine::Touch* touch) {
    if (touchMode == 2) {
        const float next = getPositionY() + touch->getLocation().y - touch->getPreviousLocation().y;
        // A step that would leave the range is dropped whole, not clamped. With visibleOrigin.y =
        // 0 and the layer at 395, a move of +10 is ignored and the layer stays at 395; drawerEnded
        // covers the rest on release.
        if (next >= visibleOrigin.y && next <= visibleOrigin.y + kDrawerLift) setPositionY(next);
    } else if ((touchMode == 3 || touchMode == 4) && draggedSprite) {
        draggedSprite->setPosition(draggedSprite->getPosition() + touch->getLocation() - touch->getPreviousLocation());
    }
}

// The drop functions use draggedSprite without testing it, so the checks here are their
// precondition.
void Home::gestureEnded() {
    if (touchMode == 2) {
        drawerEnded(*this);
    } else if (touchMode == 3 && draggedSprite) {
        dropFromBackpack(*this);
    } else if (touchMode == 4 && draggedSprite) {
        dropFromSlot(*this);
    }
}
