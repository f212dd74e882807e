#pragma once

#include <string>
#include <vector>

/// A scenario for a scripted run: one command a line, coordinates in design units, time in
/// seconds, blank lines ignored; a word starting with '#' begins a comment to the end of the line.
///
///   wait S | tap X Y | swipe X1 Y1 X2 Y2 S | down X Y | move X Y | up X Y
///   background | foreground | network on|off | ad ready|none | ad finish
///   settle | screenshot FILE | dump FILE
struct ScenarioCommand {
    enum class Kind { Wait, Tap, Swipe, Down, Move, Up, Background, Foreground, Network, Ad, AdFinish, Settle, Screenshot, Dump };
    Kind kind = Kind::Wait;
    int line = 0;
    /// Coordinates and seconds, in the order written.
    std::vector<float> numbers;
    /// A file name, or the network / ad switch as "on"/"off".
    std::string text;
};

class ScenarioScript {
public:
    /// Parses the whole text; false with "LINE: message" in `error` at the first bad line.
    bool parse(const std::string& text, std::string& error);
    [[nodiscard]] const std::vector<ScenarioCommand>& commands() const { return commands_; }

private:
    std::vector<ScenarioCommand> commands_;
};
