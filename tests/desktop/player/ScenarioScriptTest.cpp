/*
 * Pins down how the script parser treats `#`: at the start of a word it opens a comment, inside a
 * word it is an ordinary character. One test feeds lines that must parse and compares the
 * resulting command; the other feeds lines that must fail and compares the whole error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScenarioScript.h"

namespace {

using Kind = ScenarioCommand::Kind;

TEST(ScenarioScript, CommentsRunFromAHashWordToTheEndOfTheLine) {
    // `numbers` and `word` hold the expected arguments; the one a command does not take stays
    // empty.
    struct Case {
        const char* text;
        Kind kind;
        std::vector<float> numbers;
        std::string word;
    };
    const Case cases[] = {
        {"tap 10 20   # comment", Kind::Tap, {10, 20}, ""},
        {"tap 10 20 #no space after the hash", Kind::Tap, {10, 20}, ""},
        {"\twait 1.5\t# tabs around it", Kind::Wait, {1.5f}, ""},
        {"swipe 1 2 3 4 0.5 # with # more # hashes", Kind::Swipe, {1, 2, 3, 4, 0.5f}, ""},
        {"network off # the switch", Kind::Network, {}, "off"},
        {"screenshot shot#1.png", Kind::Screenshot, {}, "shot#1.png"},
        {"screenshot a.png # kept as one word", Kind::Screenshot, {}, "a.png"},
        {"background #", Kind::Background, {}, ""},
        {"settle # until the replies are back", Kind::Settle, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScenarioScript script;
        std::string error;
        ASSERT_TRUE(script.parse(std::string("# heading\n\n   # indented note\n") + c.text + "\n", error)) << error;
        ASSERT_EQ(script.commands().size(), 1u);
        const ScenarioCommand& command = script.commands()[0];
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.line, 4);
        EXPECT_EQ(command.numbers, c.numbers);
        EXPECT_EQ(command.text, c.word);
    }
}

// The comment is dropped before the arguments are counted, so `tap 10 # 20` has one number, yet
// the message quotes the line as written. In `20#` the hash is part of the word, which then fails
// as a number.
TEST(ScenarioScript, ACommentDoesNotHideAMissingOrExtraArgument) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"tap 10 # 20", "1: expects 2 numbers: tap 10 # 20"},
        {"tap 10 20 30 # one too many", "1: expects 2 numbers: tap 10 20 30 # one too many"},
        {"screenshot # file", "1: expects one word: screenshot # file"},
        {"tap 10 20#", "1: not a number '20#': tap 10 20#"},
    };
    for (const Case& c : cases) {
        ScenarioScript script;
        std::string error;
        // The text goes in without a line end, so the last line must be parsed without one too.
        EXPECT_FALSE(script.parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
