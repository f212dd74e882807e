/*
 * Stateless helpers for screens: they convert numbers, build nodes, make lists of file names, draw
 * random integers and run a whitening effect. A node builder creates its node, adds it to the
 * parent if there is one and hands the pointer back, so callers must expect null when creation
 * fails. The menu builders all end in addInMenu, and the overloads without a disabled picture
 * forward to the fuller ones. The vector functions feed each other, and the path lists they yield
 * have the form createAnimate takes. Two helpers also touch engine-wide state: addMenuFont the
 * text-button font, addAnimature the shared armature data.
 */
#include "ui/QuickC.h"

#include <cctype>
#include <limits>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/actions/Animate.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Animation.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ArmatureDataManager.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemFont.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Sprite.h"

std::string QuickC::int2str(std::int64_t n) {
    return std::to_string(n);
}

std::int64_t QuickC::str2int(const std::string& text) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // The index only moves forward: white space, then one optional sign, then digits. The cast to
    // unsigned char is required because isspace is undefined for negative char values.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // Only one sign is consumed, so "-" alone or "--5" finds no digit next and yields 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Accumulated as a negative number so that the lowest value fits without overflow.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. Division truncates toward
        // zero, which makes the bound exact: at value -922337203685477580 a digit 8 gives that
        // same bound and passes, landing on the lowest value, while a digit 9 gives
        // -922337203685477579 and clamps.
        if (value < (lowest + digit) / 10) return negative ? lowest : highest;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The lowest value has no positive counterpart, so negating it would overflow;
    // "9223372036854775808" therefore returns the highest value.
    return value == lowest ? highest : -value;
}

engine::Sprite* QuickC::addSprite(const std::string& file, float x, float y, int z, engine::Node* parent) {
    engine::Sprite* sprite = file.empty() ? engine::Sprite::create() : engine::Sprite::create(file);
    // Position and z-order are applied only together with a parent; without one the sprite is
    // returned unplaced and the caller has to position it.
    if (sprite && parent) {
        sprite->setPosition(x, y);
        parent->addChild(sprite, z);
    }
    return sprite;
}

engine::Label* QuickC::addLabelTTF(const std::string& text, float x, float y, engine::Node* parent, int fontSize,
                                   int z, const std::string& fontFile) {
    auto* label = engine::Label::createWithTTF(text, fontFile, static_cast<float>(fontSize), engine::Size(0, 0),
                                               engine::TextHAlign::Left, engine::TextVAlign::Top);
    if (!label) {
        engine::warn("Quick::addLabelTTF fail");
        return nullptr;
    }
    // Unlike in addSprite, the position is set even when there is no parent to add the label to.
    label->setPosition(x, y);
    label->setTextColor(engine::Color4B{0, 0, 0, 255});
    if (parent) parent->addChild(label, z);
    return label;
}

engine::Sprite* QuickC::addSpriteCache(const std::string& frameName, float x, float y, int z, engine::Node* parent) {
    engine::Sprite* sprite =
        frameName.empty() ? engine::Sprite::create() : engine::Sprite::createWithSpriteFrameName(frameName);
    if (sprite && parent) {
        sprite->setPosition(x, y);
        parent->addChild(sprite, z);
    }
    return sprite;
}

namespace {

// Shared last step of the menu builders. The coordinates go on the item while the menu stays at
// the origin, so x and y count in the parent's space. A null item is still passed to Menu::create,
// and a null menu ends the call before anything is added.
engine::Menu* addInMenu(engine::MenuItem* item, float x, float y, int z, engine::Node* parent) {
    if (item) item->setPosition(x, y);
    engine::Menu* menu = engine::Menu::create(item);
    if (!menu) return nullptr;
    menu->setPosition(0, 0);
    if (parent) parent->addChild(menu, z);
    return menu;
}

}  // namespace

engine::Menu* QuickC::addMenuFont(const std::string& text, float x, float y, engine::Node* parent,
                                  const Callback& callback) {
    // Font name and size are static settings and create takes no font argument, so both must be
    // set before the item is made.
    engine::MenuItemFont::setFontName("Arial");
    engine::MenuItemFont::setFontSize(40);
    engine::MenuItemFont* item = engine::MenuItemFont::create(text, callback);
    if (item) item->setColor(engine::Color3B{255, 0, 0});
    return addInMenu(item, x, y, 10, parent);
}

