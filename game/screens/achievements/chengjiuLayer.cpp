/*
 * Lists the achievements that are still open and pays their rewards. The store holds one current
 * achievement number per kind; frame, text, progress and reward of a row are derived from it, and
 * a claim raises it by one. addOrRefreshAch discards the whole list and builds it anew, on
 * entering and after each paid claim. A row's button carries the numbers as they stood when it was
 * built, and claim compares them with the store before writing. The free helpers only read the
 * store.
 */
#include "screens/achievements/chengjiuLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/Public_universal.h"
#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/base/Logger.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "ui/Caption.h"
#include "ui/DigitRow.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

// The menu row of the Home screen stays uncovered above the list.
constexpr float kMenuHeight = 92;
constexpr int kSeriesLength = 5;
constexpr const char* kDiamondPicture = "res/achievement/zuanshi_03.png";
constexpr const char* kBoxPicture = "res/openBox/liwu_03.png";

// A half-open range of achievement numbers. One kind's end is the next kind's first, so a number
// has a meaning only together with its kind: 3 is finished for kind 0 but the opening number of
// kind 1.
struct Kind {
    int first;  // the kind's first achievement number
    int end;    // one past its last
    const char* text;  // key of the row's text: the progress and then the target go into it
};

// The position here is the kind number used by KindNumber and by the stored vector, so the entries
// must keep the order of the enumerators.
constexpr Kind kKinds[chengjiuLayer::kKindCount] = {
    {0, 3, "achievement.slots"},     {3, 6, "achievement.spinners"},       {6, 7, "achievement.series"},
    {7, 10, "achievement.gold"},     {10, 13, "achievement.diamonds"},     {13, 14, "achievement.firstPurchase"},
    {14, 17, "achievement.turns"},   {17, 20, "achievement.boxes"},        {20, 21, "achievement.buy500"},
};

// Room for a row's text: from the frame's left edge to the rewards, as high as the text line.
constexpr float kTextWidth = 530;
constexpr float kTextHeight = 70;

struct Tier {
    const char* frame;
    engine::Color4B colour;
};

constexpr Tier kTiers[3] = {
    {"res/achievement/tongkuang_03.png", {246, 179, 127, 255}},
    {"res/achievement/yinkuang_03.png", {220, 220, 220, 255}},
    {"res/achievement/jinkuang_03.png", {241, 209, 58, 255}},
};

enum KindNumber { CardSlots, Spinners, Series, Gold, Diamonds, FirstPurchase, Turns, Boxes, FiveHundredDiamonds };

// Numbers outside their kind's range (a damaged table) count as finished: no row.
bool isOpen(int kind, int achievement) {
    return achievement >= kKinds[kind].first && achievement < kKinds[kind].end;
}

bool isOneShot(int kind) { return kind == Series || kind == FirstPurchase || kind == FiveHundredDiamonds; }

// Kinds with three steps climb through the tiers, one-shot kinds take the last. Gold runs from 7
// to 9, so achievement 8 gives (8 - 7) % 3 = 1. The number must be open for its kind: one below
// first would make the index negative.
const Tier& tierOf(int kind, int achievement) {
    return kTiers[isOneShot(kind) ? 2 : (achievement - kKinds[kind].first) % 3];
}

// Whole part of a stored amount; out-of-range values (a damaged table) saturate instead of
// overflowing, and a NaN target can never be reached.
std::int64_t wholeOf(double amount) {
    // The largest 64-bit integer has no exact double and rounds up to 2^63. The test below
    // therefore uses >=, as an amount equal to kMax would already overflow the cast.
    constexpr auto kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (std::isnan(amount) || amount >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (amount <= 0) return 0;
    return static_cast<std::int64_t>(amount);
}

// A series is a block of five in table order: positions 0 to 4, 5 to 9 and so on. A shorter block
// at the end never counts; with 12 spinners the last two are not looked at.
bool hasFullSeries() {
    const std::vector<SpinnerModel> spinners = DataHandle::getInstance()->getSpinnerAllInfoFromPlist();
    for (std::size_t start = 0; start + kSeriesLength <= spinners.size(); start += kSeriesLength) {
        const auto from = spinners.begin() + static_cast<std::ptrdiff_t>(start);
        if (std::all_of(from, from + kSeriesLength, [](const SpinnerModel& s) { return s.isUnLocked; })) return true;
    }
    return false;
}

int unlockedSlots() {
    const std::vector<CardslotDataHandle> slots = DataHandle::getInstance()->getCardslotInfoFromPlist();
    return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.isSlotUnLocked; }));
}

