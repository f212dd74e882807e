/*
 * Turns the generator's parameters into the default data files of the game. The constructor reads
 * and checks the parameters once and expands them into flat lists of spinners, slots and
 * achievements; the table methods only read those lists, and write() sends their results to the
 * output tree. Several tables refer to each other by number or position, so the order of the lists
 * is part of the data.
 */
#include "DefaultTables.h"

#include <algorithm>
#include <cstdio>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace resgen {

// Replaces the first "{nn}" only: position 7 turns "a_{nn}.png" into "a_07.png", and 100 gives
// three digits. A pattern without the placeholder comes back unchanged.
std::string numbered(const std::string& pattern, int position) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", position);
    std::string out = pattern;
    const std::size_t at = out.find("{nn}");
    if (at != std::string::npos) out.replace(at, 4, digits);
    return out;
}

DefaultTables::DefaultTables(const Params& tables, std::vector<Language> languages, std::string spinnerPictures)
    : languages_(std::move(languages)) {
    // Without the parameter the index is 1, which needs at least two languages.
    currentLanguage_ = static_cast<int>(tables.number("currentLanguage", 1));
    // The check uses the member because the parameter `languages` has been moved from.
    if (currentLanguage_ < 0 || currentLanguage_ >= static_cast<int>(languages_.size())) {
        tables.fail("\"currentLanguage\" is not an index into the languages");
    }

    const Params spinners = tables.child("spinners");
    const int first = static_cast<int>(spinners.number("firstNumber", 10001));
    const std::vector<double> factors = spinners.numbers("levelIncomeFactor");
    const std::vector<double> unlocked = spinners.numbers("startUnlocked");
    const std::vector<double> used = spinners.numbers("startUsed");
    if (factors.empty()) spinners.fail("\"levelIncomeFactor\" is empty");
    const int levels = static_cast<int>(factors.size());
    // Runs on across series instead of starting again: with first number 10001 and 5 levels, the
    // second series begins at 10006.
    int number = first;
    int seriesIndex = 0;
    for (const Params& series : spinners.children("series")) {
        // Series are counted from 1.
        ++seriesIndex;
        const double base = series.number("baseIncome", 1);
        for (int level = 1; level <= levels; ++level, ++number) {
            SpinnerEntry e;
            e.number = number;
            e.series = seriesIndex;
            e.level = level;
            // Points at the next number within the series; 0 marks the top level, so an upgrade
            // does not cross into the next series.
            e.upgradeInto = level < levels ? number + 1 : 0;
            // The fraction is dropped: a base of 3 with a factor of 1.5 gives 4.
            e.income = static_cast<int>(base * factors[static_cast<std::size_t>(level - 1)]);
            // Pictures are counted from 1 over all series, so the spinner numbered `first` gets
            // "01".
            e.picture = numbered(spinnerPictures, number - first + 1);
            e.seriesName = series.string("name");
            // The lists hold doubles, but whole numbers of this size are exact in a double, so
            // comparing for equality works. A listed number that matches no spinner has no effect.
            e.unlocked = std::find(unlocked.begin(), unlocked.end(), number) != unlocked.end();
            e.used = std::find(used.begin(), used.end(), number) != used.end();
            spinners_.push_back(e);
        }
    }
    if (spinners_.empty()) spinners.fail("has no series");

    for (const Params& slot : tables.children("cardslots")) {
        slots_.push_back({slot.string("slotInfo"), slot.string("slotIndex")});
    }
    for (const Params& kind : tables.child("achievements").children("kinds")) {
        const std::vector<double> targets = kind.numbers("targets");
        const std::vector<double> rewards = kind.numbers("rewards");
        // Targets and rewards are paired by position, so the loop below can index both with `i`.
        if (targets.size() != rewards.size() || targets.empty()) {
            kind.fail("needs as many \"rewards\" as \"targets\", at least one");
        }
        std::vector<Achievement> list;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            list.push_back({targets[i], static_cast<int>(rewards[i]), kind.flag("realTargets")});
        }
        // Kinds stay separate lists, because achievementProgress() needs the size of each.
        kinds_.push_back(list);
    }
}

PlistValue DefaultTables::spinnerModel() const {
    PlistValue root = PlistValue::dict();
    for (const SpinnerEntry& e : spinners_) {
        // set() returns a reference to the entry, which is then filled in through `m`; the other
        // tables are built the same way.
        PlistValue& m = root.set(std::to_string(e.number), PlistValue::dict());
        m.set("SpinnerIndex", PlistValue::integer(e.number));
        m.set("SpinnerPrefer", PlistValue::string(e.picture));
        m.set("SpinnerSuitIndex", PlistValue::integer(e.series));
        m.set("SpinnerLevel", PlistValue::integer(e.level));
        // Readable text made from the same values as the fields around it, such as "NAME series,
        // level 2: 4 gold per turn".
        m.set("SpinnerEffects", PlistValue::string(e.seriesName + " series, level " + std::to_string(e.level) +
                                                   ": " + std::to_string(e.income) + " gold per turn"));
        m.set("SpinnerBuff", PlistValue::integer(e.income));
        m.set("SpinnerIsUsed", PlistValue::boolean(e.used));
        m.set("SpinnerIsUnLocked", PlistValue::boolean(e.unlocked));
        m.set("SpinnerUpgradeIndex", PlistValue::integer(e.upgradeInto));
        // No spinner starts out upgraded, whatever the parameters say.
        m.set("SpinnerIsUpgraded", PlistValue::boolean(false));
    }
    return root;
}

