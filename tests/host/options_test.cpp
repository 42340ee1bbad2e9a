/*
 * Checks the host's command-line options at two levels. Refused values go through the real demo
 * executable in a shell, where the exit code and the printed reason are compared; accepted values
 * go straight to the parser, the output check or a host built in the test. Both routes take their
 * folders from temp_dir.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host.h"
#include "tests/support.h"

namespace {

struct DemoRun {
    // The exit status, or -1 when the shell did not end normally, so it cannot be mistaken for the
    // expected 2.
    int code;
    std::string output;
};

// Runs the demo with `args`; its standard output and error together.
DemoRun run_demo_with(const std::string& args, const std::string& name) {
    const std::string out = temp_dir(name) + "/output.txt";
    // The shell splits `args` into words, so paths in it must hold no spaces. 2>&1 comes after the
    // file redirection; the other way round, errors would miss the file.
    const std::string cmd = std::string(DEMO_EXECUTABLE) + " " + args + " > " + out + " 2>&1";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out)};
}

TEST(HostOptions, OutputsThatCannotBeWrittenEndWithTheReasonAndCode2) {
    const std::string dir = temp_dir("outputs");
    const std::string file = dir + "/a-file";
    // The temporary stream closes at the end of this statement, so the file exists before any demo
    // starts.
    std::ofstream(file) << "x";
    const struct {
        const char* name;
        std::string args;
        // Only a part of the output has to match.
        std::string reason;
    } cases[] = {
        {"frames-into-a-file", "--frames " + file, "--frames " + file + ": cannot make the folder"},
        {"frames-under-a-file", "--frames " + file + "/frames:1-2", "cannot make the folder (Not a directory)"},
        {"trace-under-a-file", "--trace " + file + "/trace.txt", "cannot write it (Not a directory)"},
        {"trace-into-a-folder", "--trace " + dir, "--trace " + dir + ": is a folder"},
        {"memory-wraps", "--memory 18446744073709551615", "at most 4294967296 bytes"},
        {"memory-100-GB", "--memory 100000000000", "at most 4294967296 bytes"},
        {"memory-4-GiB-and-1", "--memory 4294967297", "at most 4294967296 bytes"},
    };
    for (const auto& c : cases) {
        const DemoRun r = run_demo_with("--fast " + c.args, c.name);
        EXPECT_EQ(r.code, 2) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.name << ": " << r.output;
    }
    // What can be written passes the check, and the check leaves nothing behind.
    HostOptions o;
    o.frames_dir = dir + "/new/frames";
    o.trace_file = dir + "/trace.txt";
    std::string error;
    EXPECT_TRUE(check_host_outputs(o, error)) << error;
    // is_empty throws for a missing path, so the check must also have created the folder.
    EXPECT_TRUE(std::filesystem::is_empty(o.frames_dir));
}

TEST(HostOptions, MemoryUpTo4GiBIsAccepted) {
    const char* ok[] = {"0", "4096", "4294967296"};
    for (const char* v : ok) {
        // argv needs writable characters, hence the copy.
        std::string arg = v;
        char a0[] = "demo", a1[] = "--memory";
        char* argv[] = {a0, a1, arg.data()};
        HostOptions o;
        std::string error;
        bool help = false;
        EXPECT_TRUE(parse_host_options(3, argv, o, error, help)) << v << ": " << error;
        // 4294967296 is 2^32, one more than 32 bits hold, so a truncated value would show as 0.
        EXPECT_EQ(o.memory, std::stoull(v));
    }
}

TEST(HostOptions, RecordWinsOverFastAndHelpSaysSo) {
    EXPECT_NE(host_options_help().find("wins over --fast"), std::string::npos);
    HostOptions o = test_options();
    o.record_file = temp_dir("record-fast") + "/show.wav";
    std::ostringstream console;
    o.console = &console;
    { auto host = make_host(o); }
    EXPECT_NE(console.str().find("Recording the show to"), std::string::npos) << console.str();
}

}  // namespace
