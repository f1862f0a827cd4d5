// The main window's log clear on the links where the panel answers nothing to it: the message
// says that the command went out, never that the log is empty, since a panel that did not hear
// it keeps its log.

#include "link/LinkTiming.h"
#include "platform/Prompter.h"
#include "tests/common/TarselLogRecords.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <gtest/gtest.h>

#include <QTest>

namespace pravel {
namespace {

using namespace test;

constexpr int kWait = 30000;

struct SilentCase {
    const char* name;
    int type;
    int variant;
    Line line;
    const char* monitor;
};

class LogClearOfASilentPanel : public MonitorSession, public ::testing::WithParamInterface<SilentCase> {
protected:
    static LinkTiming Timing()
    {
        LinkTiming t = PatientTiming();
        // The frame-level command's pause is the panel's time to act, which is not awaited here.
        t.TarselCommandFrameWaitMs = 50;
        return t;
    }
    ScopedLinkTiming timing{Timing()};
};

TEST_P(LogClearOfASilentPanel, SaysTheCommandWasSentNotThatTheLogIsEmpty)
{
    const SilentCase c = GetParam();
    Connect(c.type, c.variant, c.line, QString());
    if (HasFatalFailure())
        return;
    const QByteArray log = TarselRecord(1, 2, 12, 2, 14, 30) + TarselRecord(0x0C, 0x13, 12, 2, 18, 5);
    panel->Live().SetLog(log, 5);
    ASSERT_NE(WaitMonitor<QWidget>(c.monitor), nullptr);

    // From now on the panel hears nothing: neither the clear nor the status polls.
    gate->silentFrom = gate->requests.load() + 1;
    prompter.AnswerMessage(mrYes);
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("ClearLog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.Messages().size() >= 2; }, kWait));
    const QString told = prompter.MessageTexts().last();
    EXPECT_EQ(told, QStringLiteral("The command to clear the event log was sent to the panel, which does not confirm it. "
                                   "Upload the log to see whether it is empty."));
    EXPECT_FALSE(told.contains(QLatin1String("cleared")));
    EXPECT_FALSE(panel->Live().Log().isEmpty()) << "the panel never got the command";
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(
    Links, LogClearOfASilentPanel,
    ::testing::Values(SilentCase{"QuimboVariant0", 8, 0, Line::LineInterface, "monQuimbo"},
                      SilentCase{"TarselVariant1", 14, 1, Line::Modem, "monTarsel_2"}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pravel
