/*
 * Parses a JSON armature file and checks it while converting it into ArmatureData. The walk goes
 * from document to armatures, then bones, then animations with their tracks, and each step relies
 * on what was read before it: parents on earlier bones, tracks on the complete bone list, key
 * frames on the duration. A shared context carries the picture folder and the error text. The
 * readers return false at the first problem and their callers pass that straight up, so a file is
 * accepted whole or not at all.
 */
#include "engine/scene/ArmatureDataReader.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace engine {

namespace {

using Json = rapidjson::Value;

// Also the version assumed for a file that does not state one.
constexpr int kFormatVersion = 1;

// Every check reports the first problem with the place it was found, e.g.
// "armatures[0].bones[2].parent: no earlier bone named 'arm'".
struct Context {
    // Folder that relative picture paths are joined to.
    std::string folder;
    std::string error;

    // Returns false so that a check can record its message and leave in one statement.
    bool fail(const std::string& where, const std::string& what) {
        error = where + ": " + what;
        return false;
    }
};

// An empty place gives the bare key, so members of the root read as "version" and not ".version".
std::string at(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }
std::string at(const std::string& where, std::size_t index) { return where + "[" + std::to_string(index) + "]"; }

// Absent members keep the default already in `out`.
bool readNumber(Context& cx, const Json& obj, const char* key, const std::string& where, float& out) {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) return true;
    if (!it->value.IsNumber()) return cx.fail(at(where, key), "not a number");
    const double v = it->value.GetDouble();
    // Tested after narrowing to float: 1e39 is a valid double but becomes infinite as a float, and
    // would spread through every transform computed from it.
    if (!std::isfinite(static_cast<float>(v))) return cx.fail(at(where, key), "out of range");
    out = static_cast<float>(v);
    return true;
}

bool readInt(Context& cx, const Json& obj, const char* key, const std::string& where, int& out) {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) return true;
    // IsInt goes by how rapidjson stored the number, so 2.0 is refused as well as 2.5, and so is a
    // value too large for an int.
    if (!it->value.IsInt()) return cx.fail(at(where, key), "not a whole number");
    out = it->value.GetInt();
    return true;
}

bool readBool(Context& cx, const Json& obj, const char* key, const std::string& where, bool& out) {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) return true;
    if (!it->value.IsBool()) return cx.fail(at(where, key), "not true or false");
    out = it->value.GetBool();
    return true;
}

bool readString(Context& cx, const Json& obj, const char* key, const std::string& where, std::string& out) {
    auto it = obj.FindMember(key);
    if (it == obj.MemberEnd()) return true;
    if (!it->value.IsString()) return cx.fail(at(where, key), "not a string");
    // The length is passed along so that a string with an embedded zero character is not cut
    // short.
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

// The caller's set decides where a name must be unique: armatures within the file, bones and
// animations within their armature. Lookups by name take the first match, so a duplicate would be
// unreachable.
bool readName(Context& cx, const Json& obj, const std::string& where, std::set<std::string>& seen, std::string& out) {
    if (!obj.HasMember("name")) return cx.fail(where, "has no \"name\"");
    if (!readString(cx, obj, "name", where, out)) return false;
    if (out.empty()) return cx.fail(at(where, "name"), "empty");
    if (!seen.insert(out).second) return cx.fail(at(where, "name"), "'" + out + "' appears twice");
    return true;
}

// Members that are missing keep what the caller put in pose: the plain defaults for a bone, the
// bone's rest pose for a key frame. On failure some fields may already be overwritten, and the
// callers discard the object.
bool readPose(Context& cx, const Json& obj, const std::string& where, BonePose& pose) {
    if (!readNumber(cx, obj, "x", where, pose.position.x) || !readNumber(cx, obj, "y", where, pose.position.y) ||
        !readNumber(cx, obj, "rotation", where, pose.rotation) || !readNumber(cx, obj, "scaleX", where, pose.scaleX) ||
        !readNumber(cx, obj, "scaleY", where, pose.scaleY) || !readNumber(cx, obj, "opacity", where, pose.opacity)) {
        return false;
    }
    if (pose.opacity < 0 || pose.opacity > 255) return cx.fail(at(where, "opacity"), "not within 0 to 255");
    return true;
}

bool readPivot(Context& cx, const Json& obj, const std::string& where, Vec2& pivot) {
    auto it = obj.FindMember("pivot");
    if (it == obj.MemberEnd()) return true;
    const Json& v = it->value;
    // The size is checked before the elements are looked at, since indexing past the end of a
    // rapidjson array is not allowed.
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber()) {
        return cx.fail(at(where, "pivot"), "not an array of two numbers");
    }
    pivot = Vec2(v[0].GetFloat(), v[1].GetFloat());
    return true;
}

