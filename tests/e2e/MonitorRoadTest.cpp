// The installer's monitor road: connect to a Tarsel panel, open the monitor, arm partition 1 and
// see it armed, bypass a zone and see it bypassed, disconnect: the monitor is gone.

#include "monitor/MonTarsel.h"
#include "params/ParamGrid.h"
#include "tests/common/DriveDialog.h"
#include "tests/e2e/SessionFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <QPushButton>

namespace pravel::test {
namespace {

using MonitorRoad = SessionTest;

TEST_F(MonitorRoad, ArmPartitionBypassZoneDisconnect)
{
    StartPanel(Line::Modem, Pattern(3));
    StartProgram();
    OpenFile(Pattern(3));
    ASSERT_TRUE(ConnectAndIdentify());

    TmonTarsel_2* monitor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (monitor = dynamic_cast<TmonTarsel_2*>(DynFormInstance(QStringLiteral("monTarsel_2")))); },
        30000));
    sim::LivePanel& live = panel->Live();

    bool armedShown = false;
    bool bypassShown = false;
    prompter.AnswerDialog([&](QDialog& d) {
        DriveDialog(d, [&] {
            // Normal Arm of the first partition.
            monitor->Part->SetRow(1);
            QTest::mouseClick(monitor->Cmd5, Qt::LeftButton);
            armedShown = QTest::qWaitFor(
                [&] {
                    return live.Snapshot().partitions[0] == 0x0C &&
                           monitor->Part->GetEditText(1, 1) == QLatin1String("Away Arm");
                },
                30000);
            // Zone 3 marked with Space, then Update Zones.
            monitor->ZoneGrd->setFocus();
            monitor->ZoneGrd->SetRow(3);
            QTest::keyClick(monitor->ZoneGrd, Qt::Key_Space);
            QTest::mouseClick(monitor->UpdZone, Qt::LeftButton);
            bypassShown = QTest::qWaitFor(
                [&] {
                    return (live.Snapshot().zonesBypassed & 0x4) != 0 &&
                           monitor->ZoneGrd->GetEditText(3, 3) == QLatin1String("Bypassed");
                },
                30000);
        });
        d.close();
        return int(mrCancel);
    });
    ASSERT_TRUE(Trigger("CommMon"));
    EXPECT_TRUE(armedShown);
    EXPECT_TRUE(bypassShown);

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    EXPECT_EQ(DynFormInstance(QStringLiteral("monTarsel_2")), nullptr);
}

}  // namespace
}  // namespace pravel::test
