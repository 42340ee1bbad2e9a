#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "host/host.h"
#include "host/virtual/virtual_host.h"
#include "tests/support.h"
#include "tools/recorder.h"

namespace {

// Unsets an environment variable for the scope of one case.
class WithoutVariable {
public:
    explicit WithoutVariable(const char* name) : name_(name) {
        // Copied before unsetenv, which may invalidate the pointer getenv returned.
        if (const char* v = std::getenv(name)) saved_ = v;
        unsetenv(name);
    }
    ~WithoutVariable() {
        // A variable that was not set at the start stays unset.
        if (saved_) setenv(name_, saved_->c_str(), 1);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(MakeHost, WithoutADisplayNoWindowIsMadeAndNothingRecorded) {
    const WithoutVariable x("DISPLAY"), wayland("WAYLAND_DISPLAY");
    std::ostringstream console;
    HostOptions o = test_options();
    o.console = &console;
    o.fast = true;
    EXPECT_NE(dynamic_cast<VirtualHost*>(make_host(o).get()), nullptr);
    o.fast = false;
    EXPECT_THROW(make_host(o), NoDisplay);
    EXPECT_EQ(console.str(), "");
}

// A display named that is not there is said once, by its name, and nothing
// else: no driver for a display that was not named complains on the way
// (Wayland's about XDG_RUNTIME_DIR).
TEST(MakeHost, ADisplayNamedThatIsNotThereIsSaidByNameAlone) {
    std::string out;
    run_program({"env", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR", "-u", "SDL_VIDEODRIVER", "DISPLAY=:7391", "sh",
                 "-c", "\"$0\" 2>&1; echo \"exit $?\"", SELVA_LUMEN_EXECUTABLE},
                &out);
    EXPECT_EQ(out.rfind("selva-lumen: cannot open the display (DISPLAY=:7391)", 0), 0u) << out;
    EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
    EXPECT_NE(out.find("\nexit 2\n"), std::string::npos) << out;
}

}  // namespace
