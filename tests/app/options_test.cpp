// The command line's hidden corners, tried on the built program: every
// option with a bad, empty, huge or conflicting value ends at once with
// exit code 2 and one line naming what was given, and writes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/options.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

// What one run left behind: the exit code, or -1 when the shell did not exit normally, and the
// full text of both output streams. As -1 is never the expected 2, such a run fails the code
// check.
struct Run {
    int code;
    std::string out, err;
};

// Wraps a word in single quotes so the shell passes it on unchanged. A single quote inside closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty string
// becomes '', which still counts as an argument; the cases with empty values depend on that.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the program in `dir` with `args` (and `env`, "NAME=value" or "-u NAME").
Run run_in(const std::string& dir, const std::vector<std::string>& args, const std::string& env = "") {
    // Joined with && so that the program does not run in the wrong folder when the cd fails.
    std::string cmd = "cd ";
    cmd += quoted(dir);
    cmd += " && env ";
    // Left unquoted on purpose, unlike the other words: the shell has to split "-u DISPLAY -u
    // WAYLAND_DISPLAY" into four arguments for env. When it is empty, env simply runs the program
    // in the inherited environment.
    cmd += env;
    cmd += ' ';
    cmd += quoted(SELVA_LUMEN_EXECUTABLE);
    for (const std::string& a : args) {
        cmd += ' ';
        cmd += quoted(a);
    }
    // The cd has already happened here, so ".." is the folder above `dir`. Captured output written
    // into `dir` itself would break the check that the program left it empty.
    cmd += " > ../stdout.txt 2> ../stderr.txt";
    // std::system gives a wait status, not an exit code, so it has to go through WIFEXITED and
    // WEXITSTATUS before it can be compared with 2.
    const int status = std::system(cmd.c_str());
    // `dir` must come without a trailing slash: parent_path would then only strip the slash, and
    // the two files would be looked for one level too deep.
    const std::string parent = fs::path(dir).parent_path().string();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(parent + "/stdout.txt"),
            read_text(parent + "/stderr.txt")};
}

// A valid value for each option that takes one, for the cases that need one.
const std::map<std::string, std::string> GOOD = {
    {"--record", "show.mkv"}, {"--record-size", "640x400"}, {"--segment", "clouds"}, {"--frames", "frames:1-2"},
    {"--trace", "trace.txt"}, {"--key-events", "1@10"},      {"--memory", "4096"},    {"--fail-alloc", "1"},
    {"--data", "."},          {"--scale", "2"},            {"--start", "1:40"},     {"--loop", "3"},
    {"--stereo", "50"},       {"--contact-sheet", "sheet.png"}, {"--contact-sheet-every", "5"},
};

// The words that give option `o` correctly, once. An option that takes a value must have an entry
// in GOOD: at() throws for a missing one, so an option added to the table without a sample value
// fails the test rather than being skipped.
std::vector<std::string> with_value(const OptionSpec& o) {
    if (!o.value) return {o.name};
    return {o.name, GOOD.at(o.name)};
}

// Arguments without the program's name, and a piece of the expected message. It is searched for as
// a substring, so "--scale 0: out of range" matches however the line goes on.
struct Case {
    std::vector<std::string> args;
    std::string says;  // in the one line of the standard error
};

// Each case in a fresh, empty working folder, which it must leave empty.
void expect_refused(const Case& c, const std::string& env = "", int lines = 1) {
    // The command line as shown with a failure; an empty argument is written as "" since it would
    // otherwise be invisible.
    std::string shown;
    for (const std::string& a : c.args) shown += (a.empty() ? "\"\"" : a) + " ";
    SCOPED_TRACE(shown);
    // The extra "work" level gives run_in a place beside it for the captured output, so whatever
    // turns up inside "work" was put there by the program.
    const std::string dir = temp_dir("options") + "/work";
    fs::create_directories(dir);
    const Run r = run_in(dir, c.args, env);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Newlines are counted, so the message must also end with one: a single line without its
    // newline counts as 0 and fails.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), lines) << r.err;
    EXPECT_EQ(r.out, "");
    // The streamed part is evaluated only when the check fails, so the iterator is dereferenced
    // only when the folder holds an entry, and it names the first one found.
    EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
}

