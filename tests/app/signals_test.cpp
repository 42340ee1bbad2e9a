// Ctrl-C and SIGTERM during the real-time show end it as the program's own
// end does, with 128 + the signal, and the start says nothing of ALSA.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support.h"
#include "tools/recorder.h"

namespace {

TEST(Signals, EndTheRealTimeShowWith128AndTheSignal) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const struct {
        const char* signal;
        int code;
    } cases[] = {{"INT", 130}, {"TERM", 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        std::string out;
        // The dummy audio driver, so that a sound card's absence or presence changes nothing.
        run_program({"sh", "-c",
                     std::string("SDL_AUDIODRIVER=dummy \"$0\" 2>&1 & pid=$!; sleep 1.5; kill -") + c.signal +
                         " $pid; wait $pid; echo \"exit $?\"",
                     SELVA_LUMEN_EXECUTABLE},
                    &out);
        EXPECT_NE(out.find("exit " + std::to_string(c.code) + "\n"), std::string::npos) << out;
    }
}

TEST(Signals, ProbingForASoundDeviceIsQuiet) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    std::string out;
    run_program({"sh", "-c", "\"$0\" 2>&1 & pid=$!; sleep 1; kill -TERM $pid; wait $pid", SELVA_LUMEN_EXECUTABLE}, &out);
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    EXPECT_NE(out.find("Sound: "), std::string::npos) << out;
}

}  // namespace
