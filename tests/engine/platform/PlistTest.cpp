/*
 * Tests the plist writer and reader against each other, against fixed texts and against Python's
 * plistlib as an independent implementation. Values go either straight through Plist::serialize
 * and Plist::parse, or through the director's file helper, which adds a file and the log lines.
 * One sample with every kind of value serves the round trip, the Python check and the truncation
 * test, while a table of awkward strings pairs each text with the form that survives writing. A
 * refused document comes back empty together with a reason. The tests that run Python need python3
 * on the path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sys/wait.h>

#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "support/Stage.h"

using engine::Plist;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }

std::string fixture(const std::string& name) { return std::string(WHIRLIGO_TEST_DATA_DIR) + "/plist/" + name; }

// The body is inserted as it stands, without escaping, so that callers can pass broken or unusual
// markup on purpose.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// Built anew at each call, so a test can compare against an untouched copy. The entries sit where
// a writer easily goes wrong: both ends of the 64-bit range, the largest and smallest doubles, a
// negative zero, and 3.0, which must stay a real and not turn into an integer. The "\r\n" matters
// because an XML parser turns a bare carriage return into a newline unless it is written as a
// reference.
ValueMap everyKind() {
    return ValueMap{
        {"name", Value("旋转陀螺 — 中文")},
        {"markup", Value("a < b && c > d \"q\" 'a' ]]> <!-- -->")},
        {"spaces", Value("  lead and trail  ")},
        {"lines", Value("one\r\ntwo\tthree\n")},
        {"empty", Value("")},
        {"zero", Value(0)},
        {"big", Value(std::numeric_limits<std::int64_t>::max())},
        {"small", Value(std::numeric_limits<std::int64_t>::min())},
        {"ratio", Value(0.1)},
        {"third", Value(1.0 / 3.0)},
        {"huge", Value(1.7976931348623157e308)},
        {"denormal", Value(5e-324)},
        {"negativeZero", Value(-0.0)},
        {"whole", Value(3.0)},
        {"on", Value(true)},
        {"off", Value(false)},
        {"list", Value(ValueVector{Value(1), Value("two"), Value(2.5), Value(false), Value(ValueVector{}),
                                   Value(ValueMap{{"k", Value("v")}})})},
        {"nested", Value(ValueMap{{"inner", Value(ValueMap{{"deep", Value(ValueVector{Value(ValueMap{})})}})}})},
    };
}

// Runs python3 with `script`, giving it `path` as its one argument; the exit status.
int runPython(const std::string& script, const std::string& path) {
    std::string scriptPath = path + ".py";
    std::ofstream(scriptPath) << script;
    // Quotes keep paths with spaces in one piece, and 2>&1 sends Python's traceback down the pipe
    // as well.
    std::string command = "python3 '" + scriptPath + "' '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    // Whatever Python prints is passed on to stderr, so the message of a failed assert appears in
    // the test output.
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) std::fputs(buf, stderr);
    int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code. A child ended by a signal gives -1, which
    // callers see as a failure because they expect 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Plist, EveryKindWrittenByUsReadsBackEqual) {
    testing_support::Stage stage;
    const std::string path = stage.writableDir().string() + "/all.plist";
    ASSERT_TRUE(files().writeValueMapToFile(everyKind(), path));
    ValueMap back = files().getValueMapFromFile(path);
    EXPECT_EQ(back, everyKind());
    // -0.0 and 0.0 compare equal as doubles, so a lost sign needs its own check.
    EXPECT_TRUE(std::signbit(back["negativeZero"].asDouble()));
    EXPECT_TRUE(stage.logLines().empty());
}

TEST(Plist, ArrayRootRoundTripsAndNullsAreLeftOut) {
    // XML plists have no null. The one in the middle disappears and leaves two elements, and
    // "gone" disappears together with its key.
    ValueVector list{Value(1), Value(), Value(ValueMap{{"gone", Value()}, {"kept", Value(2)}})};
    Value back;
    ASSERT_TRUE(Plist::parse(Plist::serialize(Value(list)), back));
    EXPECT_EQ(back, Value(ValueVector{Value(1), Value(ValueMap{{"kept", Value(2)}})}));
}

TEST(Plist, RealsUseTheShortestTextThatReadsBackEqual) {
    struct Case {
        double value;
        const char* text;
    };
    // 0.10000000000000001 would read back as the same double as 0.1, so the text itself is
    // compared to catch needless digits.
    const Case cases[] = {{0.1, "<real>0.1</real>"}, {1e21, "<real>1e+21</real>"}, {2.5, "<real>2.5</real>"}};
    for (const auto& c : cases) {
        EXPECT_NE(Plist::serialize(Value(c.value)).find(c.text), std::string::npos) << c.text;
    }
    engine::Random random;
    // A fixed seed makes a failure repeatable.
    random.seed(7);
    for (int i = 0; i < 2000; ++i) {
        // With nextDouble in [0, 1), this gives numbers from -0.5 to 0.5 scaled by powers of two
        // from -100 to 99. A draw of 0.25 for the exponent gives 50 - 100 = -50.
        double d = std::ldexp(random.nextDouble() - 0.5, static_cast<int>(random.nextDouble() * 200) - 100);
        Value back;
        ASSERT_TRUE(Plist::parse(Plist::serialize(Value(d)), back));
        // Compared exactly, without a tolerance, because the text has to name the very same
        // double.
        ASSERT_EQ(back.asDouble(), d);
    }
}

TEST(Plist, OurOutputIsAStandardDocumentThatPlistlibReads) {
    testing_support::Stage stage;
    const std::string path = stage.writableDir().string() + "/ours.plist";
    ASSERT_TRUE(files().writeValueMapToFile(everyKind(), path));
    std::string text = files().getStringFromFile(path);
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                         "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n",
                         0),
              0u);
    // The script compares types as well as values, because in Python 3 == 3.0 and 1 == True would
    // hide a value written as the wrong kind. The first assert that fails ends Python with a
    // non-zero status.
    const std::string check = R"(import plistlib, sys, math
d = plistlib.load(open(sys.argv[1], 'rb'))
assert d['name'] == '旋转陀螺 — 中文', d['name']
assert d['markup'] == 'a < b && c > d "q" \'a\' ]]> <!-- -->', d['markup']
assert d['spaces'] == '  lead and trail  ' and d["lines"] == "one\r\ntwo\tthree\n" and d['empty'] == ''
assert d['big'] == 2**63 - 1 and d['small'] == -2**63 and d['zero'] == 0
assert d['ratio'] == 0.1 and d['third'] == 1/3 and d['huge'] == 1.7976931348623157e308
assert d['denormal'] == 5e-324 and math.copysign(1, d['negativeZero']) < 0 and d['whole'] == 3.0
assert type(d['whole']) is float and type(d['big']) is int
assert d['on'] is True and d['off'] is False
assert d['list'] == [1, 'two', 2.5, False, [], {'k': 'v'}], d['list']
assert d['nested'] == {'inner': {'deep': [{}]}}
)";
    EXPECT_EQ(runPython(check, path), 0);
}

TEST(Plist, FixtureWrittenByPlistlibReadsCorrectly) {
    testing_support::Stage stage;
    ValueMap d = files().getValueMapFromFile(fixture("python_written.plist"));
    EXPECT_EQ(d["name"], Value("旋转陀螺"));
    EXPECT_EQ(d["escaped"], Value("a < b && c > d \"quoted\" 'single'"));
    EXPECT_EQ(d["spaces"], Value("  padded  "));
    EXPECT_EQ(d["empty"], Value(""));
    EXPECT_EQ(d["count"], Value(42));
    EXPECT_EQ(d["negative"], Value(-7));
    EXPECT_EQ(d["big"], Value(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(d["small"], Value(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(d["ratio"], Value(0.1));
    EXPECT_EQ(d["third"], Value(1.0 / 3.0));
    EXPECT_EQ(d["tiny"], Value(5e-324));
    EXPECT_EQ(d["whole"], Value(3.0));
    EXPECT_EQ(d["on"], Value(true));
    EXPECT_EQ(d["off"], Value(false));
    // A date has no kind of its own here and arrives as its text.
    EXPECT_EQ(d["when"], Value("2026-01-01T12:00:00Z"));
    // Binary data stays base64 text, without the line breaks and indentation it has in the file.
    EXPECT_EQ(d["blob"].asString().rfind("c3Bpbm5lci1ieXRlc3", 0), 0u);
    EXPECT_EQ(d["blob"].asString().find_first_of(" \t\n"), std::string::npos);
    ValueVector models = d["models"].asValueVector();
    // Has to hold before the elements are indexed.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0], Value(ValueMap{{"id", Value(1)}, {"series", Value("风")}, {"price", Value(1.5)},
                                        {"owned", Value(true)}}));
    EXPECT_EQ(models[1].asValueMap().at("tags"), Value(ValueVector{Value("fast"), Value("rare")}));
    EXPECT_EQ(d["nested"], Value(ValueMap{{"inner", Value(ValueMap{{"deep", Value(ValueVector{
        Value(1), Value(ValueVector{Value(2), Value(ValueVector{Value(3)})}), Value(ValueMap{})})}})}}));
    EXPECT_EQ(d["emptyList"], Value(ValueVector{}));
    // Exactly the 19 keys looked up above. Since operator[] adds keys that are absent, an absent
    // one would have failed its own comparison, and a larger size means that the file holds a key
    // nobody checked.
    EXPECT_EQ(d.size(), 19u);
    EXPECT_TRUE(stage.logLines().empty());

    ValueVector list = files().getValueVectorFromFile(fixture("python_array.plist"));
    EXPECT_EQ(list, (ValueVector{Value(1), Value("two"), Value(3.5), Value(ValueMap{{"four", Value(4)}})}));
}

TEST(Plist, BrokenFilesReadAsEmptyWithOneLineNamingTheFile) {
    testing_support::Stage stage;
    const std::string dir = stage.writableDir().string() + "/";
    // Tells where the file of a row comes from: the test data folder, a text written just before
    // reading, or nowhere at all.
    enum class Source { Fixture, Written, Absent };
    struct Case {
        const char* name;
        Source source;
        std::string text;
        const char* reason;
    };
    // The reasons separate the layers of failure. python_array.plist is a valid plist but its root
    // is an array, so the dictionary reader turns it down. In orphan.plist key "a" is followed
    // directly by key "b", and in lastkey.plist the final key has nothing after it, so both report
    // a missing value.
    const Case cases[] = {
        {"truncated.plist", Source::Fixture, "", "malformed"},
        {"malformed.plist", Source::Fixture, "", "malformed"},
        {"python_array.plist", Source::Fixture, "", "does not hold a dictionary"},
        {"missing.plist", Source::Absent, "", "cannot read"},
        {"empty.plist", Source::Written, "", "malformed"},
        {"notxml.plist", Source::Written, "gold=100\n", "malformed"},
        {"noplist.plist", Source::Written, "<?xml version=\"1.0\"?><dict><key>a</key><integer>1</integer></dict>",
         "not <plist>"},
        {"novalue.plist", Source::Written, wrap(""), "holds no value"},
        {"badint.plist", Source::Written, wrap("<dict><key>a</key><integer>12abc</integer></dict>"), "bad integer"},
        {"badreal.plist", Source::Written, wrap("<dict><key>a</key><real>1.5.2</real></dict>"), "bad real"},
        {"orphan.plist", Source::Written, wrap("<dict><key>a</key><key>b</key><integer>1</integer></dict>"), "no value"},
        {"lastkey.plist", Source::Written, wrap("<dict><key>a</key><integer>1</integer><key>b</key></dict>"), "no value"},
        {"keyless.plist", Source::Written, wrap("<dict><integer>1</integer></dict>"), "without a key"},
    };
    for (const auto& c : cases) {
        const std::string path = c.source == Source::Fixture ? fixture(c.name) : dir + c.name;
        if (c.source == Source::Written) {
            ASSERT_TRUE(files().writeStringToFile(c.text, path));
        }
        // Emptied for each row, after the file is written, so the single line expected below comes
        // from the read.
        stage.clearLog();
        EXPECT_TRUE(files().getValueMapFromFile(path).empty()) << c.name;
        ASSERT_EQ(stage.logLines().size(), 1u) << c.name;
        const std::string& line = stage.logLines()[0];
        EXPECT_NE(line.find(path), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

TEST(Plist, EveryTruncationOfAValidFileReadsAsEmpty) {
    testing_support::Stage stage;
    std::string text = Plist::serialize(Value(everyKind()));
    // Points just past the closing tag. The newline after it is left out, because a text that
    // lacks only the newline is still complete.
    const std::size_t end = text.rfind("</plist>") + std::string("</plist>").size();
    // Tries every seventh length, beginning with the empty text. Each cut is below end, so the
    // closing tag is missing at least its last character.
    for (std::size_t cut = 0; cut < end; cut += 7) {
        Value out;
        std::string error;
        ASSERT_FALSE(Plist::parse(text.substr(0, cut), out, &error)) << "cut at " << cut;
        // A failed parse must not leave a half-built tree in the output.
        EXPECT_TRUE(out.isNull());
        EXPECT_FALSE(error.empty());
    }
}

TEST(Plist, UnknownElementsAreSkippedAndKnownOnesKept) {
    Value out;
    // The unknown uid takes its key "a" with it, and mystery, standing between pairs, does not
    // upset the pairing of keys and values. A comment inside a string splits it in the markup but
    // not in the result, so x and y join to "xy".
    ASSERT_TRUE(Plist::parse(wrap("<dict>"
                                  "<key>a</key><uid>3</uid>"
                                  "<key>b</key><integer> 0x1F </integer>"
                                  "<!-- a note --><mystery/>"
                                  "<key>c</key><array><set/><real>+2.5</real><string>x<!-- c -->y</string></array>"
                                  "<key>d</key><string><![CDATA[<raw & text>]]></string>"
                                  "<key>e</key><integer>18446744073709551615</integer>"
                                  "</dict>"),
                             out));
    // 0x1F is 1 * 16 + 15 = 31, with the spaces around it dropped. 18446744073709551615 is above
    // the largest signed 64-bit integer and therefore becomes a real.
    EXPECT_EQ(out, Value(ValueMap{{"b", Value(31)},
                                  {"c", Value(ValueVector{Value(2.5), Value("xy")})},
                                  {"d", Value("<raw & text>")},
                                  {"e", Value(18446744073709551615.0)}}));
}

TEST(Plist, HostileNestingIsRefusedNotRecursedInto) {
    std::string deep;
    // Opening and closing tags balance, so the text is well formed and depth is the one ground for
    // refusal. A reader that called itself for each of the 100000 levels could run out of stack.
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    Value out;
    std::string error;
    EXPECT_FALSE(Plist::parse(wrap(deep), out, &error));
    EXPECT_FALSE(error.empty());
}

namespace {

std::string hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    // Unsigned, because a plain char may be negative from 0x80 upwards and would index before the
    // digits. The byte 0x1F gives 1 and 15, written "1f".
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The UTF-8 bytes of U+FFFD, the replacement character. As a literal of its own it joins its
// neighbours and also ends the hex escape: in FFFD "b" the letter stays a letter, while \xBDb
// would be read as one longer escape.
#define FFFD "\xEF\xBF\xBD"

struct NastyCase {
    std::string text;
    std::string written;  // what XML can carry of it
};

// Ill-formed bytes are replaced by maximal parts. E6 97 is the start of a valid character and
// becomes one mark, while in C0 AF neither byte can begin one, which makes two. U+FFFE and U+FFFF
// are well-formed UTF-8 but not XML characters, so each becomes one mark. The text with a zero
// byte gives its length, since it would otherwise end at the zero. A replacement character already
// in the text stays and is not counted as a change.
const NastyCase kNasty[] = {
    {"tab\tnewline\ncr\rcrlf\r\n", "tab\tnewline\ncr\rcrlf\r\n"},
    {std::string("nul\0in", 6), "nul" FFFD "in"},
    {"\x01\x08\x0B\x0C\x0E\x1F", FFFD FFFD FFFD FFFD FFFD FFFD},
    {"del \x7F and C1 \xC2\x85\xC2\x9F", "del \x7F and C1 \xC2\x85\xC2\x9F"},
    {"lone continuation \x80!", "lone continuation " FFFD "!"},
    {"cut short \xE6\x97", "cut short " FFFD},
    {"overlong \xC0\xAF", "overlong " FFFD FFFD},
    {"surrogate \xED\xA0\x80", "surrogate " FFFD FFFD FFFD},
    {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF " FFFD FFFD FFFD FFFD},
    {"noncharacters \xEF\xBF\xBE \xEF\xBF\xBF", "noncharacters " FFFD " " FFFD},
    {"\xFF\xFE", FFFD FFFD},
    {"markup <&>]]> \x1B[0m", "markup <&>]]> " FFFD "[0m"},
    {"&#1; as typed", "&#1; as typed"},
    {"emoji \xF0\x9F\x98\x80, 中文, " FFFD, "emoji \xF0\x9F\x98\x80, 中文, " FFFD},
};

}  // namespace

TEST(Plist, NastyTextIsWrittenAsAWellFormedDocumentThatPlistlibReads) {
    testing_support::Stage stage;
    ValueMap values;
    ValueMap keys;
    for (std::size_t i = 0; i < std::size(kNasty); ++i) {
        const std::string n = std::to_string(i);
        values["case" + n] = Value(kNasty[i].text);
        // The original bytes travel as hex, since XML cannot carry them, and Python works out the
        // expected text from them.
        values["original" + n] = Value(hex(kNasty[i].text));
        // The same texts serve as keys too, with their index as the value, so keys are shown to be
        // treated like strings.
        keys[kNasty[i].text] = Value(static_cast<int>(i));
    }
    values["keys"] = Value(keys);
    const std::string path = stage.writableDir().string() + "/nasty.plist";
    ASSERT_TRUE(files().writeValueMapToFile(values, path));
    // One line sums up the whole document instead of one for each replaced character.
    ASSERT_EQ(stage.logLines().size(), 1u);
    // 23 replacements in the texts, and the same again in the keys.
    EXPECT_EQ(stage.logLines().front().rfind("Plist: 46 characters that XML cannot carry", 0), 0u)
        << stage.logLines().front();

    // Python decodes the original bytes itself ("replace" takes the maximal ill-formed parts) and
    // replaces what XML 1.0 has no character for, so the mapping is checked against a second
    // implementation.
    const std::string check = R"(import plistlib, sys, re
d = plistlib.load(open(sys.argv[1], 'rb'))
bad = re.compile('[^\t\n\r\u0020-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]')
keys = {}
for name, value in d.items():
    if not name.startswith('case'):
        continue
    n = name[4:]
    expected = bad.sub('\ufffd', bytes.fromhex(d['original' + n]).decode('utf-8', 'replace'))
    assert value == expected, (n, value, expected)
    keys[expected] = int(n)
assert d['keys'] == keys, (d['keys'], keys)
)";
    // Run before our own reader, so a mistake shared by the writer and the reader cannot hide.
    EXPECT_EQ(runPython(check, path), 0);

    ValueMap back = files().getValueMapFromFile(path);
    ValueMap writtenKeys;
    for (std::size_t i = 0; i < std::size(kNasty); ++i) {
        EXPECT_EQ(back["case" + std::to_string(i)], Value(kNasty[i].written)) << i;
        // The written forms all differ, so no two cases fall onto one key here. Colliding keys are
        // covered by the next test.
        writtenKeys[kNasty[i].written] = Value(static_cast<int>(i));
    }
    EXPECT_EQ(back["keys"], Value(writtenKeys));
}

TEST(Plist, WhatTheReaderGivesIsWhatTheWriterWritesBack) {
    struct Case {
        const char* what;
        std::string body;
        Value expected;
    };
    // A reference to a control character is replaced just like the raw byte, but &#9; is a tab,
    // which XML allows, and stays. In C3 ( the first byte expects a continuation that does not
    // come, so it alone becomes a mark and the bracket is kept. 65535 is U+FFFF in decimal.
    const Case cases[] = {
        {"references to control characters", "<dict><key>k&#1;</key><string>a&#x1F;b&#9;</string></dict>",
         Value(ValueMap{{"k" FFFD, Value("a" FFFD "b\t")}})},
        {"bytes that are not UTF-8", "<array><string>\xC3(\xFF</string></array>",
         Value(ValueVector{Value(FFFD "(" FFFD)})},
        {"references to noncharacters", "<array><string>&#xFFFE;&#65535;</string></array>",
         Value(ValueVector{Value(FFFD FFFD)})},
    };
    for (const Case& c : cases) {
        Value read;
        ASSERT_TRUE(Plist::parse(wrap(c.body), read)) << c.what;
        EXPECT_EQ(read, c.expected) << c.what;
        Value again;
        // What the reader returned already holds nothing but text the writer can carry, so a
        // second trip must change nothing.
        ASSERT_TRUE(Plist::parse(Plist::serialize(read), again)) << c.what;
        EXPECT_EQ(again, read) << c.what;
    }

    // Keys that come out alike: one that needed no change keeps it, else the first in key order.
    Value merged;
    // Both "a" keys turn into "a" with a mark, and \x01 sorts before \x02, so the value 1 stays.
    // "b\x01" also sorts before its rival, but the rival needed no change, so 4 wins over 3.
    ASSERT_TRUE(Plist::parse(Plist::serialize(Value(ValueMap{{"a\x02", Value(2)}, {"a\x01", Value(1)},
                                                             {"b\x01", Value(3)}, {"b" FFFD, Value(4)}})),
                             merged));
    EXPECT_EQ(merged, Value(ValueMap{{"a" FFFD, Value(1)}, {"b" FFFD, Value(4)}}));
}

#undef FFFD