// Goes through the program's own option table, so a new option is covered as soon as it is listed
// there.
TEST(Options, EachOptionWithoutItsValueEmptyOrTwiceIsRefused) {
    for (const OptionSpec& o : option_table()) {
        // A value description starting with '[' marks a value that may be left out. The name alone
        // is then valid, so only the empty string is tried. Options without a value have a null
        // here, which is why the pointer is tested first.
        if (o.value && o.value[0] == '[') {
            // A value that may be left out may not be empty.
            expect_refused({{o.name, ""}, std::string(o.name) + " \"\": wants " + o.value + " or nothing"});
        } else if (o.value) {
            // Nothing following the name and an empty string following it are different mistakes
            // with different messages. For the empty one just the beginning is compared, as the
            // reason after the colon depends on the option.
            expect_refused({{o.name}, std::string(o.name) + " needs a value: " + o.name + " " + o.value});
            expect_refused({{o.name, ""}, std::string(o.name) + " \"\": "});
        }
        // Both copies carry the same valid value, so the repetition is what gets refused: --scale
        // 2 --scale 2. It must be noticed before the checks between options, since --record-size
        // without --record is an error of its own but "given twice" is expected here.
        std::vector<std::string> twice = with_value(o);
        const std::vector<std::string> again = with_value(o);
        twice.insert(twice.end(), again.begin(), again.end());
        expect_refused({twice, std::string(o.name) + " given twice"});
    }
}

TEST(Options, BadAndHugeValuesAreRefusedNamingTheValue) {
    // Limits are tried just past their edge: 4294967297 is one over 2^32 and is out of range,
    // while 18446744073709551616 is 2^64, does not fit 64 bits and is not taken as a number at
    // all. 640x480 is twice 320 but 2.4 times 200. The clouds segment ends at retrace 502, so a
    // range starting at 503 holds nothing to write.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus (--help lists the options)"},
        {{"show.mkv"}, "unexpected argument show.mkv"},
        {{"--memory", "-1"}, "--memory -1: wants a whole number"},
        {{"--memory", "1e6"}, "--memory 1e6: wants a whole number"},
        {{"--memory", "4294967297"}, "--memory 4294967297: out of range: at most 4294967296 bytes"},
        {{"--memory", "18446744073709551616"}, "--memory 18446744073709551616: wants a whole number"},
        {{"--fail-alloc", "0"}, "--fail-alloc 0: out of range"},
        {{"--fail-alloc", "99999999999999999999"}, "--fail-alloc 99999999999999999999: wants a whole number"},
        {{"--scale", "100"}, "--scale 100: out of range: 1 to 64"},
        {{"--scale", "0"}, "--scale 0: out of range"},
        {{"--scale", "2.5"}, "--scale 2.5: wants a whole number"},
        {{"--record-size", "640x480"}, "--record-size 640x480: wants WIDTHxHEIGHT, whole multiples of 320x200"},
        {{"--record-size", "0x0"}, "--record-size 0x0: wants"},
        {{"--record-size", "5440x200"}, "--record-size 5440x200: wants"},
        {{"--record-size", "99999999999999999999x200"}, "--record-size 99999999999999999999x200: wants"},
        {{"--record-size", "640"}, "--record-size 640: wants"},
        {{"--frames", "fr3:abc"}, "--frames fr3:abc: after the ':' comes the range FIRST-LAST"},
        {{"--frames", "fr:5-1"}, "--frames fr:5-1: the range's first retrace comes after its last"},
        {{"--frames", ":1-2"}, "--frames :1-2: wants a folder"},
        {{"--frames", "fr:1-"}, "--frames fr:1-: after the ':'"},
        {{"--frames", "fr:0-99999999999999999999"}, "--frames fr:0-99999999999999999999: after the ':'"},
        {{"--key-events", "256@1"}, "--key-events 256@1: wants CODE@RETRACE"},
        {{"--key-events", "1@"}, "--key-events 1@: wants"},
        {{"--key-events", "1@2,"}, "--key-events 1@2,: wants"},
        {{"--key-events", "1@99999999999999999999"}, "--key-events 1@99999999999999999999: wants"},
        {{"--stereo", "101"}, "--stereo 101: out of range: 0 (mono) to 100 (hard left and right)"},
        {{"--stereo", "-1"}, "--stereo -1: wants a whole number"},
        {{"--stereo", "50%"}, "--stereo 50%: wants a whole number"},
        {{"--loop", "0"}, "--loop 0: out of range: the times to play the show, from 1"},
        {{"--loop", "twice"}, "--loop twice: wants a whole number"},
        {{"--segment", "credits"}, "--segment credits: no such segment; the segments are title, insect, clouds"},
        {{"--record", "x.avi"}, "--record x.avi: the name must end in .mkv, .mp4, .wav or .flac"},
        {{"--record", "x"}, "--record x: the name must end in"},
        {{"--record", "/dev/full"}, "--record /dev/full: the name must end in"},
        {{"--record", ".mkv"}, "--record .mkv: the name must end in"},
        {{"--record", "no/such/folder/show.mkv"}, "--record no/such/folder/show.mkv: no folder no/such/folder"},
        {{"--data", "/nonexistent"}, "--data /nonexistent: no such folder"},
        {{"--contact-sheet", "sheet.jpg"}, "--contact-sheet sheet.jpg: wants a file name ending in .png"},
        {{"--contact-sheet", "no/such/sheet.png"}, "--contact-sheet no/such/sheet.png: no folder no/such"},
        {{"--contact-sheet", "s.png", "--contact-sheet-every", "0"}, "--contact-sheet-every 0: out of range: 1 to 3600"},
        {{"--data", "/dev/null"}, "--data /dev/null: is not a folder"},
        {{"--trace", "/proc/no-such/trace.txt"}, "--trace /proc/no-such/trace.txt: cannot write it"},
        {{"--fast", "--frames", "fr:99999-99999"}, "--frames fr:99999-99999: the show ends at retrace 12354"},
        {{"--fast", "--segment", "clouds", "--frames", "fr:503-600"}, "the show ends at retrace 502"},
    };
    for (const Case& c : cases) expect_refused(c);
}

