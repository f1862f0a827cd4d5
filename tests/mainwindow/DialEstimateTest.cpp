// The time a modem takes to dial a number, by which the connect waits before it listens.

#include "mainwindow/Main.h"

#include "link/LinkTiming.h"

#include <gtest/gtest.h>

namespace pravel {
namespace {

TEST(DialEstimate, CountsCommasDigitsAndPulses)
{
    const struct {
        const char* number;
        bool pulse;
        int ms;
    } rows[] = {
        {"12,3", false, 100 + 100 + 2000 + 0 + 2800},
        {"12,3", true, 600 + 100 + 600 + 200 + 2000 + 300 + 2800},
        {"0", true, 600 + 0 + 1000 + 2800},
        {"", false, 2800},
        {",,9", false, 2000 + 2000 + 0 + 2800},
    };
    const ScopedLinkTiming defaults{LinkTiming()};
    for (const auto& row : rows)
        EXPECT_EQ(TMainForm::DialTimeEstimate(row.number, row.pulse), row.ms) << row.number << " pulse " << row.pulse;
}

}  // namespace
}  // namespace pravel