struct Progress {
    std::int64_t have = 0;
    std::int64_t need = 0;
    bool complete = false;
};

// Counted kinds set have and need and reach the comparison at the end. One-shot kinds return early
// with both at 0, because 0 >= 0 would make them complete at once.
Progress progressOf(int kind, int achievement) {
    DataHandle& data = *DataHandle::getInstance();
    const engine::Value target = data.getAchInfoFromPlist(achievement, "needCollectNum");
    Progress p;
    switch (kind) {
        case CardSlots: p = {unlockedSlots(), target.asInt()}; break;
        case Spinners: p = {data.getCurrentUnLockSpinnerNum(), target.asInt()}; break;
        case Gold: p = {data.getHistoryAllGoldNum(), wholeOf(target.asDouble())}; break;
        case Diamonds: p = {data.getHistoryAllDiamondNum(), wholeOf(target.asDouble())}; break;
        // Both sides lose their fraction, so 99.9 turns count as 99 and do not reach a target of
        // 100.
        case Turns: p = {wholeOf(data.getAllCircleNum()), wholeOf(target.asDouble())}; break;
        case Boxes: p = {data.getHistoryAllBoxNum(), wholeOf(target.asDouble())}; break;
        case Series: p.complete = hasFullSeries(); return p;
        case FirstPurchase: p.complete = data.getIsFirstBuy(); return p;
        default: p.complete = data.getIsOnceBuyFiveHDiamond(); return p;
    }
    p.complete = p.have >= p.need;
    return p;
}

// A damaged table must not take diamonds away.
int rewardOf(int achievement) {
    const int reward = DataHandle::getInstance()->getAchInfoFromPlist(achievement, "receiveDiamondNum").asInt();
    if (reward >= 0) return reward;
    engine::warn("chengjiuLayer: reward %d of achievement %d below 0, paid as 0", reward, achievement);
    return 0;
}

std::string amountText(int kind, std::int64_t amount) {
    if (kind != Gold && kind != Turns) return QuickC::int2str(amount);
    std::string text;
    for (const std::string& token : DataHandle::getInstance()->getConvertByNum(amount)) text += token;
    return text;
}

std::string rowText(int kind, int achievement, int language) {
    const std::string format = TextTable::getInstance()->text(kKinds[kind].text, language);
    if (isOneShot(kind)) return format;
    const Progress p = progressOf(kind, achievement);
    return TextTable::fill(format, {amountText(kind, p.have), amountText(kind, p.need)});
}

// Table position of a model not yet owned, drawn at random; -1 when every model is owned.
int randomLockedSpinner(const std::vector<SpinnerModel>& spinners) {
    // The draw is over this list and not over the table: with positions 1 and 3 locked, drawing 1
    // yields table position 3.
    std::vector<int> locked;
    for (std::size_t i = 0; i < spinners.size(); ++i)
        if (!spinners[i].isUnLocked) locked.push_back(static_cast<int>(i));
    const std::vector<int> drawn = QuickC::getrandom(0, static_cast<int>(locked.size()) - 1, 1);
    return drawn.empty() ? -1 : locked[static_cast<std::size_t>(drawn.front())];
}

// A count of boxes or diamonds the store takes (not below 0) within 32 bits.
bool holdable(std::int64_t count) { return count >= 0 && count <= std::numeric_limits<int>::max(); }

// What a claim pays. A spinner is drawn (and the boxes doubled without one) before anything is
// stored, so that the whole claim can be checked first.
struct Reward {
    std::int64_t boxes = 0;
    std::int64_t diamonds = 0;
    std::string spinnerId;
};

// A series pays one box. The first purchase pays ten boxes and a random spinner not yet owned, or
// twenty boxes when none is left. Other kinds pay the diamonds in the table. Nothing is written
// here; claim stores the result.
Reward rewardFor(int kind, int achievement) {
    Reward reward;
    switch (kind) {
        case Series: reward.boxes = 1; break;
        case FirstPurchase: {
            reward.boxes = 10;
            const std::vector<SpinnerModel> spinners = DataHandle::getInstance()->getSpinnerAllInfoFromPlist();
            const int position = randomLockedSpinner(spinners);
            if (position < 0) {
                reward.boxes = 20;
            } else {
                reward.spinnerId = QuickC::int2str(spinners[static_cast<std::size_t>(position)].spinnerIndex);
            }
            break;
        }
        default: reward.diamonds = rewardOf(achievement); break;
    }
    return reward;
}

}  // namespace