TEST(Options, OptionsThatNeedOrExcludeAnotherAreRefused) {
    // Each value here is acceptable by itself; the combination is what fails. The order on the
    // command line does not change the wording: "--loop with --record" is expected whether --loop
    // comes before or after.
    const Case cases[] = {
        {{"--record-size", "640x400"}, "--record-size 640x400: only with --record FILE"},
        {{"--record-lossless"}, "--record-lossless: only with --record FILE"},
        {{"--record", "x.mp4", "--record-lossless"}, "--record-lossless with --record x.mp4: a lossless recording is Matroska"},
        {{"--record", "x.wav", "--record-lossless"}, "the sound alone is recorded without loss already"},
        {{"--record", "x.flac", "--record-size", "640x400"}, "--record-size with --record x.flac: a sound recording has no picture"},
        {{"--fast", "--scale", "2"}, "--scale with --fast: there is no window"},
        {{"--record", "x.wav", "--loop"}, "--loop with --record x.wav: a recording holds the show once"},
        {{"--loop", "2", "--record", "x.mkv"}, "--loop with --record x.mkv"},
        {{"--record", "x.mkv", "--fullscreen"}, "--fullscreen with --record: there is no window"},
        {{"--contact-sheet-every", "5"}, "--contact-sheet-every 5: only with --contact-sheet FILE"},
        {{"--contact-sheet", "s.png", "--start", "1:00"}, "--contact-sheet s.png: not with --start (the sheet is the whole show)"},
        {{"--contact-sheet", "s.png", "--frames", "fr"}, "not with --frames (the sheet is the whole show, and draws only"},
        {{"--contact-sheet", "s.png", "--scale", "2"}, "--scale with --contact-sheet: there is no window"},
    };
    for (const Case& c : cases) expect_refused(c);
}

