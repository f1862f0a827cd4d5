// The link's dispatchers to the monitors and log views, with stand-in windows in the form
// registry, and the command records they write to the simulated panel.

#include "link/MonitorHooks.h"

#include "foundation/DynForm.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

namespace pravel {
namespace {

using namespace test;

// The status half of a stand-in: these tests call it on the test's own thread only.
class StandInStatus : public MonitorStatus {
public:
    StandInStatus(const QString& name, QStringList* log) : name_(name), log_(log) {}
    bool StoreStatusFrame(int) override { return true; }
    void StatusArrived() override { log_->append(name_ + " arrived"); }

private:
    QString name_;
    QStringList* log_;
};

class StandInMonitor : public QWidget, public MonitorWindow {
public:
    StandInMonitor(const QString& name, QStringList* log)
        : name_(name), log_(log), status_(std::make_shared<StandInStatus>(name, log))
    {
        log_->append(name_ + " created");
        RegisterMonitorStatus(name_, status_);
    }
    ~StandInMonitor() override
    {
        UnregisterMonitorStatus(name_, status_.get());
        log_->append(name_ + " freed");
    }
    void UpdateControls() override {}
    bool ClearLog() override
    {
        log_->append(name_ + " clear log");
        return true;
    }
    bool SendCommand(const QString& address, const QByteArray& record) override
    {
        log_->append(QStringLiteral("%1 command %2 %3").arg(name_, address, QString::fromLatin1(record.toHex())));
        return true;
    }

private:
    QString name_;
    QStringList* log_;
    std::shared_ptr<StandInStatus> status_;
};

class StandInLogView : public QWidget, public LogViewWindow {
public:
    void SetReconvert(bool on) override { reconvert = on; }
    bool reconvert = false;
};

class MonitorHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        window.tickEnabled = true;
        for (const char* name : {"monQuimbo", "monTarsel_2", "monWLess_6"}) {
            const QString n = QLatin1String(name);
            RegisterDynForm(DynForms().Values(n).toInt(), [this, n] { return new StandInMonitor(n, &log); });
        }
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        ResetDynForms();
        SetPrompter(nullptr);
        Link().Reset();
    }

