// The addresses the program hands to the desktop.

#include "platform/Shell.h"

#include <gtest/gtest.h>

using namespace pravel;

namespace {

// A web address needs http or https, in any letter case, and a host. The allowed addresses go
// further and include mailto, but not file, javascript or smb.
TEST(Shell, OnlyWebAddressesAreWebAddresses)
{
    const struct {
        const char* address;
        bool web;
        int allowed;  // -1: not asked
    } cases[] = {
        {"https://www.alarms.example:8443/in/EVENT", true, 1},
        {"http://10.0.0.1/", true, 1},
        {"HTTP://WWW.ALARMS.EXAMPLE", true, 1},
        {"mailto:service@alarms.example", false, 1},
        {"file:///etc/passwd", false, 0},
        {"javascript:alert(1)", false, 0},
        {"https://", false, -1},
        {"https:///IN/EVENT", false, -1},
        {"smb://server/share", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWebUrl(QLatin1String(c.address)), c.web) << c.address;
        if (c.allowed >= 0) {
            EXPECT_EQ(IsAllowedUrl(QLatin1String(c.address)), c.allowed == 1) << c.address;
        }
    }
}

}  // namespace