std::string picturePath(const std::string& folder, const std::string& picture) {
    if (picture.empty()) return {};
    // Works on the text alone without touching the disk: folder /game/fx with ../img/arm.png gives
    // /game/img/arm.png. An absolute path ignores the folder.
    std::filesystem::path p(picture);
    if (p.is_absolute() || folder.empty()) return p.lexically_normal().string();
    return (std::filesystem::path(folder) / p).lexically_normal().string();
}

bool readBone(Context& cx, const Json& obj, const std::string& where, ArmatureData& armature,
              std::set<std::string>& names) {
    if (!obj.IsObject()) return cx.fail(where, "not an object");
    BoneData bone;
    if (!readName(cx, obj, where, names, bone.name)) return false;
    // Stays empty when the member is missing, and an empty string in the file is treated the same
    // way: the bone becomes a root with parent -1.
    std::string parent;
    if (!readString(cx, obj, "parent", where, parent)) return false;
    if (!parent.empty()) {
        // Parents must come first, which also rules out cycles.
        bone.parent = armature.boneIndex(parent);
        if (bone.parent < 0) return cx.fail(at(where, "parent"), "no earlier bone named '" + parent + "'");
    }
    std::string picture;
    if (!readString(cx, obj, "picture", where, picture) || !readPivot(cx, obj, where, bone.pivot) ||
        !readInt(cx, obj, "z", where, bone.z) || !readPose(cx, obj, where, bone.rest)) {
        return false;
    }
    bone.picture = picturePath(cx.folder, picture);
    // Added last, so while a bone is being read the search for its parent cannot find the bone
    // itself. Armature::buildBones depends on the resulting order.
    armature.bones.push_back(std::move(bone));
    return true;
}

bool readKeyframes(Context& cx, const Json& list, const std::string& where, const AnimationData& anim,
                   const BoneData& bone, std::vector<BoneKeyframe>& out) {
    if (!list.IsArray()) return cx.fail(where, "not an array of key frames");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const std::string kw = at(where, i);
        const Json& obj = list[i];
        if (!obj.IsObject()) return cx.fail(kw, "not an object");
        if (!obj.HasMember("frame")) return cx.fail(kw, "has no \"frame\"");
        BoneKeyframe key;
        // Key frames start from the rest pose, so a key giving just a rotation of 90 for a bone
        // resting at x 5 keeps x at 5.
        key.pose = bone.rest;
        if (!readNumber(cx, obj, "frame", kw, key.frame) || !readPose(cx, obj, kw, key.pose)) return false;
        // Needs the duration to have been read and checked already. Both ends are allowed, so a
        // key may sit exactly on the last frame.
        if (key.frame < 0 || key.frame > anim.duration) {
            return cx.fail(at(kw, "frame"), "outside the animation's 0 to " + std::to_string(anim.duration));
        }
        out.push_back(key);
    }
    // The file may list keys in any order, while sampling needs them sorted. A stable sort keeps
    // keys on the same frame in file order, which decides the one that wins there.
    std::stable_sort(out.begin(), out.end(), [](const BoneKeyframe& a, const BoneKeyframe& b) { return a.frame < b.frame; });
    return true;
}

bool readTracks(Context& cx, const Json& obj, const std::string& where, const ArmatureData& armature,
                AnimationData& anim) {
    // Gives each bone a list, empty at first, so that the lists can be indexed by bone number and
    // bones without a track stay at rest.
    anim.keyframes.assign(armature.bones.size(), {});
    auto it = obj.FindMember("tracks");
    if (it == obj.MemberEnd()) return true;
    const std::string tw = at(where, "tracks");
    if (!it->value.IsObject()) return cx.fail(tw, "not an object");
    for (auto m = it->value.MemberBegin(); m != it->value.MemberEnd(); ++m) {
        const std::string boneName(m->name.GetString(), m->name.GetStringLength());
        const std::string bw = tw + "." + boneName;
        const int bone = armature.boneIndex(boneName);
        // A track for an unknown bone is an error and is not skipped, so a misspelt bone name
        // shows up at load time.
        if (bone < 0) return cx.fail(bw, "no such bone");
        if (!readKeyframes(cx, m->value, bw, anim, armature.bones[static_cast<std::size_t>(bone)],
                           anim.keyframes[static_cast<std::size_t>(bone)])) {
            return false;
        }
    }
    return true;
}

