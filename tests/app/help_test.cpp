// What a user reads: --help, --version, the manual page, and the answers to
// a mistyped option, all from the built program.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/help.h"
#include "app/options.h"
#include "app/segment.h"
#include "app/show_length.h"
#include "app/show_measure.h"
#include "app/show_parts.h"
#include "tools/recorder.h"
#include "tests/support.h"

namespace {

std::string manual() {
    std::string man = read_text(std::string(SELVA_LUMEN_BUILD_DIR) + "/selva-lumen.6");
    // The roff source writes a hyphen with a backslash before it.
    for (size_t at = man.find("\\-"); at != std::string::npos; at = man.find("\\-", at)) man.erase(at, 1);
    return man;
}

// "--name VALUE" of each option the manual's OPTIONS section lists, in order.
std::vector<std::string> manual_options(const std::string& man) {
    std::vector<std::string> found;
    std::istringstream in(man.substr(man.find(".SH OPTIONS"), man.find(".SH KEYS") - man.find(".SH OPTIONS")));
    bool term = false;
    for (std::string line; std::getline(in, line);) {
        if (term && (line.rfind(".B ", 0) == 0 || line.rfind(".BI ", 0) == 0)) {
            std::string entry = line.substr(line.find(' ') + 1);
            // Roff's font changes and quotes go; what is left reads as --help has it.
            for (const char* code : {"\\fR", "\\fI", "\\fB", "\""})
                for (size_t at = entry.find(code); at != std::string::npos; at = entry.find(code))
                    entry.erase(at, std::string(code).size());
            for (size_t at = entry.find("  "); at != std::string::npos; at = entry.find("  ")) entry.erase(at, 1);
            found.push_back(entry);
        }
        term = line == ".TP";
    }
    return found;
}

// "--name VALUE" of each option --help lists, in order.
std::vector<std::string> help_options(const std::string& help) {
    std::vector<std::string> found;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  --", 0) != 0) continue;
        const size_t end = line.find("  ", 2);
        found.push_back(line.substr(2, end == std::string::npos ? std::string::npos : end - 2));
    }
    return found;
}

TEST(Help, TheManualAndTheReadmeListTheOptionsAsHelpDoes) {
    std::string help;
    ASSERT_TRUE(run_program({SELVA_LUMEN_EXECUTABLE, "--help"}, &help));
    EXPECT_EQ(help, program_help());
    const std::vector<std::string> options = help_options(options_help());
    EXPECT_EQ(options.size(), option_table().size());
    EXPECT_EQ(manual_options(manual()), options);
    // The README shows the same lines in a code block.
    const std::string readme = read_text(std::string(SELVA_LUMEN_SOURCE_DIR) + "/README.md");
    std::istringstream lines(options_help());
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(readme.find("\n  " + line + "\n"), std::string::npos) << line << " is not in the README";
}

TEST(Help, ListsEveryKeyAndSegmentAsTheManualDoes) {
    const std::string help = program_help();
    const std::string man = manual();
    const std::string readme = read_text(std::string(SELVA_LUMEN_SOURCE_DIR) + "/README.md");
    const size_t keys_at = readme.find("## Keys");
    const std::string keys = readme.substr(keys_at, readme.find("\n## ", keys_at + 1) - keys_at);
    for (const char* key : {"Escape", "Space", "Left", "Right", "Page Up", "Page Down", "Home", "Alt+Enter", "F12",
                            "losing the window", "frame on", "first pass"}) {
        EXPECT_NE(help.find(key), std::string::npos) << key;
        EXPECT_NE(man.find(key), std::string::npos) << key;
        EXPECT_NE(keys.find(key), std::string::npos) << key << " is not in the README's keys";
    }
    for (const Segment& s : show_segments()) {
        EXPECT_NE(help.find(s.name), std::string::npos) << s.name;
        EXPECT_NE(man.find(s.name), std::string::npos) << s.name;
    }
    // The parts with their times, as the build measured them, in all three.
    const ShowTimeline& t = show_timeline();
    ASSERT_EQ(t.parts.size(), show_segments().size());
    for (const ShowPart& p : t.parts) {
        const std::string time = listed_time_text(p.start);
        EXPECT_NE(help.find("  " + p.name + std::string(23 - p.name.size(), ' ') + time + "\n"), std::string::npos) << p.name;
        EXPECT_NE(man.find(".B " + p.name + "\n" + time + "\n"), std::string::npos) << p.name;
        EXPECT_NE(readme.find("| " + p.name + " | " + time + " |"), std::string::npos) << p.name << " " << time;
    }
    EXPECT_NE(readme.find("| (the end) | " + listed_time_text(t.length) + " |"), std::string::npos);
}

// --start at a listed time lands in that part, on its own picture or after it.
TEST(Help, StartingAtAListedTimeLandsInThatPart) {
    const ShowTimeline& t = show_timeline();
    for (const ShowPart& p : t.parts) {
        const std::string time = listed_time_text(p.start);
        std::vector<std::string> args{"selva-lumen", "--start", time};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        CommandLine line;
        std::string error;
        ASSERT_TRUE(parse_command_line(static_cast<int>(argv.size()), argv.data(), line, error)) << error;
        EXPECT_EQ(part_at(t, line.host.start_retrace), &p) << p.name << " at " << time;
        EXPECT_LT(line.host.start_retrace, p.start + 8) << p.name;  // within the tenth
    }
}

// The build's measure of the parts is the show's own: each is entered where
// the whole show's trace has its effect begin, and begins for the player with
// its first picture, a retrace or a few later.
TEST(Help, ThePartsBeginWhereTheWholeShowHasThem) {
    const ShowTimeline measured = measure_timeline(test_options());
    const ShowTimeline& built = show_timeline();
    ASSERT_EQ(measured.parts.size(), built.parts.size());
    for (size_t i = 0; i < built.parts.size(); ++i) {
        EXPECT_EQ(built.parts[i].name, measured.parts[i].name);
        EXPECT_EQ(built.parts[i].start, measured.parts[i].start) << built.parts[i].name;
        EXPECT_EQ(built.parts[i].entered, measured.parts[i].entered) << built.parts[i].name;
        EXPECT_GE(built.parts[i].start, built.parts[i].entered);
        EXPECT_LE(built.parts[i].start, built.parts[i].entered + 70) << built.parts[i].name;
    }
    EXPECT_EQ(built.length, measured.length);
    EXPECT_EQ(built.length, show_retraces(""));
}

TEST(Help, AnswersEachRequestWithItsExitCode) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;  // in the standard output or error
    } cases[] = {
        {{"--version"}, 0, "selva-lumen 1."},
        {{"--segment", "credits"}, 2, "--segment credits: no such segment; the segments are title, insect, clouds, water, bobs, dissolve, greetings\n"},
        {{"--segment"}, 2, "--segment needs a value"},
        {{"--record-size", "640x480"}, 2, "whole multiples of 320x200"},
        {{"--record-size", "0x0"}, 2, "whole multiples of 320x200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string dir = temp_dir("help");
        std::vector<std::string> argv = {"sh", "-c", "\"$0\" \"$@\" 2>&1; echo \"exit $?\"", SELVA_LUMEN_EXECUTABLE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        run_program(argv, &out);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("exit " + std::to_string(c.code) + "\n"), std::string::npos) << out;
    }
}

}  // namespace
