// The level runner's script: commands with their arguments and line numbers, and each bad line refused with
// the number of the line and what is wrong with it.
#include "shell/LevelRunnerScript.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Kind = LevelRunnerCommand::Kind;

// Parses one text holding ten commands, then checks the kinds in order and samples the frames,
// line numbers, arguments and path. A command added to the text needs its kind at the same
// position in the list, and shifts the fixed indices used below it.
TEST(LevelRunnerScriptTest, EveryCommandIsReadWithItsFrameArgumentsAndLine)
{
    // The layout is part of the test: a whole-line comment, a blank line, a comment after a
    // command, leading spaces, and a last line without a newline. Two commands share frame 0 and
    // two share frame 10, so equal frames must be accepted.
    const std::string text = "# a comment, then a blank line\n"
                             "\n"
                             "0 tap 512 384.5\n"
                             "0 call_wave   # calls the first wave\n"
                             "  10 area_damage -20 540 80 1000\n"
                             "10 pause\n20 resume\n30 back\n40 background\n41 foreground\n"
                             "50 screenshot /tmp/shot.png\n"
                             "60 end";
    std::vector<LevelRunnerCommand> commands;
    std::string error;
    ASSERT_TRUE(LevelRunnerScript::parse(text, commands, error)) << error;

    const std::vector<Kind> kinds = {Kind::Tap,  Kind::CallWave,   Kind::AreaDamage, Kind::Pause,
                                     Kind::Resume, Kind::Back,     Kind::Background, Kind::Foreground,
                                     Kind::Screenshot, Kind::End};
    // Stops the test on a wrong count, because the loop and the checks after it index up to
    // commands[9] and would read past the end of a shorter list.
    ASSERT_EQ(commands.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(commands[i].kind, kinds[i]) << i;
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_FLOAT_EQ(commands[0].args[0], 512.0f);
    EXPECT_FLOAT_EQ(commands[0].args[1], 384.5f);
    EXPECT_EQ(commands[2].frame, 10);
    EXPECT_EQ(commands[2].line, 5);
    EXPECT_FLOAT_EQ(commands[2].args[0], -20.0f);
    EXPECT_FLOAT_EQ(commands[2].args[3], 1000.0f);
    EXPECT_EQ(commands[8].path, "/tmp/shot.png");
    // The last line has no newline after it, so this also shows that the end of the text closes a
    // command.
    EXPECT_EQ(commands[9].frame, 60);
    EXPECT_STREQ(LevelRunnerScript::name(Kind::AreaDamage), "area_damage");
}

// The four touch commands each carry one point, x in args[0] and y in args[1]. The same vector and
// error string are then passed again to lines with too few numbers, too many, and a word in place
// of a number.
TEST(LevelRunnerScriptTest, OneFingerIsPressedMovedLiftedOrCancelledAtAPoint)
{
    std::vector<LevelRunnerCommand> commands;
    std::string error;
    ASSERT_TRUE(LevelRunnerScript::parse("5 down 990 730\n6 move 900.5 700\n7 up 900 700\n8 cancel 1 2\n",
                                         commands, error))
        << error;
    const std::vector<Kind> kinds = {Kind::Down, Kind::Move, Kind::Up, Kind::Cancel};
    ASSERT_EQ(commands.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(commands[i].kind, kinds[i]) << i;
    EXPECT_FLOAT_EQ(commands[1].args[0], 900.5f);
    EXPECT_FLOAT_EQ(commands[1].args[1], 700.0f);
    EXPECT_STREQ(LevelRunnerScript::name(Kind::Cancel), "cancel");
    for (const char* bad : {"1 down 5", "1 move 1 2 3", "1 up x 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(LevelRunnerScript::parse(bad, commands, error));
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

// Puts each bad line into an otherwise good script and checks two things: that the message opens
// with the right line number, and that it contains the reason.
TEST(LevelRunnerScriptTest, BadLinesAreRefusedWithTheirNumber)
{
    struct Case {
        const char* line;
        // Only a part of the message, looked for anywhere in it, so several rows can share a short
        // reason such as "modifier takes a target".
        const char* reason;
    };
    // Rows that test something other than the frame use frame 12, between the 10 before and the 20
    // after, so the order rule cannot be what refuses them. The "5 end" row is the one that goes
    // backwards, from 10 to 5.
    const Case cases[] = {
        {"x tap 1 2", "\"x\" is not a frame number"},
        {"-1 pause", "\"-1\" is not a frame number"},
        {"1000000001 pause", "is not a frame number"},
        {"12", "a command must follow the frame"},
        {"12 jump", "unknown command \"jump\""},
        {"12 tap 1", "tap takes 2 numbers, not 1"},
        {"12 tap 1 2 3", "tap takes 2 numbers, not 3"},
        {"12 tap 1 y", "\"y\" is not a number"},
        {"12 tap nan 2", "\"nan\" is not a number"},
        {"12 pause now", "pause takes 0 numbers, not 1"},
        {"12 area_damage 1 2 80", "area_damage takes 4 numbers, not 3"},
        {"12 area_damage 1 2 80.5 10", "\"80.5\" is not a whole number"},
        {"12 area_damage 1 2 80 -10", "\"-10\" is not a whole number"},
        {"12 screenshot", "screenshot takes one file path"},
        {"12 screenshot a b", "screenshot takes one file path"},
        {"5 end", "frame 5 comes before the previous line's frame 10"},
        {"12 modifier hero", "modifier takes a target (enemy:N, ally:N, tower:N, soldier:N from 1, figure:TYPE or hero) and a commons key"},
        {"12 modifier hero poison extra", "modifier takes a target"},
        {"12 modifier enemy:0 poison", "modifier takes a target"},
        {"12 modifier tower:x poison", "modifier takes a target"},
        {"12 modifier enemy: poison", "modifier takes a target"},
        {"12 modifier boss poison", "modifier takes a target"},
        {"12 modifier soldier:0 poison", "modifier takes a target"},
        {"12 modifier ally:0 poison", "modifier takes a target"},
        {"12 modifier figure: poison", "modifier takes a target"},
        {"12 report now", "report takes 0 numbers, not 1"},
        {"12 tower 0 upgrade_tower", "tower takes a holder index"},
        {"12 tower 0 upgrade_tower a b", "tower takes a holder index"},
        {"12 tower -1 sell_tower holder", "tower takes a holder index"},
        {"12 tower first sell_tower holder", "tower takes a holder index"},
        // A comment starts only at the start of a word.
        {"12 tap 1 2#x", "\"2#x\" is not a number"},
        {"12 call_wave# early", "unknown command \"call_wave#\""},
    };
    for (const Case& c : cases) {
        std::vector<LevelRunnerCommand> commands;
        std::string error;
        EXPECT_FALSE(LevelRunnerScript::parse("# header\n10 pause\n" + std::string(c.line) + "\n20 end\n", commands, error))
            << c.line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A NUL byte ends the text the number readers see: "1", NUL, "0" would run at frame 1.
TEST(LevelRunnerScriptTest, ALineHoldingANulByteIsRefusedWithItsNumber)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after a NUL, which a plain literal would lose on conversion to
    // a string. The pieces are joined with + because digits straight after \0 would belong to the
    // escape: "\05" is one byte of value 5, not a NUL and a 5.
    for (const std::string& line : {"1\0"s + "0 end", "12 tap 1\0"s + "5 2", "12 call_wave\0"s, "12 pause \0"s}) {
        std::vector<LevelRunnerCommand> commands;
        std::string error;
        EXPECT_FALSE(LevelRunnerScript::parse("# header\n10 pause\n" + line + "\n20 end\n", commands, error));
        // The whole message is compared here, not a part of it.
        EXPECT_EQ(error, "line 3: a NUL byte in a command");
    }
    // What a comment holds is never read.
    std::vector<LevelRunnerCommand> commands;
    std::string error;
    // No split is needed in this literal, since b is not an octal digit and cannot extend the
    // escape.
    ASSERT_TRUE(LevelRunnerScript::parse("10 pause # a\0b\n20 end\n"s, commands, error)) << error;
    EXPECT_EQ(commands.size(), 2u);
}

// A modifier's target is kept as written, kind and number together, and its key goes into path,
// the field that holds the file for screenshot.
TEST(LevelRunnerScriptTest, ModifierLinesNameTheirTargetAndCommonsKey)
{
    std::vector<LevelRunnerCommand> commands;
    std::string error;
    ASSERT_TRUE(LevelRunnerScript::parse("5 modifier enemy:3 modifier_poison\n6 modifier tower:12 shield\n"
                                         "7 modifier hero heal # a comment\n8 modifier soldier:2 strike\n"
                                         "9 modifier ally:1 blast\n9 modifier figure:boss_dwarf stun\n10 report\n",
                                         commands, error))
        << error;
    ASSERT_EQ(commands.size(), 7u);
    const char* targets[] = {"enemy:3", "tower:12", "hero", "soldier:2", "ally:1", "figure:boss_dwarf"};
    const char* keys[] = {"modifier_poison", "shield", "heal", "strike", "blast", "stun"};
    // Covers the six modifier lines; the seventh command is the report, checked after the loop.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(commands[i].kind, Kind::Modifier);
        EXPECT_EQ(commands[i].target, targets[i]);
        EXPECT_EQ(commands[i].path, keys[i]);
    }
    EXPECT_EQ(commands[6].kind, Kind::Report);
    EXPECT_EQ(commands[6].frame, 10);
    EXPECT_STREQ(LevelRunnerScript::name(Kind::Modifier), "modifier");
}

// A tower line spreads over three fields: the holder index in args[0], the action in target and
// the key in path. Holder 0 is valid, whereas enemy:0 and the other numbered unit targets are
// refused.
TEST(LevelRunnerScriptTest, TowerLinesNameTheHolderTheActionAndItsKey)
{
    std::vector<LevelRunnerCommand> commands;
    std::string error;
    ASSERT_TRUE(LevelRunnerScript::parse("5 tower 0 upgrade_tower arrow_tower_1\n6 tower 12 move_rally \"\"\n",
                                         commands, error))
        << error;
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, Kind::Tower);
    EXPECT_FLOAT_EQ(commands[0].args[0], 0.0f);
    EXPECT_EQ(commands[0].target, "upgrade_tower");
    EXPECT_EQ(commands[0].path, "arrow_tower_1");
    EXPECT_FLOAT_EQ(commands[1].args[0], 12.0f);
    EXPECT_EQ(commands[1].target, "move_rally");
    EXPECT_EQ(commands[1].path, "") << "\"\" stands for an empty key";
    EXPECT_STREQ(LevelRunnerScript::name(Kind::Tower), "tower");
}

TEST(LevelRunnerScriptTest, AnUnreadableFileIsRefused)
{
    std::vector<LevelRunnerCommand> commands;
    std::string error;
    EXPECT_FALSE(LevelRunnerScript::load("/nonexistent/script.txt", commands, error));
    EXPECT_NE(error.find("cannot read /nonexistent/script.txt"), std::string::npos) << error;
}

// Checks both sides of the size limit, one byte over and exactly at it, and that a folder and a
// device are refused.
TEST(LevelRunnerScriptTest, OnlyRegularFilesUpToTheLimitAreRead)
{
    bqtest::TempDir dir;
    struct Case {
        std::string path;
        std::string says;
    };
    // Sparse: no bytes are written to make it.
    const std::string large = dir.write("large.txt", "60 end\n");
    // Truncating to a greater length extends the file with zero bytes, here to one byte past the
    // limit.
    ASSERT_EQ(::truncate(large.c_str(), LevelRunnerScript::kMaxBytes + 1), 0);
    // The second line is a comment without a newline, so the zeros added next belong to it. After
    // a newline they would form a line of NUL bytes outside a comment, which the parser refuses.
    const std::string atLimit = dir.write("limit.txt", "60 end\n# then zeros to the limit");
    ASSERT_EQ(::truncate(atLimit.c_str(), LevelRunnerScript::kMaxBytes), 0);
    const Case refused[] = {
        {dir.path(), "is not a regular file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
        {large, "is larger than 16777216 bytes"},
    };
    for (const Case& c : refused) {
        std::vector<LevelRunnerCommand> commands;
        std::string error;
        EXPECT_FALSE(LevelRunnerScript::load(c.path, commands, error)) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::vector<LevelRunnerCommand> commands;
    std::string error;
    ASSERT_TRUE(LevelRunnerScript::load(atLimit, commands, error)) << error;
    // Only "60 end" counts; the comment and its padding add no command.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, Kind::End);
}

} // namespace