chengjiuLayer* chengjiuLayer::create() { return engine::createNode<chengjiuLayer>(); }

bool chengjiuLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void chengjiuLayer::onEnter() {
    SceneLayer::onEnter();
    achContainer = engine::Layer::create();
    achScrollView = engine::ScrollView::create(engine::Size(768, visibleSize.height - kMenuHeight), achContainer);
    achScrollView->setTouchEnabled(true);
    achScrollView->setPosition(0, 0);
    achScrollView->setDirection(engine::ScrollView::Direction::Vertical);
    achScrollView->setScrollBarEnabled(true);
    achScrollView->setInertiaScrollEnabled(true);
    achScrollView->setEnabled(true);
    addChild(achScrollView, 3);
    addOrRefreshAch();
}

void chengjiuLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}

void chengjiuLayer::onExitTransitionDidStart() {
    SceneLayer::onExitTransitionDidStart();
    unscheduleAllCallbacks();
}

// Open kinds are counted before any row is made, because row positions are measured from the top
// of the inner container and its height depends on that count.
void chengjiuLayer::addOrRefreshAch() {
    for (engine::Node* row : achRows) row->removeFromParent();
    achRows.clear();

    DataHandle& data = *DataHandle::getInstance();
    const std::vector<int> current = data.getAchIndexNumVecFromPlist();
    // The stored vector may be shorter or longer than the list of kinds; only indexes valid in
    // both are used.
    const std::size_t kinds = std::min<std::size_t>(current.size(), kKindCount);
    int open = 0;
    for (std::size_t k = 0; k < kinds; ++k) open += isOpen(static_cast<int>(k), current[k]) ? 1 : 0;

    const float viewHeight = visibleSize.height - kMenuHeight;
    // Never less than the view, so a short list still starts at the top edge.
    const float innerHeight = std::max(static_cast<float>(open) * kRowHeight, viewHeight);
    achScrollView->setInnerContainerSize(engine::Size(768, innerHeight));

    const int language = data.getLanguageIndex();
    const std::string folder = Public_universal::getInstance()->getRootPath();
    for (std::size_t k = 0; k < kinds; ++k) {
        if (!isOpen(static_cast<int>(k), current[k])) continue;
        if (engine::Node* row = addRow(static_cast<int>(k), current[k], current, language, folder))
            achRows.push_back(row);
    }
    // Rows are placed once all have been made, so one whose frame could not be created leaves no
    // gap. With an inner height of 1530 the centres lie at 1445, 1275, 1105 and so on downwards.
    for (std::size_t i = 0; i < achRows.size(); ++i)
        achRows[i]->setPosition(384, innerHeight - kRowHeight / 2 - kRowHeight * static_cast<float>(i));
    achScrollView->scrollToPercentVertical(static_cast<float>(currentScrollViewPercent), 0, false);
}

// The frame is the row: pictures, button and label are its children and go when it is removed. Its
// y of 0 is provisional until addOrRefreshAch places it.
engine::Node* chengjiuLayer::addRow(int kind, int achievement, const std::vector<int>& current, int language,
                                    const std::string& languageFolder) {
    const Tier& tier = tierOf(kind, achievement);
    engine::Sprite* frame = QuickC::addSprite(tier.frame, 384, 0, 1, achContainer);
    if (!frame) {
        engine::warn("chengjiuLayer: no frame picture %s", tier.frame);
        return nullptr;
    }
    addRewardPictures(kind, achievement, frame);

    // The numbers are captured by value, as the vector passed in is local to addOrRefreshAch and
    // is gone by the time the button is pressed.
    engine::Menu* claimMenu = QuickC::addMenuImage(
        "res/" + languageFolder + "lingqu01_03.png", "res/" + languageFolder + "lingqu02_03.png", 666, 55, 1, frame,
        [this, kind, achievement, current](engine::Ref*) { claim(kind, achievement, current); }, false);
    if (claimMenu) claimMenu->setVisible(progressOf(kind, achievement).complete);

    engine::Label* label = QuickC::addLabelTTF(rowText(kind, achievement, language), 287, 85, frame,
                                               language == 0 ? 40 : 35, 10, Caption::fontFor(language));
    if (label) {
        label->setTextColor(tier.colour);
        Caption::fit(label, engine::Size(kTextWidth, kTextHeight));
    }
    return frame;
}

