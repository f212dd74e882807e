/*
 * Turns scenario text into a list of checked commands, one line at a time. The first word of a
 * line selects a shape from a table, which says how many arguments must follow and whether they
 * are numbers or a single word. Argument counts, number formats and switch words are checked here,
 * so whoever plays the commands can index their numbers without testing again.
 */
#include "ScenarioScript.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

struct Shape {
    ScenarioCommand::Kind kind;
    int numbers;  // -1: a single word follows instead
};

// The table is a local static, built on the first call and shared by later ones.
const std::map<std::string, Shape>& shapes() {
    using K = ScenarioCommand::Kind;
    static const std::map<std::string, Shape> table = {
        {"wait", {K::Wait, 1}},           {"tap", {K::Tap, 2}},       {"swipe", {K::Swipe, 5}},
        {"down", {K::Down, 2}},           {"move", {K::Move, 2}},     {"up", {K::Up, 2}},
        {"background", {K::Background, 0}}, {"foreground", {K::Foreground, 0}}, {"network", {K::Network, -1}},
        {"ad", {K::Ad, -1}},              {"settle", {K::Settle, 0}},  {"screenshot", {K::Screenshot, -1}},
        {"dump", {K::Dump, -1}},
    };
    return table;
}

// strtof also accepts "inf" and "nan" and turns an overflow such as 1e50 into infinity; isfinite
// rejects all three.
bool toNumber(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == '\0' && std::isfinite(out);
}

}  // namespace

bool ScenarioScript::parse(const std::string& text, std::string& error) {
    // The object can be parsed again. After a failure the list holds the commands before the bad
    // line.
    commands_.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted too, so messages give the line as an editor shows
        // it.
        ++number;
        std::istringstream words(line);
        std::vector<std::string> parts;
        // A word that starts with '#' begins a comment running to the end of the line.
        for (std::string w; words >> w && w[0] != '#';) parts.push_back(w);
        if (parts.empty()) continue;
        // It returns false so that a check can report and leave in one statement.
        auto fail = [&](const std::string& message) {
            error = std::to_string(number) + ": " + message + ": " + line;
            return false;
        };
        auto shape = shapes().find(parts[0]);
        if (shape == shapes().end()) return fail("unknown command");
        ScenarioCommand command;
        command.kind = shape->second.kind;
        command.line = number;
        const std::size_t args = parts.size() - 1;
        if (shape->second.numbers < 0) {
            if (args != 1) return fail("expects one word");
            command.text = parts[1];
            if (command.kind == ScenarioCommand::Kind::Network) {
                if (command.text != "on" && command.text != "off") return fail("network takes on or off");
            } else if (command.kind == ScenarioCommand::Kind::Ad) {
                if (command.text == "finish") {
                    // Finishing a video is an action and not a switch, so it gets its own kind.
                    command.kind = ScenarioCommand::Kind::AdFinish;
                } else if (command.text == "ready" || command.text == "none") {
                    // With the words rewritten to on and off, the runner tests both switches in
                    // the same way.
                    command.text = command.text == "ready" ? "on" : "off";
                } else {
                    return fail("ad takes ready, none or finish");
                }
            }
        } else {
            if (args != static_cast<std::size_t>(shape->second.numbers)) {
                return fail("expects " + std::to_string(shape->second.numbers) + " numbers");
            }
            for (std::size_t i = 1; i < parts.size(); ++i) {
                float value = 0;
                if (!toNumber(parts[i], value)) return fail("not a number '" + parts[i] + "'");
                command.numbers.push_back(value);
            }
            // Both timed commands end with their seconds: "swipe 0 0 10 10 0.5" has 0.5 at the
            // back. Zero is allowed, and coordinates may be negative.
            const bool timed = command.kind == ScenarioCommand::Kind::Wait || command.kind == ScenarioCommand::Kind::Swipe;
            if (timed && command.numbers.back() < 0) return fail("negative time");
        }
        commands_.push_back(std::move(command));
    }
    return true;
}
