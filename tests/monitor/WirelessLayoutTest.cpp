// What the wireless monitor offers by panel type, firmware version and link: arm controls, pages,
// home-automation rows and status labels.

#include "monitor/MonWLessLayout.h"

#include <gtest/gtest.h>

namespace pravel {
namespace {

using Arm = WirelessArmLayout;

// One panel and the layout expected for it. The table fills it by position, and a run of bools
// follows units, so a field added or moved here must be moved in each row too: two swapped bools
// would still compile and check the wrong thing.
struct Row {
    const char* what;
    WirelessPanel panel;
    Arm arm;
    bool instantArm;
    int units;  // home-automation rows
    bool unitsPage;
    bool pgmCaption;
    bool expanders;
    bool lanveto;
    bool pgmButtons;
    bool signal;
    // Apart from the signal labels: type 15 expects both, while the type 10 rows expect this one
    // at version 3.4 only.
    bool rssi;
    bool gsmExpected;
    bool namedLevels;
    // In this table, true just for type 10 with variant 5; type 15 expects false on the same
    // variant.
    bool instantArmKnown;
};

// Sets three fields and leaves the rest at the defaults of WirelessPanel, so plain rows also pin
// what those defaults lead to. The 1.6 row gets its 17th unit this way, and loses it once
// output17State is 2.
WirelessPanel panel(int type, const char* version, int variant)
{
    WirelessPanel p;
    p.type = type;
    p.version = QString::fromLatin1(version);
    p.variant = variant;
    return p;
}

// Takes the panel by value, so the change touches a copy that goes straight into the row. The
// template lets each row pass its own generic lambda.
template <class F>
WirelessPanel with(WirelessPanel p, F change)
{
    change(p);
    return p;
}

TEST(WirelessLayout, ByTypeVersionAndLink)
{
    // Switching home automation off hides the page but keeps the count at 16. An outputByte of
    // 0x01 shows up differently by type: the type 10 row expects 17 units and no PGM buttons, the
    // type 15 row 16 units with the buttons.
    const Row rows[] = {
        {"type 6", panel(6, "S2.13", 2), Arm::Buttons, false, 16, true, false, false, false, false, true, false, false, false, false},
        {"type 6, home automation off", with(panel(6, "S2.13", 2), [](auto& p) { p.homeAutomationOff = true; }), Arm::Buttons,
         false, 16, false, false, false, false, false, true, false, false, false, false},
        {"type 11", panel(11, "S4.0.06", 2), Arm::ArmType, false, 16, true, false, false, true, false, false, false, false,
         false, false},
        {"type 10, 2.x", panel(10, "S2.13.05", 2), Arm::Buttons, true, 16, true, false, true, false, false, true, false, true,
         false, false},
        {"type 10, 1.6 with its output reported", panel(10, "S1.06.00", 2), Arm::Buttons, true, 17, true, true, false, false,
         false, true, false, true, false, false},
        {"type 10, 1.6, output not reported, units off",
         with(panel(10, "S1.06.00", 2), [](auto& p) { p.output17State = 2; p.homeAutomationOff = true; }), Arm::Buttons, true,
         16, false, false, false, false, false, true, false, true, false, false},
        {"type 10, 3.4 with partitions", panel(10, "S3.04.07", 5), Arm::Partitions, true, 16, true, false, true, false, false,
         true, true, true, false, true},
        {"type 10, 3.4, partitions off, one expander off, no GSM, output",
         with(panel(10, "S3.04.07", 5), [](auto& p) { p.blockLinkFlags = 0x45; p.outputByte = 0x01; }), Arm::Buttons, true,
         17, true, true, false, false, false, true, true, false, false, true},
        {"type 10, 3.1 on the block protocol", panel(10, "S3.01.07", 5), Arm::Buttons, true, 16, true, false, false, false,
         false, true, false, true, false, true},
        {"type 10, 5.x with both outputs as units", with(panel(10, "S5.01.00", 5), [](auto& p) { p.extraOutputHA = 0x03; }),
         Arm::Buttons, true, 18, true, true, true, false, false, true, false, true, true, true},
        {"type 10, 5.x without", panel(10, "S5.01.00", 5), Arm::Buttons, true, 16, true, false, true, false, false, true,
         false, true, true, true},
        {"type 15 with its output", with(panel(15, "S4.10.08", 5), [](auto& p) { p.outputByte = 0x01; }), Arm::Buttons, true,
         16, false, false, false, false, true, true, true, true, false, false},
        {"type 15 without", panel(15, "S4.01.33", 5), Arm::Buttons, true, 16, false, false, false, false, false, true, true,
         true, false, false},
    };
    // The checks are EXPECTs, so a failing row doesn't stop the later ones; the row's text tells
    // which panel failed.
    for (const Row& r : rows) {
        const WirelessLayout l = WirelessLayoutFor(r.panel);
        EXPECT_EQ(l.arm, r.arm) << r.what;
        EXPECT_EQ(l.instantArmButton, r.instantArm) << r.what;
        EXPECT_EQ(l.homeAutomationItems, r.units) << r.what;
        // Derived from the count: 17 or 18 units mean extra outputs, 16 means none.
        EXPECT_EQ(l.extraOutputs, r.units > 16) << r.what;
        EXPECT_EQ(l.homeAutomationPage, r.unitsPage) << r.what;
        EXPECT_EQ(l.pgmInPageCaption, r.pgmCaption) << r.what;
        EXPECT_EQ(l.zoneExpanderPage, r.expanders) << r.what;
        EXPECT_EQ(l.lanvetoPage, r.lanveto) << r.what;
        EXPECT_EQ(l.pgmButtons, r.pgmButtons) << r.what;
        // Shares the buttons' column, since label and buttons must appear together.
        EXPECT_EQ(l.pgmLabel, r.pgmButtons) << r.what;
        EXPECT_EQ(l.signalLabels, r.signal) << r.what;
        EXPECT_EQ(l.rssiLabel, r.rssi) << r.what;
        EXPECT_EQ(l.gsmModuleExpected, r.gsmExpected) << r.what;
        // Taken from the input panel instead of a column: type 11 alone has these labels.
        EXPECT_EQ(l.moduleVersionLabels, r.panel.type == 11) << r.what;
        EXPECT_EQ(l.namedSignalLevels, r.namedLevels) << r.what;
        EXPECT_EQ(l.instantArmKnown, r.instantArmKnown) << r.what;
    }
}

}  // namespace
}  // namespace pravel
