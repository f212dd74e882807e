/*
 * Turns the effects description into particle plists, armature JSON and a list of pictures to be
 * drawn. The constructor checks the entries first, so the later methods can look up presets and
 * textures without testing them again. Picture names are joined to the folder of the effect that
 * uses them when they are listed for drawing, while the written files keep the bare names. A
 * particle file is built key by key, whereas an armature list is streamed out as it was read.
 */
#include "EffectFiles.h"

#include <set>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace resgen {

namespace {

// Keeps the trailing slash so that a file name can be appended directly: "fx/fire.plist" gives
// "fx/", and a name without a slash gives an empty string.
std::string folderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Pairs and colours are arrays of numbers, written as reals; scalars keep their JSON type.
PlistValue plistFrom(const rapidjson::Value& v, const Params& where, const std::string& key) {
    if (v.IsBool()) return PlistValue::boolean(v.GetBool());
    if (v.IsString()) return PlistValue::string(v.GetString());
    // Must stand before the IsNumber test, which is true for integers too and would turn them into
    // reals.
    if (v.IsInt64()) return PlistValue::integer(v.GetInt64());
    if (v.IsNumber()) return PlistValue::real(v.GetDouble());
    if (v.IsArray()) {
        PlistValue array = PlistValue::array();
        for (const auto& e : v.GetArray()) {
            if (!e.IsNumber()) where.fail("\"" + key + "\" holds something that is not a number");
            array.push(PlistValue::real(e.GetDouble()));
        }
        return array;
    }
    where.fail("\"" + key + "\" is neither a number, a flag, a text nor a list of numbers");
}

// Called twice on one root it layers two key sets, which is how an entry's keys come to lie over
// those of its preset.
void putKeys(PlistValue& root, const Params& keys) {
    for (const auto& member : keys.raw().GetObject()) {
        const std::string key = member.name.GetString();
        root.set(key, plistFrom(member.value, keys, key));
    }
}

}  // namespace

EffectFiles::EffectFiles(const Params& effects) : effects_(effects) {
    const Params presets = effects_.child("particlePresets");
    for (const Params& entry : effects_.children("particles")) {
        const std::string preset = entry.string("preset");
        // An empty preset name means the entry stands on its own keys alone, so it passes.
        if (!preset.empty() && !presets.has(preset.c_str())) entry.fail("names the unknown preset \"" + preset + "\"");
        if (entry.child("texture").string("file").empty()) entry.fail("has a texture without a \"file\"");
    }
    for (const Params& entry : effects_.children("armatures")) checkArmatures(entry);
}

// Walks the bones in list order against a set of the names seen so far. A bone "arm" with the
// parent "body" passes only if "body" came earlier, which also rules out cycles.
void EffectFiles::checkArmatures(const Params& entry) const {
    std::set<std::string> drawn;
    for (const Params& picture : entry.children("pictures")) drawn.insert(picture.string("file"));
    const std::vector<Params> armatures = entry.children("armatures");
    if (armatures.empty()) entry.fail("has no armatures");
    for (const Params& armature : armatures) {
        std::set<std::string> bones;
        for (const Params& bone : armature.children("bones")) {
            const std::string parent = bone.string("parent");
            if (!parent.empty() && bones.count(parent) == 0) bone.fail("names a parent that is not listed before it");
            const std::string picture = bone.string("picture");
            if (!picture.empty() && drawn.count(picture) == 0) bone.fail("names the picture \"" + picture + "\", which is not drawn");
            // Inserted after the bone's own parent check, so a bone that names itself as parent
            // fails.
            bones.insert(bone.string("name"));
        }
        // Tracks are checked once the bone loop has ended, when the set of names is complete.
        for (const Params& animation : armature.children("animations")) {
            if (!animation.has("tracks")) continue;
            for (const auto& track : animation.child("tracks").raw().GetObject()) {
                if (bones.count(track.name.GetString()) == 0) {
                    animation.fail(std::string("has a track for the unknown bone \"") + track.name.GetString() + "\"");
                }
            }
        }
    }
}

std::vector<std::pair<std::string, Params>> EffectFiles::pictures() const {
    std::vector<std::pair<std::string, Params>> out;
    for (const Params& entry : effects_.children("particles")) {
        const Params texture = entry.child("texture");
        // An entry "fx/fire.plist" with the texture "fire.png" yields "fx/fire.png", next to the
        // plist that names it.
        out.emplace_back(folderOf(entry.string("file")) + texture.string("file"), texture);
    }
    for (const Params& entry : effects_.children("armatures")) {
        for (const Params& picture : entry.children("pictures")) {
            out.emplace_back(folderOf(entry.string("file")) + picture.string("file"), picture);
        }
    }
    return out;
}

PlistValue EffectFiles::particleFile(const Params& entry) const {
    PlistValue root = PlistValue::dict();
    root.set("version", PlistValue::integer(1));
    root.set("texture", PlistValue::string(entry.child("texture").string("file")));
    const std::string preset = entry.string("preset");
    if (!preset.empty()) putKeys(root, effects_.child("particlePresets").child(preset.c_str()));
    if (entry.has("keys")) putKeys(root, entry.child("keys"));
    return root;
}

void EffectFiles::write(OutputTree& out) const {
    for (const Params& entry : effects_.children("particles")) {
        out.write(entry.string("file"), particleFile(entry).document());
    }
    for (const Params& entry : effects_.children("armatures")) {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
        w.SetIndent(' ', 2);
        w.SetFormatOptions(rapidjson::kFormatSingleLineArray);
        w.StartObject();
        w.Key("version");
        w.Int(1);
        w.Key("armatures");
        // Replays the parsed value into the writer, so members that the checks above do not look
        // at pass through too. The constructor has already refused an entry without armatures.
        entry.raw()["armatures"].Accept(w);
        w.EndObject();
        out.write(entry.string("file"), std::string(buffer.GetString(), buffer.GetSize()) + "\n");
    }
}

}  // namespace resgen