    ScopedLinkTiming timing{FastTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
    QStringList log;
};

TEST_F(MonitorHooksTest, CreatesOneHiddenMonitorAndFreesTheHiddenOnes)
{
    Link().LinkPanelType = 14;
    OpenMonitor(omCreate);
    OpenMonitor(omCreate);
    EXPECT_EQ(log, QStringList{"monTarsel_2 created"});
    ASSERT_NE(CurrentMonitor(), nullptr);
    EXPECT_FALSE(DynFormInstance(QStringLiteral("monTarsel_2"))->isVisible());
    NotifyStatusArrived();

    // A monitor on screen stays.
    Link().LinkPanelType = 6;
    OpenMonitor(omCreate);
    DynFormInstance(QStringLiteral("monWLess_6"))->show();
    OpenMonitor(omFree);
    EXPECT_EQ(Link().LinkPanelType.load(), -1);
    EXPECT_EQ(log, (QStringList{"monTarsel_2 created", "monTarsel_2 arrived", "monWLess_6 created", "monTarsel_2 freed"}));
    EXPECT_NE(DynFormInstance(QStringLiteral("monWLess_6")), nullptr);

    // No monitor for the types without one.
    Link().LinkPanelType = 13;
    OpenMonitor(omCreate);
    EXPECT_EQ(CurrentMonitor(), nullptr);
}

// The monitor is shown modally; when it is closed after the connection went, the hidden
// monitors go and the connected type is forgotten.
TEST_F(MonitorHooksTest, ShowingTheMonitorAfterTheLineWentFreesIt)
{
    Link().LinkPanelType = 1;
    Link().LinkConnected = true;
    OpenMonitor(omCreate);
    QTimer::singleShot(20, [] {
        Link().LinkConnected = false;
        DynFormInstance(QStringLiteral("monQuimbo"))->hide();
    });
    OpenMonitor(omShow);
    EXPECT_EQ(Link().LinkPanelType.load(), -1);
    EXPECT_EQ(DynFormInstance(QStringLiteral("monQuimbo")), nullptr);
}

// The clearing of the panel log goes to the monitor of the link variant; type 8 below level
// 202 would need the Tarsel monitor, which such a panel never has, and the caller hears so.
TEST_F(MonitorHooksTest, ClearsThePanelLogThroughTheMonitorOfTheVariant)
{
    Link().LinkVariant = 0;
    Link().LinkPanelType = 8;
    Link().PanelVersionLevel = 201;
    ShowDynForm(QStringLiteral("monQuimbo"), dfCreate);
    EXPECT_EQ(ClearPanelLog(), LogClearOutcome::NoRoute);
    EXPECT_EQ(log, QStringList{"monQuimbo created"});
    // The variant-0 record goes out unanswered; the variant-3 writer has each write acknowledged.
    Link().PanelVersionLevel = 202;
    EXPECT_EQ(ClearPanelLog(), LogClearOutcome::Sent);
    EXPECT_EQ(log.last(), "monQuimbo clear log");
    Link().LinkVariant = 3;
    ShowDynForm(QStringLiteral("monTarsel_2"), dfCreate);
    EXPECT_EQ(ClearPanelLog(), LogClearOutcome::Taken);
    EXPECT_EQ(log.last(), "monTarsel_2 command 0x1000 00000000");
}

// The arm record carries the button's code and the access code; a short access code leaves the
// rest of the record zero.
TEST_F(MonitorHooksTest, WritesTheArmRecordOfTheButton)
{
    EXPECT_EQ(ArmCode(5), 0x80);
    EXPECT_EQ(ArmCode(6), 0x10);
    PanelLink link(2, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    Link().SetPanelAccessCode("12");
    QObject button;
    button.setObjectName(QStringLiteral("Cmd5"));
    EXPECT_EQ(SendArmCommand(&button, 0x00) & 1, 1);
    // A record is written without a read-back, so the panel may still be taking it in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.panel->Writes().isEmpty(); }, 20000));
    const auto writes = link.panel->Writes();
    EXPECT_EQ(writes.last().address, 0x2001);
    EXPECT_EQ(writes.last().bytes.toHex(' '), "80 31 32 00");
}

TEST_F(MonitorHooksTest, RefusesCommandRecordsItCannotWrite)
{
    PanelLink link(8, 0, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    Link().PanelVersionLevel = 202;
    // The clock record of the newer firmware is five bytes long.
    EXPECT_EQ(DownloadCommandBlock(QStringLiteral("0x2004"), QByteArray(4, '\1')), 0);
    window.tickEnabled = false;
    EXPECT_EQ(DownloadCommandBlock(QStringLiteral("0x2002"), QByteArray(4, '\1')), 0);
    window.tickEnabled = true;
    ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Busy"), true);
    EXPECT_EQ(DownloadCommandBlock(QStringLiteral("0x2002"), QByteArray(4, '\1')), 0);
    CloseNotify();
    EXPECT_TRUE(link.panel->Writes().isEmpty());
    EXPECT_EQ(DownloadCommandBlock(QStringLiteral("0x2004"), QByteArray(5, '\1')) & 1, 1);
    // A record is written without a read-back, so the panel may still be taking it in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.panel->Writes().isEmpty(); }, 2000));
    ASSERT_EQ(link.panel->Writes().size(), 1);
    EXPECT_EQ(link.panel->Writes().first().address, 0x2004);
}

TEST_F(MonitorHooksTest, OpensTheLogViewOfTheCustomersType)
{
    auto* view = new StandInLogView;
    RegisterDynForm(DynForms().Values("lgvTarsel_2").toInt(), [view] { return view; });
    data.CustomerId = 5;
    data.CustomerType = 14;
    ShowLogView(nullptr);
    ASSERT_TRUE(view->isVisible());
    EXPECT_FALSE(view->reconvert);
    ShowLogView(nullptr);
    EXPECT_TRUE(view->reconvert);
    view->reconvert = false;
    QObject viewLog;
    viewLog.setObjectName(QStringLiteral("ViewLog"));
    ShowLogView(&viewLog);
    EXPECT_FALSE(view->reconvert);
    CloseLogViews();
    EXPECT_FALSE(view->isVisible());
}

}  // namespace
}  // namespace pravel