engine::Menu* QuickC::addMenuImage(const std::string& normal, const std::string& pressed, float x, float y, int z,
                                   engine::Node* parent, const Callback& callback, bool flag) {
    // The normal picture is passed a second time, as the disabled one.
    return addMenuImage(normal, pressed, normal, x, y, z, parent, callback, flag);
}

engine::Menu* QuickC::addMenuImage(const std::string& normal, const std::string& pressed,
                                   const std::string& disabled, float x, float y, int z, engine::Node* parent,
                                   const Callback& callback, bool) {
    return addInMenu(engine::MenuItemImage::create(normal, pressed, disabled, callback), x, y, z, parent);
}

engine::Menu* QuickC::addMenuCacheImage(const std::string& normal, const std::string& pressed, float x, float y,
                                        int z, engine::Node* parent, const Callback& callback, bool flag) {
    return addMenuCacheImage(normal, pressed, normal, x, y, z, parent, callback, flag);
}

engine::Menu* QuickC::addMenuCacheImage(const std::string& normal, const std::string& pressed,
                                        const std::string& disabled, float x, float y, int z, engine::Node* parent,
                                        const Callback& callback, bool) {
    return addInMenu(engine::MenuItemImage::createWithSpriteFrameNames(normal, pressed, disabled, callback), x, y, z,
                     parent);
}

// Gives null when no animation can be made from the files; otherwise the caller gets an action
// that it must run on a sprite itself.
engine::Animate* QuickC::createAnimate(const std::vector<std::string>& files, float delay, bool restore) {
    engine::Animation* animation = engine::Animation::createWithFiles(files, delay);
    if (!animation) return nullptr;
    animation->setRestoreOriginalFrame(restore);
    return engine::Animate::create(animation);
}

engine::Armature* QuickC::addAnimature(const std::string& name, const std::string& file, int index,
                                       engine::Node* parent, float x, float y, int z, int tag) {
    auto* director = engine::Director::getInstance();
    // Resolved first so that a missing file is reported before the armature data is touched, and
    // so that removal and loading below use the same path.
    const std::string path = director->getFileUtils().fullPathForFilename(file);
    if (path.empty()) {
        engine::warn("armture %s not exsit", name.c_str());
        return nullptr;
    }
    // Read anew every time, so that a changed description replaces the one seen before.
    auto& armatures = director->getArmatureDataManager();
    armatures.removeArmatureFileInfo(path);
    armatures.addArmatureFileInfo(path);
    // Must follow the loading above, because the armature is looked up by name in that data. A
    // null here is returned without a log line.
    engine::Armature* armature = engine::Armature::create(name);
    if (!armature) return nullptr;
    armature->setPosition(x, y);
    if (parent) parent->addChild(armature, z, tag);
    // Playback starts even when there was no parent to add the armature to.
    armature->getAnimation()->playWithIndex(index);
    return armature;
}

namespace {

// Digits without the sign, so that padding goes between the sign and the number.
std::string paddedText(int n, std::size_t width) {
    // Widened before abs because the lowest int has no positive int counterpart. With width 2, -5
    // becomes "-05"; numbers already wide enough stay as they are.
    std::string digits = std::to_string(std::abs(static_cast<long long>(n)));
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return n < 0 ? "-" + digits : digits;
}

}  // namespace

std::vector<std::string> QuickC::vectorCreate(int a, int b, bool zeroPad) {
    // The larger end is chosen by value, not by magnitude: 1..12 gives width 2 and "01", but
    // -10..5 takes width 1 from the 5. Width 0 turns padding off.
    const std::size_t width =
        zeroPad ? std::to_string(std::abs(static_cast<long long>(std::max(a, b)))).size() : std::size_t{0};
    std::vector<std::string> texts;
    const int step = b < a ? -1 : 1;
    // The difference is taken in long long, since b - a can exceed the int range when the ends
    // have opposite signs.
    texts.reserve(static_cast<std::size_t>(std::abs(static_cast<long long>(b) - a)) + 1);
    // The exit test comes after the push, so both ends are included and a == b yields one text.
    // The step points toward b, so n cannot miss it: 3 and 1 give "3", "2", "1".
    for (long long n = a;; n += step) {
        texts.push_back(paddedText(static_cast<int>(n), width));
        if (n == b) break;
    }
    return texts;
}

