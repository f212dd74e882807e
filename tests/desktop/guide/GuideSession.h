#pragma once

#include <map>
#include <string>
#include <vector>

#include "desktop/PlayerTest.h"

namespace testing_support {

/// A moment of the guide's first session where the script may be interrupted: its name and
/// the part of the script that leads there from the moment before.
struct SessionMoment {
    const char* name;
    const char* leadingPart;
};

/// A new game played through the guide with the player's script, only with touches where the
/// guide shows things (from the Home screen; the welcome pages are FirstSession's), with extra
/// script text slipped in at some moments.
class GuideSession : public PlayerTest {
public:
    /// The moments in the session's order; "end" is the last.
    static const std::vector<SessionMoment>& moments();
    /// The whole session, with `extra[name]` run right when moment `name` is reached.
    static std::string script(const std::map<std::string, std::string>& extra);

protected:
    /// Plays the script on a new game; false with the reason when the player fails.
    ::testing::AssertionResult play(const std::string& scenario) const;
    /// The guide is finished, spinner 10001 was upgraded, slot 0 is unlocked and holds a spinner.
    ::testing::AssertionResult guideFinished() const;
};

}  // namespace testing_support