// Amounts stand to the left of their pictures. The first purchase shows two such pairs and so
// starts further left than the others.
void chengjiuLayer::addRewardPictures(int kind, int achievement, engine::Node* frame) {
    const int reward = rewardOf(achievement);
    const auto picture = [frame](const char* file, float x, float y, float scale) {
        if (engine::Sprite* sprite = QuickC::addSprite(file, x, y, 1, frame)) sprite->setScale(scale);
    };
    switch (kind) {
        case Series:
            changeRewardNumUI(reward, frame, 641, 105);
            picture(kBoxPicture, 681, 105, 0.125f);
            break;
        case FirstPurchase:
            changeRewardNumUI(1, frame, 591, 105);
            changeRewardNumUI(reward, frame, 671, 105);
            picture("res/spinner/01.png", 611, 100, 0.1f);
            picture(kBoxPicture, 711, 105, 0.125f);
            break;
        case FiveHundredDiamonds:
            changeRewardNumUI(reward, frame, 646, 105);
            picture(kDiamondPicture, 696, 105, 0.3f);
            break;
        default:
            changeRewardNumUI(reward, frame, 641, 105);
            picture(kDiamondPicture, 681, 105, 0.3f);
            break;
    }
}

void chengjiuLayer::changeRewardNumUI(int amount, engine::Node* parent, float centreX, float y) {
    DigitRow::add(amount, "res/mall/zuanshishu.png", 22, 40, static_cast<int>(centreX), y, 10, parent);
}

// Checks the offer, works out the reward, checks that it fits and only then writes; each refusal
// returns before the first write.
void chengjiuLayer::claim(int kind, int achievement, const std::vector<int>& current) {
    if (kind < 0 || kind >= kKindCount || static_cast<std::size_t>(kind) >= current.size()) return;
    DataHandle& data = *DataHandle::getInstance();
    // Everything the claim will do is checked before it takes anything: it is paid whole, with
    // the kind moved on, or not at all.
    const int number = current[static_cast<std::size_t>(kind)];
    // A button can be older than the stored state. If its list says 7 and the store already says
    // 8, the kind has moved on and the mismatch refuses the payment.
    const std::vector<int> stored = data.getAchIndexNumVecFromPlist();
    if (static_cast<std::size_t>(kind) >= stored.size() || stored[static_cast<std::size_t>(kind)] != number ||
        !isOpen(kind, number)) {
        engine::warn("chengjiuLayer: kind %d does not offer achievement %d now; nothing paid", kind, number);
        return;
    }
    const Reward reward = rewardFor(kind, achievement);
    // Added in 64 bits so that the limit can be tested: 2147483640 boxes plus 10 make 2147483650,
    // which an int cannot hold, and the claim is refused.
    const std::int64_t boxes = std::int64_t{data.getCurrentBoxNum()} + reward.boxes;
    const std::int64_t diamonds = std::int64_t{data.getCurrentDiamondNum()} + reward.diamonds;
    // Only a count that would change is tested, so a full store of diamonds does not block a
    // reward of boxes.
    if ((reward.boxes > 0 && !holdable(boxes)) || (reward.diamonds > 0 && !holdable(diamonds))) {
        engine::warn("chengjiuLayer: the reward of achievement %d would make %lld boxes and %lld diamonds, which "
                     "cannot be held; nothing paid",
                     achievement, static_cast<long long>(boxes), static_cast<long long>(diamonds));
        return;
    }
    {
        CommitScope commit;
        if (reward.boxes > 0) data.setCurrentBoxNum(static_cast<int>(boxes));
        if (reward.diamonds > 0) data.setCurrentDiamondNum(static_cast<int>(diamonds));
        if (!reward.spinnerId.empty()) data.setSpinnerInfoToPlist(reward.spinnerId, "SpinnerIsUnLocked", true);
        // After the last achievement the number equals the kind's end: gold goes from 9 to 10,
        // isOpen turns false and the row disappears.
        data.setAchIndexNumToPlist(kind, number + 1);
    }
    // Measured before the rebuild, which can change the inner height.
    rememberScrollPosition();
    addOrRefreshAch();
}

// The container's y runs from minus range at the top of the list to 0 at the bottom. With a range
// of 600 and y at -450 the quotient gives 75, so the result is 25 percent. Without a range there
// is nothing to divide by.
void chengjiuLayer::rememberScrollPosition() {
    const float range = achScrollView->getInnerContainerSize().height - (visibleSize.height - kMenuHeight);
    if (range > 0) {
        const float y = achScrollView->getContainer()->getPositionY();
        currentScrollViewPercent = 100.0 - std::fabs(static_cast<double>(y / range) * -100.0);
    } else {
        currentScrollViewPercent = 100.0;
    }
    engine::log("currentScrollViewPercent:%f", currentScrollViewPercent);
}