TEST(Options, WithoutADisplayTheProgramSaysHowToRecord) {
    // Removing both variables makes the outcome the same on a desktop and on a machine without
    // one. The message has two lines, and as a Case holds one piece of text, the same run is made
    // twice to check each.
    expect_refused({{}, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"}, "-u DISPLAY -u WAYLAND_DISPLAY", 2);
    expect_refused({{}, "To record the show instead, name the file: selva-lumen --record show.mkv"},
                   "-u DISPLAY -u WAYLAND_DISPLAY", 2);
}

// Calls parse_command_line directly instead of starting the program, so that the parsed fields can
// be looked at one by one.
TEST(Options, GoodValuesAreTakenAsGiven) {
    std::vector<std::string> args = {"demo"};
    for (const auto& [name, value] : GOOD) {
        if (name == "--scale") continue;  // a window option, not with --record
        if (name == "--start") continue;  // not with --segment
        if (name == "--loop") continue;   // not with --record
        // rfind with position 0 is a prefix test, so this leaves out --contact-sheet-every as
        // well.
        if (name.rfind("--contact-sheet", 0) == 0) continue;  // the whole show, not recorded
        args.push_back(name);
        args.push_back(value);
    }
    // Filled only once `args` is complete: a later push_back could move the strings and leave
    // these pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse_command_line(static_cast<int>(argv.size()), argv.data(), line, error)) << error;
    const HostOptions& o = line.host;
    EXPECT_EQ(o.record_file, "show.mkv");
    EXPECT_EQ(o.record_width, 640);
    EXPECT_EQ(o.record_height, 400);
    EXPECT_EQ(o.segment, "clouds");
    // "frames:1-2" is split at the colon into the folder and the first and last retrace.
    EXPECT_EQ(o.frames_dir, "frames");
    EXPECT_EQ(o.frames_first, 1u);
    EXPECT_EQ(o.frames_last, 2u);
    EXPECT_EQ(o.trace_file, "trace.txt");
    // Stops the test here if the list is empty, before the element is read.
    ASSERT_EQ(o.key_events.size(), 1u);
    EXPECT_EQ(o.key_events[0].code, 1);
    EXPECT_EQ(o.key_events[0].retrace, 10u);
    EXPECT_EQ(o.memory, 4096u);
    EXPECT_EQ(o.fail_alloc, 1u);
    EXPECT_EQ(o.data_dir, ".");
    EXPECT_EQ(o.stereo, 50);
    // --loop was left out above, so this is the default: the show plays once.
    EXPECT_EQ(o.loops, 1u);
    // --loop's count may be left out: for ever (0), the next option read as one.
    const std::pair<std::vector<std::string>, uint64_t> loops[] = {
        {{"--loop"}, 0}, {{"--loop", "--fast"}, 0}, {{"--loop", "5", "--fast"}, 5}, {{"--fast", "--loop", "1"}, 1}};
    for (const auto& [given, count] : loops) {
        std::vector<std::string> a = {"demo"};
        a.insert(a.end(), given.begin(), given.end());
        std::vector<char*> v;
        for (std::string& s : a) v.push_back(s.data());
        // A new CommandLine each time. Its loop count starts at 1, as checked above, so a 0 can
        // only come from --loop without a count.
        CommandLine c;
        EXPECT_TRUE(parse_command_line(static_cast<int>(v.size()), v.data(), c, error)) << error;
        EXPECT_EQ(c.host.loops, count) << a[1];
    }
    // Both ends of the accepted range. 4294967296 is 2^32, which a 32-bit field would turn into 0,
    // so the comparison also shows that the full width is kept.
    for (const char* memory : {"0", "4294967296"}) {
        // Arrays rather than literals, because argv wants pointers to writable characters.
        char a0[] = "demo", a1[] = "--memory";
        std::string v = memory;
        char* m[] = {a0, a1, v.data()};
        CommandLine c;
        EXPECT_TRUE(parse_command_line(3, m, c, error)) << error;
        EXPECT_EQ(c.host.memory, std::stoull(memory));
    }
}

// The first retrace at or after the time given, in either form; the show's
// end and what is not a time refused with the value named.
TEST(Options, StartTakesSecondsOrMinutesToTheRetraceAtOrAfter) {
    // The figures work out to about 70.09 retraces a second, rounded up: 100 seconds is roughly
    // 7008.6, giving 7009. Any time above zero therefore lands on retrace 1 at the earliest, even
    // a billionth of a second, so small fractions must not be dropped in parsing.
    const struct {
        const char* time;
        uint64_t retrace;
    } good[] = {
        {"0", 0}, {"0.0001", 1}, {"100", 7009}, {"1:40", 7009}, {"100.5", 7044}, {"1:40.5", 7044},
        {"01:05", 4556}, {"0:00.000000001", 1}, {"176.2", 12350},
    };
    for (const auto& g : good) {
        char a0[] = "selva-lumen", a1[] = "--start";
        std::string v = g.time;
        char* argv[] = {a0, a1, v.data()};
        CommandLine c;
        std::string error;
        EXPECT_TRUE(parse_command_line(3, argv, c, error)) << g.time << ": " << error;
        EXPECT_EQ(c.host.start_retrace, g.retrace) << g.time;
    }
    // Malformed times and times outside the show get different messages: 1:100 has too many digits
    // for seconds and is no time, 1:60 has the right form but is out of range. 99999999999 is not
    // accepted as a time, whereas 90000 is read and found to be past the end. 176.3 is refused
    // while 176.2 above still lands at 12350.
    const Case bad[] = {
        {{"--start", "abc"}, "--start abc: wants a time: seconds or M:SS"},
        {{"--start", "1.2.3"}, "--start 1.2.3: wants a time"},
        {{"--start", "1:"}, "--start 1:: wants a time"},
        {{"--start", ":30"}, "--start :30: wants a time"},
        {{"--start", "1:100"}, "--start 1:100: wants a time"},
        {{"--start", "+5"}, "--start +5: wants a time"},
        {{"--start", "-5"}, "--start -5: comes before the show's start"},
        {{"--start", "1:60"}, "--start 1:60: the seconds of M:SS go from 00 to 59"},
        {{"--start", "176.3"}, "--start 176.3: at or past the show's end (2:56.3)"},
        {{"--start", "3:00"}, "--start 3:00: at or past the show's end"},
        {{"--start", "99999999999"}, "--start 99999999999: wants a time"},
        {{"--start", "90000"}, "--start 90000: at or past the show's end"},
        {{"--start", "10", "--segment", "water"}, "--start 10: not with --segment"},
    };
    for (const Case& c : bad) expect_refused(c);
}

TEST(Options, OutputsThatCannotBeWrittenEndWithTheReason) {
    // A name other than the "options" folder expect_refused uses for its runs, so the obstacles
    // set up here stay apart from them. The program starts in another folder, so these paths have
    // to be absolute to reach them.
    const std::string dir = temp_dir("outputs");
    const std::string file = dir + "/a-file";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the first run. It is a plain file standing where a folder would be needed.
    std::ofstream(file) << "x";
    const Case cases[] = {
        {{"--fast", "--frames", file}, "--frames " + file + ": cannot make the folder"},
        {{"--fast", "--frames", file + "/frames:1-2"}, "cannot make the folder (Not a directory)"},
        {{"--fast", "--trace", dir}, "--trace " + dir + ": is a folder"},
        {{"--record", dir}, "--record " + dir + ": the name must end in"},
    };
    for (const Case& c : cases) expect_refused(c);
    // The .mkv ending gets this name past the check that refuses plain `dir` above, so the check
    // for a folder is the one that answers.
    fs::create_directory(dir + "/folder.mkv");
    expect_refused({{"--record", dir + "/folder.mkv"}, "--record " + dir + "/folder.mkv: is a folder"});
}

}  // namespace
