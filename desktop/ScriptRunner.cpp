/*
 * Plays parsed commands against the host as a state machine that advances once per frame. Each
 * call first continues what earlier frames left open, in the order tap, swipe, wait, settle, and
 * then runs new commands until one of them needs a frame to pass. True asks for another frame;
 * false means the script has finished or a command failed, and only the error text tells these
 * apart.
 */
#include "ScriptRunner.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest frame: 0.5 s gives 30, and 0.008 s gives 0.48, so none.
long framesFor(float seconds) { return std::lround(static_cast<double>(seconds) * 60.0); }

}  // namespace

bool ScriptRunner::beforeFrame(std::string& error) {
    if (tapPending_) {
        // A tap lasts one frame, so the touch is seen down before it goes up.
        host_.touchUp(tapAt_);
        tapPending_ = false;
    }
    if (swipe_) {
        const auto& n = swipe_->numbers;
        // Counting before dividing makes the first move leave the start point and the last one
        // reach t = 1. With 30 frames, t runs from 1/30 to 30/30.
        ++swipeDone_;
        const float t = static_cast<float>(swipeDone_) / static_cast<float>(swipeFrames_);
        const engine::Vec2 at(n[0] + (n[2] - n[0]) * t, n[1] + (n[3] - n[1]) * t);
        host_.touchMove(at);
        if (swipeDone_ < swipeFrames_) return true;
        host_.touchUp(engine::Vec2(n[2], n[3]));
        swipe_ = nullptr;
    }
    if (framesLeft_ > 0) {
        --framesLeft_;
        return true;
    }
    if (settling_) {
        // Each request ends within the client's timeout, so this wait is bounded.
        if (host_.pendingReplies() > 0) {
            host_.letTimePass();
            return true;
        }
        settling_ = false;
    }
    while (next_ < script_.commands().size()) {
        // The index moves on before the command runs, so no command runs twice. A swipe keeps a
        // pointer to its command, so the script must not be parsed again while it plays.
        const ScenarioCommand& command = script_.commands()[next_++];
        using K = ScenarioCommand::Kind;
        switch (command.kind) {
            case K::Wait:
                // The frame after this call already counts. A wait of 0.05 s is 3 frames: one is
                // used here and two by later calls. A wait that rounds to 0 goes straight on to
                // the next command.
                framesLeft_ = framesFor(command.numbers[0]);
                if (framesLeft_ > 0) {
                    --framesLeft_;
                    return true;
                }
                break;
            case K::Tap:
                tapAt_ = engine::Vec2(command.numbers[0], command.numbers[1]);
                host_.touchDown(tapAt_);
                tapPending_ = true;
                return true;
            case K::Settle:
                settling_ = true;
                // One frame runs before the first look at the pending replies, so requests started
                // during it are waited for as well.
                return true;
            case K::Swipe:
                host_.touchDown(engine::Vec2(command.numbers[0], command.numbers[1]));
                swipe_ = &command;
                // At least one frame keeps the division by swipeFrames_ valid for a swipe of 0 s.
                swipeFrames_ = std::max(1L, framesFor(command.numbers[4]));
                swipeDone_ = 0;
                return true;
            default:
                if (!runInstant(command, error)) return false;
        }
    }
    return tapPending_;
}

bool ScriptRunner::runInstant(const ScenarioCommand& command, std::string& error) {
    using K = ScenarioCommand::Kind;
    // Commands without coordinates have no numbers to index.
    const engine::Vec2 at = command.numbers.size() >= 2 ? engine::Vec2(command.numbers[0], command.numbers[1]) : engine::Vec2();
    bool ok = true;
    switch (command.kind) {
        case K::Down: host_.touchDown(at); break;
        case K::Move: host_.touchMove(at); break;
        case K::Up: host_.touchUp(at); break;
        case K::Background: host_.background(); break;
        case K::Foreground: host_.foreground(); break;
        case K::Network: host_.setNetwork(command.text == "on"); break;
        case K::Ad: host_.setAdReady(command.text == "on"); break;
        case K::AdFinish: ok = host_.finishVideo(); break;
        case K::Screenshot: ok = host_.screenshot(command.text); break;
        case K::Dump: ok = host_.dump(command.text); break;
        default: break;
    }
    if (!ok) error = std::to_string(command.line) + ": command failed";
    return ok;
}