PlistValue DefaultTables::backpack() const {
    PlistValue root = PlistValue::dict();
    // One cell per spinner, in list order and counted from 0: "backpack_0" holds the first
    // spinner. Every cell starts filled and unlocked, even for a spinner whose own entry is
    // locked.
    for (std::size_t c = 0; c < spinners_.size(); ++c) {
        PlistValue& cell = root.set("backpack_" + std::to_string(c), PlistValue::dict());
        cell.set("slotInfo", PlistValue::string("backpack cell of spinner " + std::to_string(spinners_[c].number)));
        cell.set("slotIndex", PlistValue::string(std::to_string(c)));
        // The number is stored as text here, while spinnerModel() stores it as an integer under
        // "SpinnerIndex"; its text form is also the key of the spinner's entry there.
        cell.set("currentSlotSpinnerId", PlistValue::string(std::to_string(spinners_[c].number)));
        cell.set("isSlotEmpty", PlistValue::boolean(false));
        cell.set("isSlotUnLocked", PlistValue::boolean(true));
        cell.set("isCanUnLocked", PlistValue::boolean(false));
    }
    return root;
}

PlistValue DefaultTables::cardslots() const {
    PlistValue root = PlistValue::dict();
    for (std::size_t p = 0; p < slots_.size(); ++p) {
        // Keys count from 1, unlike the backpack cells; "slotIndex" is taken from the parameters
        // and not from this position.
        PlistValue& slot = root.set("Cardslot_" + std::to_string(p + 1), PlistValue::dict());
        slot.set("slotInfo", PlistValue::string(slots_[p].info));
        slot.set("slotIndex", PlistValue::string(slots_[p].index));
        // An empty id goes together with "isSlotEmpty" being true: slots start with no spinner,
        // and locked.
        slot.set("currentSlotSpinnerId", PlistValue::string(""));
        slot.set("isSlotEmpty", PlistValue::boolean(true));
        slot.set("isSlotUnLocked", PlistValue::boolean(false));
        slot.set("isCanUnLocked", PlistValue::boolean(false));
    }
    return root;
}

// Writes the same slots as cardslots(), but as an array of objects with one key each, to keep
// their order explicit, and without "isCanUnLocked". A change to the starting state of a slot has
// to be made in both methods.
std::string DefaultTables::cardslotsJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("Cardslots");
    w.StartArray();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        w.StartObject();
        w.Key(("Cardslot_" + std::to_string(i + 1)).c_str());
        w.StartObject();
        w.Key("slotInfo");
        w.String(slots_[i].info.c_str());
        w.Key("slotIndex");
        w.String(slots_[i].index.c_str());
        w.Key("currentSlotSpinnerId");
        w.String("");
        w.Key("isSlotEmpty");
        w.Bool(true);
        w.Key("isSlotUnLocked");
        w.Bool(false);
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // The explicit size copies the buffer's whole content, and the file ends with a newline.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

PlistValue DefaultTables::achievements() const {
    PlistValue root = PlistValue::dict();
    // Counts on through all kinds, so with kinds of 5 and 3 entries the second kind has "ach_5" to
    // "ach_7".
    int number = 0;
    for (const auto& kind : kinds_) {
        for (const Achievement& a : kind) {
            PlistValue& entry = root.set("ach_" + std::to_string(number++), PlistValue::dict());
            // The kind's "realTargets" flag picks the stored type; as an integer, a target loses
            // its fraction.
            entry.set("needCollectNum", a.real ? PlistValue::real(a.need)
                                               : PlistValue::integer(static_cast<std::int64_t>(a.need)));
            entry.set("receiveDiamondNum", PlistValue::integer(a.reward));
        }
    }
    return root;
}

PlistValue DefaultTables::achievementProgress() const {
    PlistValue root = PlistValue::dict();
    // Index of the kind's first achievement, matching the running number in achievements(): kinds
    // of 5 and 3 entries give 0 and 5. Both methods must walk kinds_ in the same order.
    int first = 0;
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        PlistValue& entry = root.set(std::to_string(k), PlistValue::dict());
        entry.set("ach_index", PlistValue::integer(first));
        first += static_cast<int>(kinds_[k].size());
    }
    return root;
}

PlistValue DefaultTables::language() const {
    PlistValue root = PlistValue::dict();
    // An index into the "LanguageArr" written below, so reordering the languages changes which one
    // it selects.
    root.set("CurLanguage", PlistValue::integer(currentLanguage_));
    PlistValue& folders = root.set("LanguageArr", PlistValue::array());
    for (const Language& l : languages_) folders.push(PlistValue::string(l.folder));
    return root;
}

// The table methods are const and independent of each other, so these calls may come in any order.
// The card slots go out twice, as a property list and as JSON.
void DefaultTables::write(OutputTree& out) const {
    out.write("res/plist/SpinnerModel.plist", spinnerModel().document());
    out.write("res/plist/Backpack.plist", backpack().document());
    out.write("res/plist/Cardslot.plist", cardslots().document());
    out.write("res/plist/Achievement.plist", achievements().document());
    out.write("res/plist/Achievement_Num.plist", achievementProgress().document());
    out.write("res/json/Cardslot.json", cardslotsJson());
    out.write("res/Language.plist", language().document());
}

}  // namespace resgen
