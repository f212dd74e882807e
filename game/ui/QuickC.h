#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Animate;
class Armature;
class Label;
class Menu;
class Node;
class Ref;
class Sprite;
}  // namespace engine

/// One-call helpers that build a screen's nodes and add them to a parent.
class QuickC {
public:
    /// Button action; gets the pressed item.
    using Callback = std::function<void(engine::Ref*)>;

    /// Decimal text of n: a minus sign when negative, no padding, no grouping ("0" for 0).
    static std::string int2str(std::int64_t n);
    /// The signed decimal integer at the start of text (leading white space skipped, reading
    /// stops at the first non-digit); 0 when the text does not begin with a number, clamped to
    /// the 64-bit range on overflow.
    static std::int64_t str2int(const std::string& text);
    /// A sprite from a picture file (an empty sprite for an empty name) at (x, y), added to
    /// the parent with the z-order; null when the picture cannot be loaded.
    static engine::Sprite* addSprite(const std::string& file, float x, float y, int z, engine::Node* parent);
    /// A black, left- and top-aligned TrueType label at (x, y); null (with a log line) when the
    /// label cannot be made.
    static engine::Label* addLabelTTF(const std::string& text, float x, float y, engine::Node* parent, int fontSize,
                                      int z, const std::string& fontFile);
    /// As addSprite, with a picture of the sprite-frame cache; null when no frame has the name.
    static engine::Sprite* addSpriteCache(const std::string& frameName, float x, float y, int z, engine::Node* parent);
    /// A red text button in "Arial" at size 40 (both kept as the engine-wide text-button
    /// defaults) at (x, y), alone in a menu at (0, 0) added to the parent at z-order 10.
    static engine::Menu* addMenuFont(const std::string& text, float x, float y, engine::Node* parent,
                                     const Callback& callback);
    /// A picture button at (x, y), alone in a menu at (0, 0) added to the parent with the
    /// z-order; the normal picture also shows while disabled. `flag` has no effect.
    static engine::Menu* addMenuImage(const std::string& normal, const std::string& pressed, float x, float y, int z,
                                      engine::Node* parent, const Callback& callback, bool flag);
    static engine::Menu* addMenuImage(const std::string& normal, const std::string& pressed,
                                      const std::string& disabled, float x, float y, int z, engine::Node* parent,
                                      const Callback& callback, bool flag);
    /// As addMenuImage, with pictures of the sprite-frame cache.
    static engine::Menu* addMenuCacheImage(const std::string& normal, const std::string& pressed, float x, float y,
                                           int z, engine::Node* parent, const Callback& callback, bool flag);
    static engine::Menu* addMenuCacheImage(const std::string& normal, const std::string& pressed,
                                           const std::string& disabled, float x, float y, int z,
                                           engine::Node* parent, const Callback& callback, bool flag);
    /// A frame animation, one frame per picture file in order, `delay` seconds each; with
    /// `restore` the sprite shows its former picture again at the end. Not started.
    static engine::Animate* createAnimate(const std::vector<std::string>& files, float delay, bool restore);
    /// The armature `name` from a description file (read anew on every call), at (x, y) on the
    /// parent with the z-order and tag, playing animation `index`; null (logged) when the file
    /// is missing.
    static engine::Armature* addAnimature(const std::string& name, const std::string& file, int index,
                                          engine::Node* parent, float x, float y, int z, int tag);
    /// Decimal texts of a..b inclusive, descending when b < a; `zeroPad` pads each with leading
    /// zeros to the digit count of the larger end.
    static std::vector<std::string> vectorCreate(int a, int b, bool zeroPad);
    /// prefix + item + suffix for each item, in order.
    static std::vector<std::string> vectorAddPath(const std::string& prefix, const std::vector<std::string>& items,
                                                  const std::string& suffix);
    /// vectorAddPath(prefix, vectorCreate(a, b, zeroPad), suffix).
    static std::vector<std::string> vectorCreatePath(const std::string& prefix, int a, int b,
                                                     const std::string& suffix, bool zeroPad);
    /// As above with the range a..b followed by c..d.
    static std::vector<std::string> vectorCreatePath(const std::string& prefix, int a, int b, int c, int d,
                                                     const std::string& suffix, bool zeroPad);
    /// Up to `count` distinct integers of low..high inclusive drawn from the engine's random
    /// source, in draw order; empty when high < low.
    static std::vector<int> getrandom(int low, int high, int count);
    /// Whitens the sprite's opaque texels step by step (every 0.1 s) over `duration` seconds
    /// through the "X__GRAY" program state; the sprite stays white. Other nodes are left alone.
    static void gradientToWhite(engine::Node* node, float duration);
};
