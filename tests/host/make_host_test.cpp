/*
 * Checks what make_host does when neither display variable is set: a VirtualHost with fast on, a
 * NoDisplay exception with it off, and no console output either way.
 */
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

}  // namespace
