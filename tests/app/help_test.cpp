// What a user reads: --help, --version, the manual page, and the answers to
// a mistyped option, all from the built program.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "app/help.h"
#include "app/segment.h"
#include "tools/recorder.h"
#include "tests/support.h"

namespace {

std::string manual() {
    std::string man = read_text(std::string(DEMO_BUILD_DIR) + "/selva-lumen.6");
    // The roff source writes a hyphen with a backslash before it.
    for (size_t at = man.find("\\-"); at != std::string::npos; at = man.find("\\-", at)) man.erase(at, 1);
    return man;
}

// Every "--name" in the text.
std::set<std::string> long_options(const std::string& text) {
    std::set<std::string> found;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
        if (end > at + 2) found.insert(text.substr(at, end - at));
    }
    return found;
}

TEST(Help, ListsEveryOptionKeyAndSegmentAsTheManualDoes) {
    std::string help;
    ASSERT_TRUE(run_program({DEMO_EXECUTABLE, "--help"}, &help));
    EXPECT_EQ(help, program_help());
    const std::string man = manual();
    const std::set<std::string> options = long_options(help);
    for (const std::string& o : options) EXPECT_NE(man.find(o), std::string::npos) << o << " is not in the manual";
    EXPECT_GE(options.size(), 15u);
    for (const char* key : {"Escape", "Alt+Enter", "F12", "losing the window"}) {
        EXPECT_NE(help.find(key), std::string::npos) << key;
        EXPECT_NE(man.find(key), std::string::npos) << key;
    }
    for (const Segment& s : show_segments()) {
        EXPECT_NE(help.find(s.name), std::string::npos) << s.name;
        EXPECT_NE(man.find(s.name), std::string::npos) << s.name;
    }
}

TEST(Help, AnswersEachRequestWithItsExitCode) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;  // in the standard output or error
    } cases[] = {
        {{"--version"}, 0, "selva-lumen 1."},
        {{"--segment", "credits"}, 2, "no segment credits; the segments are title, insect, clouds, water, bobs, dissolve, greetings\n"},
        {{"--segment"}, 2, "--segment needs a value"},
        {{"--record-size", "640x480"}, 2, "whole multiples of 320x200"},
        {{"--record-size", "0x0"}, 2, "whole multiples of 320x200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string dir = temp_dir("help");
        std::vector<std::string> argv = {"sh", "-c", "\"$0\" \"$@\" 2>&1; echo \"exit $?\"", DEMO_EXECUTABLE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        run_program(argv, &out);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("exit " + std::to_string(c.code) + "\n"), std::string::npos) << out;
    }
}

}  // namespace
