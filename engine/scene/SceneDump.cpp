/*
 * Writes a node tree as JSON by walking it depth first. toJson owns the buffer and the writer, and
 * writeNode emits the common properties of a node, then its kind-specific ones, its running
 * actions and its children, calling itself for each child. The helpers share the one writer and
 * add keys to whichever object is open, so they must be called between its StartObject and
 * EndObject.
 */
#include "engine/scene/SceneDump.h"

#include "engine/actions/ActionInterval.h"
#include <cxxabi.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/actions/ActionManager.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Speed.h"
#include "engine/base/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void pair(Writer& w, const char* key, float a, float b) {
    w.Key(key);
    w.StartArray();
    w.Double(static_cast<double>(a));
    w.Double(static_cast<double>(b));
    w.EndArray();
}

void text(Writer& w, const char* key, const std::string& value) {
    w.Key(key);
    // The explicit length keeps text that contains a zero byte whole.
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

// Wrapped actions are written inside their wrapper so that a speed control shows what it drives.
void writeAction(Writer& w, const Action& action) {
    // The casts are separate tests, so one action can add several sets of keys. A Speed around a
    // RepeatForever around a RotateBy comes out as three nested objects linked by "inner", with
    // the angle in the innermost. A wrapper without an inner action leaves the key out.
    w.StartObject();
    text(w, "kind", action.getKind());
    w.Key("tag");
    w.Int(action.getTag());
    if (const auto* interval = dynamic_cast<const ActionInterval*>(&action)) {
        w.Key("duration");
        w.Double(static_cast<double>(interval->getDuration()));
    }
    if (const auto* rotate = dynamic_cast<const RotateBy*>(&action)) {
        w.Key("angle");
        w.Double(static_cast<double>(rotate->getDelta()));
    }
    if (const auto* speed = dynamic_cast<const Speed*>(&action)) {
        w.Key("speed");
        w.Double(static_cast<double>(speed->getSpeed()));
        if (const Action* inner = speed->getInnerAction()) {
            w.Key("inner");
            writeAction(w, *inner);
        }
    }
    if (const auto* forever = dynamic_cast<const RepeatForever*>(&action)) {
        if (const Action* inner = forever->getInnerAction()) {
            w.Key("inner");
            writeAction(w, *inner);
        }
    }
    w.EndObject();
}

void writeActions(Writer& w, const Node& node) {
    // Actions are held by the director's action manager and not by the node, so they are looked up
    // by target. A node with none gets no "actions" key.
    const auto actions = Director::getInstance()->getActionManager().getActionsOfTarget(&node);
    if (actions.empty()) return;
    w.Key("actions");
    w.StartArray();
    for (const Action* action : actions) writeAction(w, *action);
    w.EndArray();
}

void writeKindSpecific(Writer& w, const Node& node) {
    // dynamic_cast also matches subclasses, so a class derived from Sprite still reports its
    // picture and rectangle.
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        if (!sprite->getPictureName().empty()) text(w, "texture", sprite->getPictureName());
        if (!sprite->getFrameName().empty()) text(w, "frame", sprite->getFrameName());
        const Rect& r = sprite->getTextureRect();
        w.Key("rect");
        w.StartArray();
        w.Double(static_cast<double>(r.origin.x));
        w.Double(static_cast<double>(r.origin.y));
        w.Double(static_cast<double>(r.size.width));
        w.Double(static_cast<double>(r.size.height));
        w.EndArray();
    }
    if (const auto* label = dynamic_cast<const Label*>(&node)) {
        text(w, "text", label->getString());
        text(w, "font", label->getFontFile());
    }
    if (const auto* bar = dynamic_cast<const ProgressTimer*>(&node)) {
        w.Key("percent");
        w.Double(static_cast<double>(bar->getPercentage()));
    }
}

void writeNode(Writer& w, Node& node) {
    w.StartObject();
    // typeid on a reference to a polymorphic object yields its runtime class, so a subclass is
    // reported under its own name.
    text(w, "kind", SceneDump::kindOf(typeid(node)));
    text(w, "name", node.getName());
    w.Key("tag");
    w.Int(node.getTag());
    w.Key("z");
    w.Int(node.getLocalZOrder());
    pair(w, "position", node.getPosition().x, node.getPosition().y);
    // The zero vector is the anchor point itself in anchor-relative space, so this gives the
    // anchor's world position.
    const Vec2 world = node.convertToWorldSpaceAR(Vec2());
    pair(w, "world", world.x, world.y);
    pair(w, "anchor", node.getAnchorPoint().x, node.getAnchorPoint().y);
    pair(w, "size", node.getContentSize().width, node.getContentSize().height);
    pair(w, "scale", node.getScaleX(), node.getScaleY());
    w.Key("rotation");
    w.Double(static_cast<double>(node.getRotation()));
    w.Key("visible");
    w.Bool(node.isVisible());
    w.Key("opacity");
    w.Int(node.getOpacity());
    w.Key("color");
    w.StartArray();
    w.Int(node.getColor().r);
    w.Int(node.getColor().g);
    w.Int(node.getColor().b);
    w.EndArray();
    writeKindSpecific(w, node);
    writeActions(w, node);
    w.Key("children");
    w.StartArray();
    // The array is written even when there are no children, so a reader can count on the key.
    for (Node* child : node.getChildren()) writeNode(w, *child);
    w.EndArray();
    w.EndObject();
}

}  // namespace

std::string SceneDump::kindOf(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, which the unique_ptr must release with free and
    // not delete.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    // If demangling fails, the raw type name is used, so the result is still a usable string.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const auto colons = name.rfind("::");
    // Skipping two characters drops the "::" itself: "engine::Sprite" becomes "Sprite".
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::string SceneDump::toJson(Node& root) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 1);
    // Arrays such as position stay on one line, while objects are still spread over lines.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    writeNode(writer, root);
    // The text is copied out because the buffer dies with this call.
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace engine
