#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "host/host.h"
#include "host/virtual/virtual_host.h"
#include "tests/support.h"

namespace {

// Unsets an environment variable for the scope of one case.
class WithoutVariable {
public:
    explicit WithoutVariable(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
        unsetenv(name);
    }
    ~WithoutVariable() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(MakeHost, WithoutADisplayTheShowIsRecordedInstead) {
    const WithoutVariable x("DISPLAY"), wayland("WAYLAND_DISPLAY");
    const struct {
        const char* name;
        bool fast;
        bool record;
        bool recording;   // a recording host is made
        bool no_display;  // and says it is for want of a display
    } cases[] = {
        {"no display", false, false, true, true},
        {"fast", true, false, false, false},
        {"record asked for", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = temp_dir(std::string("make-host-") + (c.fast ? "fast" : c.record ? "record" : "none"));
        std::ostringstream console;
        HostOptions o = test_options();
        o.fast = c.fast;
        o.exe_dir = dir;
        o.console = &console;
        if (c.record) o.record_file = dir + "/asked.wav";
        const std::unique_ptr<Host> host = make_host(o);
        EXPECT_NE(dynamic_cast<VirtualHost*>(host.get()), nullptr);
        EXPECT_EQ(console.str().find("Recording the show to") != std::string::npos, c.recording) << console.str();
        EXPECT_EQ(console.str().find("No display (") != std::string::npos, c.no_display) << console.str();
    }
}

}  // namespace
