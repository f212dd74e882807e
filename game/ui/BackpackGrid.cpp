/*
 * Builds a scrolling grid of spinner cells once and later updates it in place. add creates two
 * sprites per cell and stores them in the caller's records; refresh changes only their opacity and
 * visibility, so it needs records that add has filled. The caller's `shown` function decides which
 * pictures are visible, while the silhouette's strength follows ownership.
 */
#include "ui/BackpackGrid.h"

#include "engine/base/Logger.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "ui/QuickC.h"

namespace {

constexpr int kColumns = 5;
constexpr float kCellScale = 0.25f;
constexpr std::int64_t kFirstSpinnerNumber = 10001;
constexpr float kViewHeight = 377;

std::uint8_t silhouetteOpacity(bool owned) { return owned ? 127 : 51; }

// The catalogue holds the models in number order from 10001 without gaps.
const SpinnerModel* findModel(const std::vector<SpinnerModel>& catalogue, const std::string& spinnerId) {
    // The number is turned into an index: 10001 gives 0 and 10003 gives 2. Signed arithmetic keeps
    // smaller numbers negative, so they fail the range check instead of wrapping. A gap in the
    // catalogue would return the wrong model.
    const std::int64_t position = QuickC::str2int(spinnerId) - kFirstSpinnerNumber;
    if (position < 0 || position >= static_cast<std::int64_t>(catalogue.size())) return nullptr;
    return &catalogue[static_cast<std::size_t>(position)];
}

}  // namespace

void BackpackGrid::add(engine::Node* parent, const std::vector<SpinnerModel>& catalogue, Shown shown,
                       std::vector<CardslotDataHandle>& cells, engine::ScrollView*& scrollView,
                       engine::Layer*& container) {
    container = engine::Layer::create();
    scrollView = engine::ScrollView::create();
    scrollView->setTouchEnabled(true);
    // Its top edge meets the separator's lower edge, so no row shows between the separator and
    // the card slots above it.
    scrollView->setViewSize(engine::Size(768, kViewHeight));
    // The height of 1400 holds ten rows: the tenth is centred at y 70, and a 51st cell would land
    // at -70, below the container.
    scrollView->setInnerContainerSize(engine::Size(768, 1400));
    scrollView->setPosition(0, -400);
    scrollView->setDirection(engine::ScrollView::Direction::Vertical);
    scrollView->setScrollBarEnabled(true);
    scrollView->setInertiaScrollEnabled(true);
    scrollView->addChild(container);
    scrollView->setEnabled(true);
    parent->addChild(scrollView, 3);
    QuickC::addSprite("res/mainInterFace/bbbg.png", 384, 700, 0, container);

    if (cells.size() > catalogue.size()) {
        // A cell takes its picture from the catalogue entry at its own position.
        engine::warn("BackpacksInit: %zu backpack cells but %zu spinners; the extra cells are not shown", cells.size(),
                     catalogue.size());
        cells.resize(catalogue.size());
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const SpinnerModel& model = catalogue[i];
        const float x = static_cast<float>(i % kColumns) * 152 + 76;
        // The integer division must come before the cast to give whole rows. Cell 7 is in column 2
        // of row 1, so it sits at (380, 1190).
        const float y = 1330 - static_cast<float>(i / kColumns) * 140;
        CardslotDataHandle& cell = cells[i];
        if (auto* silhouette = QuickC::addSprite(model.spinnerPrefer, x, y, 2, container)) {
            silhouette->setScale(kCellScale);
            silhouette->setColor(engine::Color3B::BLACK);
            silhouette->setOpacity(silhouetteOpacity(model.isUnLocked));
            cell.cellNode = silhouette;
        }
        // The picture is created even when hidden, so refresh only has to switch its visibility.
        if (auto* picture = QuickC::addSprite(model.spinnerPrefer, x, y, 2, container)) {
            picture->setScale(kCellScale);
            picture->setVisible(shown(model));
            cell.spinnerNode = picture;
        }
    }
}

void BackpackGrid::refresh(const std::vector<SpinnerModel>& catalogue, Shown shown, std::vector<CardslotDataHandle>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        CardslotDataHandle& cell = cells[i];
        if (cell.cellNode) cell.cellNode->setOpacity(silhouetteOpacity(i < catalogue.size() && catalogue[i].isUnLocked));
        if (cell.spinnerNode) {
            // The picture goes by the spinner id in the record, whereas the silhouette above goes
            // by the cell's position. An id outside the catalogue hides the picture.
            const SpinnerModel* model = findModel(catalogue, cell.currentSlotSpinnerId);
            cell.spinnerNode->setVisible(model && shown(*model));
        }
    }
}
