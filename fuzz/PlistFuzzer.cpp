// Property lists as a damaged or hostile file brings them: the engine's reader, its writer on
// what was read, FileUtils' dictionary reader and the DataHandle table readers on top.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

namespace {

// Set once before the first input. File names are appended to it directly, so it has to end with a
// separator.
std::string writable;

// The order is tied to readAsTable: an index here picks the case there, and the last entry, index
// 4, is reached through its default.
const char* const kTables[] = {"SpinnerModel.plist", "Cardslot.plist", "Backpack.plist", "Achievement_Num.plist",
                               "Language.plist"};

void readAsTable(std::size_t which) {
    DataHandle& data = *DataHandle::getInstance();
    switch (which) {
        case 0:
            for (const SpinnerModel& s : data.getSpinnerAllInfoFromPlist()) (void)s.spinnerPrefer.size();
            (void)data.getSpinnerInfoFromPlist("10001", "SpinnerPrefer");
            break;
        case 1: (void)data.getCardslotInfoFromPlist(); break;
        case 2: (void)data.getBackpackInfoFromPlist(); break;
        case 3: (void)data.getAchIndexNumVecFromPlist(); break;
        default: (void)data.getLanguageIndex(); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    writable = fuzzing::quietEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string xml(reinterpret_cast<const char*>(bytes), size);
    engine::Value value;
    std::string why;
    const bool parsed = engine::Plist::parse(xml, value, &why);
    if (!parsed) {
        // A rejected text must leave the output untouched at null, so callers can't mistake half a
        // tree for a result.
        if (!value.isNull()) fuzzing::finding("a failed parse left a value");
    } else {
        fuzzing::convertAll(value);
        // What the writer makes of anything the reader accepts must read back the same.
        const std::string written = engine::Plist::serialize(value);
        engine::Value again;
        if (!engine::Plist::parse(written, again, &why)) fuzzing::finding("the writer's output does not parse: " + why);
        if (!fuzzing::sameValue(value, again)) fuzzing::finding("a value changed on its way through the writer");
    }

    // The first byte picks the table but also stays part of the text. '<' is 60, and 60 % 5 gives
    // 0, SpinnerModel.plist; a leading space is 32 and gives 2, Backpack.plist. The size test
    // keeps an empty input from reading bytes[0].
    const std::size_t which = size == 0 ? 0 : bytes[0] % std::size(kTables);
    const std::string path = writable + kTables[which];
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // FileUtils opens it; truncation drops what an earlier, longer input left.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << xml;
    const engine::ValueMap map = engine::Director::getInstance()->getFileUtils().getValueMapFromFile(path);
    const bool dictionary = parsed && value.getType() == engine::Value::Type::Map;
    // Only a dictionary at the root should come back filled; rejected text and other roots, such
    // as an array, must give an empty map.
    if (!fuzzing::sameValue(engine::Value(map), dictionary ? value : engine::Value(engine::ValueMap{}))) {
        fuzzing::finding("FileUtils read the file differently from the parser");
    }
    // Runs even when the text did not parse, because the table readers must cope with damaged
    // files too; their results are discarded.
    readAsTable(which);
    return 0;
}