bool readAnimation(Context& cx, const Json& obj, const std::string& where, ArmatureData& armature,
                   std::set<std::string>& names) {
    if (!obj.IsObject()) return cx.fail(where, "not an object");
    AnimationData anim;
    if (!readName(cx, obj, where, names, anim.name)) return false;
    // Required even though the field has a default, because a duration of 0 would silently turn
    // the animation into a single pose.
    if (!obj.HasMember("duration")) return cx.fail(where, "has no \"duration\"");
    if (!readNumber(cx, obj, "duration", where, anim.duration) || !readNumber(cx, obj, "frameRate", where, anim.frameRate) ||
        !readBool(cx, obj, "loop", where, anim.loop) || !readNumber(cx, obj, "transition", where, anim.transition)) {
        return false;
    }
    if (anim.duration < 0) return cx.fail(at(where, "duration"), "negative");
    if (anim.frameRate <= 0) return cx.fail(at(where, "frameRate"), "not above 0");
    if (anim.transition < 0) return cx.fail(at(where, "transition"), "negative");
    // Runs after the range checks, since key frames are compared with the duration.
    if (!readTracks(cx, obj, where, armature, anim)) return false;
    armature.animations.push_back(std::move(anim));
    return true;
}

// Three outcomes: false with an error, true with out set, or true with out null when an optional
// list is absent. A required list must also have at least one element.
bool readList(Context& cx, const Json& obj, const char* key, const std::string& where, bool required,
              const Json*& out) {
    auto it = obj.FindMember(key);
    out = nullptr;
    if (it == obj.MemberEnd()) return required ? cx.fail(where, std::string("has no \"") + key + "\"") : true;
    if (!it->value.IsArray()) return cx.fail(at(where, key), "not an array");
    if (required && it->value.Empty()) return cx.fail(at(where, key), "empty");
    out = &it->value;
    return true;
}

bool readArmature(Context& cx, const Json& obj, const std::string& where, std::set<std::string>& names,
                  ArmatureData& armature) {
    if (!obj.IsObject()) return cx.fail(where, "not an object");
    if (!readName(cx, obj, where, names, armature.name)) return false;
    const Json* bones = nullptr;
    const Json* animations = nullptr;
    if (!readList(cx, obj, "bones", where, true, bones) || !readList(cx, obj, "animations", where, false, animations)) {
        return false;
    }
    std::set<std::string> boneNames;
    // Bones are read before animations whatever their order in the file, because tracks name bones
    // and start from their rest poses.
    for (rapidjson::SizeType i = 0; i < bones->Size(); ++i) {
        if (!readBone(cx, (*bones)[i], at(at(where, "bones"), i), armature, boneNames)) return false;
    }
    // An armature without animations is accepted; it can be shown in its rest pose.
    if (!animations) return true;
    std::set<std::string> animationNames;
    for (rapidjson::SizeType i = 0; i < animations->Size(); ++i) {
        if (!readAnimation(cx, (*animations)[i], at(at(where, "animations"), i), armature, animationNames)) return false;
    }
    return true;
}

bool readDocument(Context& cx, const Json& root, std::vector<ArmatureData>& out) {
    if (!root.IsObject()) return cx.fail("document", "not a JSON object");
    // Set before reading, so a missing version passes the check below, while a file stating 2 is
    // refused with "version: is 2, expected 1".
    int version = kFormatVersion;
    if (!readInt(cx, root, "version", "", version)) return false;
    if (version != kFormatVersion) return cx.fail("version", "is " + std::to_string(version) + ", expected 1");
    const Json* armatures = nullptr;
    if (!readList(cx, root, "armatures", "document", true, armatures)) return false;
    // Shared by the whole file, so two armatures of the same name in it are an error; a clash with
    // another file is settled at registration.
    std::set<std::string> names;
    for (rapidjson::SizeType i = 0; i < armatures->Size(); ++i) {
        ArmatureData armature;
        if (!readArmature(cx, (*armatures)[i], at(std::string("armatures"), i), names, armature)) return false;
        out.push_back(std::move(armature));
    }
    return true;
}

}  // namespace

bool ArmatureDataReader::read(const std::string& json, const std::string& folder, std::vector<ArmatureData>& out,
                              std::string& error) {
    out.clear();
    rapidjson::Document doc;
    // The iterative parser keeps its own stack instead of recursing once per nesting level, so
    // a hostile file cannot overflow ours; the schema walk below is only a few levels deep.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError()) {
        // JSON syntax errors are reported by byte offset, as there is no member path yet; errors
        // found after parsing name the member instead.
        error = std::string("not valid JSON at byte ") + std::to_string(doc.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    Context cx{folder, {}};
    if (!readDocument(cx, doc, out)) {
        // Armatures read before the failing one are already in the list and are dropped here, so
        // the caller gets nothing from a file that fails.
        out.clear();
        error = cx.error;
        return false;
    }
    return true;
}

}  // namespace engine