std::vector<std::string> QuickC::vectorAddPath(const std::string& prefix, const std::vector<std::string>& items,
                                               const std::string& suffix) {
    std::vector<std::string> paths;
    paths.reserve(items.size());
    for (const std::string& item : items) paths.push_back(prefix + item + suffix);
    return paths;
}

std::vector<std::string> QuickC::vectorCreatePath(const std::string& prefix, int a, int b, const std::string& suffix,
                                                  bool zeroPad) {
    return vectorAddPath(prefix, vectorCreate(a, b, zeroPad), suffix);
}

std::vector<std::string> QuickC::vectorCreatePath(const std::string& prefix, int a, int b, int c, int d,
                                                  const std::string& suffix, bool zeroPad) {
    // Each range is padded to its own width: 8..10 followed by 1..3 gives "08", "09", "10", "1",
    // "2", "3".
    std::vector<std::string> numbers = vectorCreate(a, b, zeroPad);
    const std::vector<std::string> more = vectorCreate(c, d, zeroPad);
    numbers.insert(numbers.end(), more.begin(), more.end());
    return vectorAddPath(prefix, numbers, suffix);
}

std::vector<int> QuickC::getrandom(int low, int high, int count) {
    std::vector<int> drawn;
    // Returns before the random source is touched, so an empty request does not advance its
    // sequence.
    if (high < low || count <= 0) return drawn;
    // The pool low..high in order, minus what was drawn, is walked instead of built, so a
    // wide range costs nothing; `taken` stays sorted.
    const long long poolSize = static_cast<long long>(high) - low + 1;
    std::vector<long long> taken;
    engine::Random& random = engine::Director::getInstance()->random();
    // Stops early once the pool is used up; a count above the pool size therefore returns every
    // value of the range once, in random order.
    for (int i = 0; i < count && static_cast<long long>(taken.size()) < poolSize; ++i) {
        const long long left = poolSize - static_cast<long long>(taken.size());
        // Picks a position among the values still left. The min caps it at the last position
        // should the product come out as left itself.
        const long long index = std::min(static_cast<long long>(random.nextDouble() * static_cast<double>(left)), left - 1);
        long long value = low + index;
        // Turns the position into a value by stepping over drawn values at or below it, which
        // works only while taken is sorted. For 1..5 with 2 and 3 taken, index 1 starts at 2,
        // moves to 3, then to 4, the second value still left.
        for (long long t : taken) {
            if (t > value) break;
            ++value;
        }
        taken.insert(std::lower_bound(taken.begin(), taken.end(), value), value);
        drawn.push_back(static_cast<int>(value));
    }
    return drawn;
}

void QuickC::gradientToWhite(engine::Node* node, float duration) {
    // A null node also fails the cast and ends in the warning below.
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (!sprite) {
        engine::warn("gradientToWhite: not a sprite");
        return;
    }
    // The whitening itself is a program the renderer runs on the CPU; the node only carries
    // its state and the uniform.
    engine::RefPtr<engine::ProgramState> state(engine::ProgramState::create("X__GRAY"));
    state->setUniformFloat("percent", 0);
    sprite->setProgramState(state.get());
    // In double: in float 0.7 / 0.1 rounds up to exactly 7 and gives one step too many.
    const int n = static_cast<int>(static_cast<double>(duration) / 0.1);
    // Keeps a negative count from becoming a huge unsigned repeat count below.
    if (n <= 0) return;
    struct Counters {
        float elapsed = 0;
        int steps = 0;
    };
    // Owned by the step action, so they go with it.
    auto counters = std::make_shared<Counters>();
    // The captured RefPtr keeps the program state alive for as long as the action holds the step.
    // The counters sit behind a shared pointer so that copies of the callable advance the same
    // count.
    auto step = [state, counters, n, duration] {
        counters->elapsed += 0.1f;
        counters->steps += 1;
        // The last step writes exactly 1, because the truncated step count and the summed floats
        // need not reach the duration. For 0.7 s there are 6 steps: the fifth sets about 0.71, the
        // sixth 1.
        state->setUniformFloat("percent", counters->steps < n ? counters->elapsed / duration : 1.0f);
    };
    // The delay comes first, so the first change shows 0.1 s after the start.
    auto* round = engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create(step));
    sprite->runAction(engine::Repeat::create(round, static_cast<unsigned>(n)));
}
