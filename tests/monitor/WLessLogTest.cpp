// The wireless families' log records, read back as the log view's grid shows them: each record
// is decoded into a LogV row of the real log map, with the event lists of the view's own form,
// and read through the map's parameters; the report cell and the zone text take the grid's
// cell rules. Also the firmware record, the caption's firmware text, the device signatures of
// the names block and the text file of the grid.

#include "foundation/Utils.h"
#include "monitor/WLessLog.h"
#include "params/Maps.h"
#include "platform/CodePage.h"
#include "tests/monitor/FormLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pravel {
namespace {

// Both the fixture and the event list test start from these lists, so their expected names follow
// the form resource. A changed line in the form shows up here as a failing case rather than as a
// stale copy.
WLessLogLists listsOfForm()
{
    const FormParameters form(QStringLiteral(":/forms/lgvWLess_6.form"));
    WLessLogLists l;
    l.typeWLess = form.List("TypeWLess");
    // Range and list are separate properties of one form parameter, so TypeWLess is read twice,
    // once for each.
    l.rangeWLess = form.Range("TypeWLess");
    l.type135 = form.List("Type135");
    l.type186 = form.List("Type186");
    l.type204 = form.List("Type204");
    l.type206 = form.List("Type206");
    l.type209 = form.List("Type209");
    l.type250 = form.List("Type250");
    l.miscEvents = form.List("MiscEvents");
    l.typeHyb = form.List("TypeHyb");
    l.typePelmar = form.List("TypePelmar");
    l.typeKRV = form.List("TypeKRV");
    l.rangeKRV = form.Range("TypeKRV");
    l.devices = form.List("Devices");
    // The hidden field is filled from the range of Devices, not from a list of its own; the list
    // of the same parameter goes to devices.
    l.hidden = form.Range("Devices");
    return l;
}

using Record = std::vector<uchar>;

// Basic and report layouts: report byte, code, number, device value, then the date word.
Record basic(int b0, int code, int n, int d, int day = 12, int month = 2, int hour = 14, int minute = 30, int sec2 = 8,
             int year = 26)
{
    // Seconds in twos take bits 0-4, minutes 5-10, hours 11-15, day 16-20, month 21-24 and the
    // year from 2000 the top seven. The default 12 February 2026, 14:30:16 gives 0x344C73C8.
    // Nothing is masked, so a value too large for its field spills into the next one.
    const quint32 v = quint32(sec2) | quint32(minute) << 5 | quint32(hour) << 11 | quint32(day) << 16 |
                      quint32(month) << 21 | quint32(year) << 25;
    // The date word goes low byte first: 0x344C73C8 is stored as C8 73 4C 34, which makes the
    // record eight bytes long.
    return {uchar(b0), uchar(code), uchar(n), uchar(d), uchar(v), uchar(v >> 8), uchar(v >> 16), uchar(v >> 24)};
}

// Channel layout: six channel states, reporting disabled, code, number, device value, date.
Record channel(std::vector<int> channels, bool disabled, int code, int n, int d, int day = 12, int month = 2,
               int hour = 14, int minute = 30, int year = 26)
{
    // The whole record is built as one 64-bit number, because the code, number and device value do
    // not start on byte boundaries.
    quint64 v = 0;
    // Two bits per channel, the first channel lowest: {3, 2, 1} gives 3 + 8 + 16 = 0x1B and is
    // expected to read as FCRNNN. Channels left out stay 0, which shows as N. More than six
    // entries would run into bit 12 and the disabled flag at bit 13.
    for (size_t i = 0; i < channels.size(); ++i)
        v |= quint64(channels[i]) << (2 * i);
    // After the flag come the code from bit 14, the number from 22, the device value from 30,
    // minutes from 38, hours from 44, day from 49, month from 54 and a six-bit year from 58. There
    // is no room for seconds, hence the expected times ending in ":0". As in basic(), the fields
    // are not masked.
    v |= quint64(disabled) << 13 | quint64(code) << 14 | quint64(n) << 22 | quint64(d) << 30 | quint64(minute) << 38 |
         quint64(hour) << 44 | quint64(day) << 49 | quint64(month) << 54 | quint64(year) << 58;
    Record r(8);
    // Low byte first, the same byte order as the date word of the basic layout.
    for (int i = 0; i < 8; ++i)
        r[size_t(i)] = uchar(v >> (8 * i));
    return r;
}

// Names are found by position, the first entry belonging to number 1. The gaps are deliberate test
// data: zone 2 is empty and zone 4 holds two spaces, and both must show as a bare "Zone 2" and
// "Zone 4" without a dash.
WLessSources namedSources()
{
    WLessSources s;
    s.zones = {QStringLiteral("Front Door"), QString(), QStringLiteral("Kitchen"), QStringLiteral("  "),
               QStringLiteral("Garage")};
    s.users = {QStringLiteral("Anna"), QStringLiteral("Bob")};
    // Four empty entries put the name at keyfob 5, the one that number 0x45 stands for in the
    // cases below.
    s.keyfobs = {QString(), QString(), QString(), QString(), QStringLiteral("Car key")};
    s.keypads = {QStringLiteral("Hall")};
    s.repeaters = {QStringLiteral("Attic")};
    return s;
}

// T10Channel and T15 need records from channel(), the others from basic(). Type 10 appears twice
// because its version decides between the two layouts.
enum class Panel { T10Basic, T10Channel, T15, T6Report, T11 };

struct PanelSetup {
    int type;
    const char* version;
    // Held as hexadecimal digits: 0x0207 becomes the text "S207" before the log state is worked
    // out from it.
    int firmware;  // of the log's firmware record
};

// Version and log firmware are chosen as a pair, since both go into WLessLogStateOf and together
// settle the layout and the event list. Changing one of them can move a panel to another list.
PanelSetup setupOf(Panel p)
{
    switch (p) {
    case Panel::T10Basic: return {10, "S2.01.00", 0x0207};
    case Panel::T10Channel: return {10, "S3.01.02", 0x0301};
    case Panel::T15: return {15, "S4.01.40", 0x0401};
    case Panel::T6Report: return {6, "S2.12", 0x0212};
    case Panel::T11: return {11, "S2.02", 0x0202};
    }
    // Reached just for a value outside the enum; the result has type 0 and a null version.
    return {};
}

// The four cells compared, in the order in which the expected values are written in the cases. As
// std::string they print readably when a comparison fails.
struct Shown {
    std::string event, report, text, date;
};

// Decoder() prepares both the decoder and the map, then Show() runs one record through them. The
// decoder keeps a pointer to lists_, so it must not outlive the fixture, and the map holds one
// event list at a time: finish with one panel's decoder before making the next.
class WLessLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved ahead of the assertion below, because TearDown runs even when SetUp fails and
        // would otherwise put back an empty format.
        savedFormat_ = ListDateFormat;
        // The date format is a global; fixing it keeps the expected "12/02" day first whatever ran
        // earlier.
        ListDateFormat = QStringLiteral("dd/MM/yyyy");
        ResetParamCodePage();
        rows_ = log_.Block(QStringLiteral("LogV"));
        // A fatal failure here keeps the test body from running, so Show() can use rows_ without a
        // check.
        ASSERT_NE(rows_, nullptr);
        lists_ = listsOfForm();
    }
    void TearDown() override { ListDateFormat = savedFormat_; }

    WLessRecordDecoder Decoder(Panel panel, bool restricted = false, WLessSources sources = namedSources())
    {
        const PanelSetup s = setupOf(panel);
        WLessRecordDecoder d;
        // A pointer to the fixture's own lists, not a copy.
        d.lists = &lists_;
        d.state = WLessLogStateOf(s.type, QLatin1String(s.version), WLessFirmwareText(s.firmware), QString(), restricted);
        d.sources = std::move(sources);
        // The decoder leaves an event code in the row and the map turns it into a name, so TypeWL
        // must get the list made for this very state. Without this line the names would come from
        // whatever list the parameter had before.
        log_.Param(QStringLiteral("TypeWL"))->SetLookUpList(WLessEventList(lists_, d.state));
        return d;
    }

    // Decodes the record into row 1 and reads it as the grid does; kept tells whether it gave one.
    Shown Show(const WLessRecordDecoder& d, const Record& r, bool* kept = nullptr)
    {
        // Bytes 62 and 63 of the row are read below, so the row length must be at least 64.
        rows_->SetRecordLength(kWirelessRowBytes);
        rows_->Allocate(1);
        QString text;
        // The record's true length is passed on, which is how the short record test reaches the
        // decoder with three bytes. The text comes back beside the row, not through the map.
        const bool k = d.Decode(r.data(), int(r.size()), rows_->Bytes(), text);
        if (kept)
            *kept = k;
        const uchar* w = rows_->Bytes();
        // The event must be read before the split, which can add to it: a temperature leaves the
        // zone text for the event cell, giving "HEAT ALARM: -5 C" beside "Zone 3 - Kitchen".
        QString event = Read("TypeWL");
        WLessSplitZoneText(text, event);
        // The report cell is not a plain map value: the map's text is combined with two three-bit
        // fields of row byte 1 and the 16-bit word at 62, low byte first. Layout and restricted
        // mode then choose the wording.
        const QString report = WLessReportCell(Read("RepWL"), w[1] & 7, (w[1] >> 3) & 7, w[62] | w[63] << 8,
                                               d.state.layout == WLessLayout::Channel, d.state.restricted);
        // Just the date is trimmed. The text keeps its spaces, so the GSM level case expects " 4"
        // with one in front.
        return {str(event), str(report), str(text), str(Read("DTimeWL").trimmed())};
    }

    // Reads row 1, the single row Show() allocates, so it gives the record decoded last.
    QString Read(const char* name)
    {
        QString text;
        log_.Param(QLatin1String(name))->UpdValues(text, 1, 'R');
        return text;
    }

    WLessLogLists lists_;
    TParamLog log_;
    // Points at the LogV block of log_, which is looked up in SetUp and not released here.
    TDataInfo* rows_ = nullptr;

private:
    QString savedFormat_;
};

// Every layout and kind of record, with the rows the installer reads.
TEST_F(WLessLogTest, RecordsReadAsTheGridShowsThem)
{
    struct Case {
        const char* what;
        Panel panel;
        // Must come from the builder that fits the panel's layout; the other one puts code and
        // number at different bits.
        Record record;
        Shown want;
    };
    // In the report byte, bits 3-5 carry the receiver: 0x9B has 3 there and reads "Repo R3", 0x08
    // has 1 and reads "Repo R1". The low three bits carry the result: 0x85 and 0x05 both hold 5
    // and differ in bit 7 alone, which turns "Not Reported" into "Failed" on the type 10 panel. On
    // type 6, 0x87 with 7 reads "Canceled".
    const std::vector<Case> cases = {
        // Basic layout; the log firmware tells a valid report result in bit 7.
        {"failed and valid", Panel::T10Basic, basic(0x85, 3, 3, 0), {"ALARM", "Failed", "Zone 3 - Kitchen", "12/02 14:30:16"}},
        {"failed, not valid", Panel::T10Basic, basic(0x05, 3, 3, 0), {"ALARM", "Not Reported", "Zone 3 - Kitchen", "12/02 14:30:16"}},
        {"reporting disabled", Panel::T10Basic, basic(0x04, 3, 1, 0), {"ALARM", "Disabled", "Zone 1 - Front Door", "12/02 14:30:16"}},
        {"reported to receiver 3", Panel::T10Basic, basic(0x9B, 3, 2, 0), {"ALARM", "Repo R3", "Zone 2", "12/02 14:30:16"}},
        {"blank zone name", Panel::T10Basic, basic(0x81, 11, 4, 0), {"ZONE TAMPER", "Not Reported", "Zone 4", "12/02 14:30:16"}},
        {"keyfob 5", Panel::T10Basic, basic(0x81, 13, 0x45, 0), {"FULL ARM", "Not Reported", "Keyfob 5 - Car key", "12/02 14:30:16"}},
        {"keyswitch", Panel::T10Basic, basic(0x81, 13, 0x60, 0), {"FULL ARM", "Not Reported", "KeySwitch", "12/02 14:30:16"}},
        {"user 2", Panel::T10Basic, basic(0x81, 16, 2, 0), {"DISARMED", "Not Reported", "User 2 - Bob", "12/02 14:30:16"}},
        {"user 0", Panel::T10Basic, basic(0x81, 16, 0, 0), {"DISARMED", "Not Reported", "User 0 - One Button Arm", "12/02 14:30:16"}},
        {"remote user 34", Panel::T10Basic, basic(0x81, 16, 34, 0), {"DISARMED", "Not Reported", "User 34 - Remote Access", "12/02 14:30:16"}},
        {"wired keypad 2", Panel::T10Basic, basic(0x81, 13, 0xD2, 0), {"FULL ARM", "Not Reported", "Wired Keypad 2", "12/02 14:30:16"}},
        {"PSTN module", Panel::T10Basic, basic(0x81, 28, 0xF3, 0), {"AC LOSS", "Not Reported", "PSTN Module", "12/02 14:30:16"}},
        {"unknown module", Panel::T10Basic, basic(0x81, 28, 0xF6, 0), {"AC LOSS", "Not Reported", "Unknown", "12/02 14:30:16"}},
        {"wired keypad module 3", Panel::T10Basic, basic(0x81, 24, 0x13, 0), {"BATTERY LOW", "Not Reported", "Wired Keypad 3", "12/02 14:30:16"}},
        {"keypad 1 by device 17", Panel::T10Basic, basic(0x81, 24, 1, 17), {"BATTERY LOW", "Not Reported", "Keypad 1 - Hall", "12/02 14:30:16"}},
        {"keypad 18 by device 17", Panel::T10Basic, basic(0x81, 24, 18, 17), {"BATTERY LOW", "Not Reported", "Keypad 18", "12/02 14:30:16"}},
        // A user's event with byte 3 at 17 still numbers keypads 17 and up as wired keypads.
        {"wired keypad 2, byte 3 at 17", Panel::T10Basic, basic(0x81, 13, 0xD2, 17), {"FULL ARM", "Not Reported", "Wired Keypad 2", "12/02 14:30:16"}},
        {"repeater", Panel::T10Basic, basic(0x81, 24, 1, 24), {"BATTERY LOW", "Not Reported", "WLRep 1 - Attic", "12/02 14:30:16"}},
        {"siren", Panel::T10Basic, basic(0x81, 24, 1, 20), {"BATTERY LOW", "Not Reported", "Wireless Siren", "12/02 14:30:16"}},
        {"zone of a device event", Panel::T10Basic, basic(0x81, 24, 5, 21), {"BATTERY LOW", "Not Reported", "Zone 5 - Garage", "12/02 14:30:16"}},
        {"task reset", Panel::T10Basic, basic(0x81, 60, 7, 0), {"WDT RESET", "Not Reported", "Task 7", "12/02 14:30:16"}},
        {"GSM level", Panel::T10Basic, basic(0x81, 71, 4, 0), {"GSM SIGNAL LEVEL", "Not Reported", " 4", "12/02 14:30:16"}},
        {"type 10's hybrid events", Panel::T10Basic, basic(0x81, 82, 0x01, 0), {"BELL FAULT", "Not Reported", "Control Panel", "12/02 14:30:16"}},
        {"code no list names", Panel::T10Basic, basic(0x81, 200, 1, 0), {"", "Not Reported", "", "12/02 14:30:16"}},
        {"no date", Panel::T10Basic, basic(0x81, 3, 1, 0, 0, 0, 0, 0, 0), {"ALARM", "Not Reported", "Zone 1 - Front Door", "Invalid date"}},
        {"31 February", Panel::T10Basic, basic(0x81, 3, 1, 0, 31, 2), {"ALARM", "Not Reported", "Zone 1 - Front Door", "Invalid date"}},
        // The column shows no year, but the record has one; seconds count in twos up to 62.
        {"29 February 2026", Panel::T10Basic, basic(0x81, 3, 1, 0, 29, 2), {"ALARM", "Not Reported", "Zone 1 - Front Door", "Invalid date"}},
        {"29 February 2028", Panel::T10Basic, basic(0x81, 3, 1, 0, 29, 2, 14, 30, 8, 28),
         {"ALARM", "Not Reported", "Zone 1 - Front Door", "29/02 14:30:16"}},
        {"seconds 62", Panel::T10Basic, basic(0x81, 3, 1, 0, 12, 2, 14, 30, 31), {"ALARM", "Not Reported", "Zone 1 - Front Door", "Invalid date"}},
        // Channel layout: six channels, no seconds.
        {"canceled", Panel::T15, channel({3, 2, 0, 0, 0, 0}, false, 3, 1, 0), {"ALARM", "Can FCNNNN", "Zone 1 - Front Door", "12/02 14:30:0"}},
        {"reported on channel 3", Panel::T15, channel({3, 2, 1, 0, 0, 0}, false, 3, 1, 0), {"ALARM", "Rep FCRNNN", "Zone 1 - Front Door", "12/02 14:30:0"}},
        {"failed on channel 6", Panel::T15, channel({0, 0, 0, 0, 0, 3}, false, 3, 1, 0), {"ALARM", "Fai NNNNNF", "Zone 1 - Front Door", "12/02 14:30:0"}},
        {"channel reporting off", Panel::T15, channel({3, 3, 3, 3, 3, 3}, true, 3, 1, 0), {"ALARM", "Disabled", "Zone 1 - Front Door", "12/02 14:30:0"}},
        {"heat -5 C", Panel::T15, channel({}, false, 103, 3, 0x85), {"HEAT ALARM: -5 C", "Not Reported", "Zone 3 - Kitchen", "12/02 14:30:0"}},
        {"heat out of range", Panel::T15, channel({}, false, 103, 3, 63), {"HEAT ALARM: Out of Range", "Not Reported", "Zone 3 - Kitchen", "12/02 14:30:0"}},
        {"user 1 by a remote", Panel::T15, channel({}, false, 16, 1, 2), {"DISARMED", "Not Reported", "User 1 - Anna SMS Command", "12/02 14:30:0"}},
        {"environmental", Panel::T15, channel({}, false, 78, 2, 0), {"ENVIRONMENTAL ALARM", "Not Reported", "Zone 2", "12/02 14:30:0"}},
        {"radio device reset", Panel::T15, channel({}, false, 116, 4, 9), {"RF DEVICE WDT RESET", "Not Reported", "4, 9", "12/02 14:30:0"}},
        {"channel 29 February 2026", Panel::T15, channel({}, false, 3, 1, 0, 29, 2), {"ALARM", "Not Reported", "Zone 1 - Front Door", "Invalid date"}},
        {"type 10 of the 3.x line", Panel::T10Channel, channel({1}, false, 13, 1, 0), {"FULL ARM", "Rep RNNNNN", "User 1 - Anna", "12/02 14:30:0"}},
        // Report layout of type 6.
        {"report attempted, failed", Panel::T6Report, basic(0x85, 3, 1, 0), {"ALARM", "Failed", "Zone 1 - Front Door", "12/02 14:30:16"}},
        {"report attempted, canceled", Panel::T6Report, basic(0x87, 3, 1, 0), {"ALARM", "Canceled", "Zone 1 - Front Door", "12/02 14:30:16"}},
        {"receiver 1 means reported", Panel::T6Report, basic(0x08, 3, 1, 0), {"ALARM", "Repo R1", "Zone 1 - Front Door", "12/02 14:30:16"}},
        {"not enabled", Panel::T6Report, basic(0x00, 3, 1, 0), {"ALARM", "Disabled", "Zone 1 - Front Door", "12/02 14:30:16"}},
        // Type 11: the extended sets.
        {"jamming partial frames", Panel::T11, basic(0x81, 38, 2, 0), {"FM JAMMING", "Not Reported", "Partial Frames", "12/02 14:30:16"}},
        {"type 11 heat", Panel::T11, basic(0x81, 105, 1, 20), {"FREEZE ALARM: 20 C", "Not Reported", "Zone 1 - Front Door", "12/02 14:30:16"}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, since the panel changes from row to row and the map's event
        // list has to change with it.
        const WLessRecordDecoder d = Decoder(c.panel);
        const Shown got = Show(d, c.record);
        // Expectations rather than assertions: a wrong cell does not stop the remaining cells and
        // cases, and the label tells which one failed.
        EXPECT_EQ(got.event, c.want.event) << c.what;
        EXPECT_EQ(got.report, c.want.report) << c.what;
        EXPECT_EQ(got.text, c.want.text) << c.what;
        EXPECT_EQ(got.date, c.want.date) << c.what;
    }
}

// What the newest screen adds to the texts: its schedule user, Fahrenheit, task lines, and the
// zone a user's event names.
TEST_F(WLessLogTest, TheNewestScreenNamesScheduleTemperatureAndLines)
{
    // These flags belong to the sources, which the open screen supplies, and not to the state
    // derived from type and version. Decoder() does not set them, so the test does.
    WLessSources s = namedSources();
    s.newestScreen = true;
    s.f63 = true;
    s.type15 = true;
    s.fahrenheit = true;
    const WLessRecordDecoder d = Decoder(Panel::T15, false, s);
    // User number 0 reads "SCHEDULE" here, while the type 10 case with the plain sources expects
    // "User 0 - One Button Arm".
    EXPECT_EQ(Show(d, channel({}, false, 16, 0, 0)).text, "SCHEDULE");
    // 0x85 is a sign bit and a magnitude of 5, not two's complement: -5 C, and -5 * 9 / 5 + 32 =
    // 23 F.
    EXPECT_EQ(Show(d, channel({}, false, 103, 3, 0x85)).event, "HEAT ALARM: 23 F");
    // Number 2 and device value 1 serve twice: singly as task and state, and joined with the
    // device value as the high byte, 1 * 256 + 2 = 258, as the line.
    EXPECT_EQ(Show(d, channel({}, false, 60, 0x02, 0x01)).text, "Task 2 (state 1) (line 258)");
    // For this code the number is the user and the device value the zone, so one record names two
    // sources.
    EXPECT_EQ(Show(d, channel({}, false, 111, 1, 3)).text, "User 1 - Anna, Zone 3 - Kitchen");
}

// No screen open: prefix and number, never a name from elsewhere.
TEST_F(WLessLogTest, WithoutAScreenTextsKeepPrefixAndNumber)
{
    // Default sources hold no names at all. The same zone, user and keyfob numbers gain "Kitchen",
    // "Bob" and "Car key" in the table above.
    const WLessRecordDecoder d = Decoder(Panel::T10Basic, false, WLessSources());
    EXPECT_EQ(Show(d, basic(0x81, 3, 3, 0)).text, "Zone 3");
    EXPECT_EQ(Show(d, basic(0x81, 16, 2, 0)).text, "User 2");
    EXPECT_EQ(Show(d, basic(0x81, 13, 0x45, 0)).text, "Keyfob 5");
}

// Two effects are checked together: which codes Decode() refuses, and how the cells of the
// accepted ones are cut down. Refused records have just their result compared.
TEST_F(WLessLogTest, RestrictedModeHidesServiceEventsAndTheSeconds)
{
    struct Case {
        const char* what;
        Panel panel;
        int code;
        // The expected return value of Decode(), handed out through the last argument of Show().
        bool kept;
    };
    // The hidden codes depend on the panel and not on the code alone: 32 is dropped on the basic
    // type 10 panel and kept on the channel one. Codes 55 and 3 guard against hiding too much.
    const std::vector<Case> cases = {
        {"type 15 code 59", Panel::T15, 59, false},
        {"type 15 code 55 stays", Panel::T15, 55, true},
        {"type 15 code 89", Panel::T15, 89, false},
        {"type 10 row 0", Panel::T10Basic, 32, false},
        {"type 10 row 1", Panel::T10Basic, 116, false},
        {"type 10 alarm", Panel::T10Basic, 3, true},
        {"filtered type 10, row 0 stays", Panel::T10Channel, 32, true},
        {"filtered type 10, row 1", Panel::T10Channel, 49, false},
    };
    for (const Case& c : cases) {
        const WLessRecordDecoder d = Decoder(c.panel, true);
        // The layout is taken from the decoder's state, so a new case needs no builder of its own.
        // Both records carry a report result, which gives the restricted wording something to
        // shorten.
        const Record r = d.state.layout == WLessLayout::Channel ? channel({1}, false, c.code, 1, 0)
                                                                : basic(0x83, c.code, 1, 0);
        bool kept = false;
        const Shown got = Show(d, r, &kept);
        EXPECT_EQ(kept, c.kept) << c.what;
        if (kept) {
            // The search includes the colon after the minutes, so "14:30" passes and "14:30:16" or
            // "14:30:0" does not.
            EXPECT_EQ(got.date.find("14:30:"), std::string::npos) << c.what << ": " << got.date;
            // Receiver numbers and channel letters must be gone: "Repo R3" or "Rep RNNNNN" would
            // fail here.
            EXPECT_TRUE(got.report == "Reported" || got.report == "Not Reported") << c.what << ": " << got.report;
        }
    }
}

// Three bytes instead of eight: the text cell falls back to the bytes in hexadecimal and the date
// stays empty, unlike the "Invalid date" of a full record with an impossible date.
TEST_F(WLessLogTest, AShortRecordShowsItsBytesAndIsNotReadPast)
{
    const WLessRecordDecoder d = Decoder(Panel::T10Basic);
    const Record r = {0x81, 0x03, 0x05};
    const Shown got = Show(d, r);
    EXPECT_EQ(got.text, "81 03 05");
    EXPECT_EQ(got.date, "");
}

// The list choice by firmware: the environmental events replace the untyped ones by code, also
// on a list too short to hold them at their usual place.
TEST(WLessEventList, CodesByFirmwareAndType)
{
    const WLessLogLists lists = listsOfForm();
    // Finds the name for a code as a lookup would, by the value of each "name=value" line and not
    // by its position. The first match wins, and a code that no line carries gives an empty
    // string, which the cases with an empty name expect.
    const auto nameOf = [](const StringList& list, int code) {
        for (const QString& line : list) {
            int value = -1;
            // Cutting at the last equals sign keeps a name that contains one whole.
            if (TParameter::LookUpLineValue(line, value) && value == code)
                return str(line.left(line.lastIndexOf(QLatin1Char('='))));
        }
        return std::string();
    };
    struct Case {
        int type;
        const char* version;
        // The text of the log's firmware record, separate from the panel version; it may be empty,
        // as in the last two cases.
        const char* log;
        int code;
        const char* name;
    };
    // Several codes appear more than once because their meaning moves with the firmware: 82 is "RF
    // COMM. TROUBLE" at S103 and "RECENT CLOSING" at S105, and 78 changes from untyped to
    // environmental between S207 and S301.
    const std::vector<Case> cases = {
        {10, "S2.01.00", "S207", 78, "UNTYPED ALARM"},
        {10, "S2.01.00", "S207", 83, "BELL FAULT RESTORE"},
        {10, "S1.03.00", "S103", 82, "RF COMM. TROUBLE"},
        {10, "S1.05.12", "S105", 82, "RECENT CLOSING"},
        {10, "S3.01.02", "S301", 78, "ENVIRONMENTAL ALARM"},
        {10, "S3.01.02", "S301", 103, "HEAT ALARM"},
        {11, "S2.02", "S202", 79, "ENVIRONMENTAL RESTORE"},
        {6, "S2.12", "S212", 74, "WATER ALARM"},
        {6, "S2.12", "S212", 81, ""},
        {6, "S1.30", "S130", 68, ""},
        {6, "S2.19", "S219", 127, "CONFIRMED HOLDUP ALARM"},
        {15, "S4.01.40", "S401", 80, "NO MOTION ALARM"},
        // A log firmware without features 7 and 8: the list stops at 68 lines of the base and
        // the environmental lines are added rather than written over others.
        {15, "S4.01.40", "", 78, "ENVIRONMENTAL ALARM"},
        {15, "S4.01.40", "", 67, "MSG QUEUE DISC."},
    };
    for (const Case& c : cases) {
        const WLessLogState s = WLessLogStateOf(c.type, QLatin1String(c.version), QLatin1String(c.log), QString(), false);
        EXPECT_EQ(nameOf(WLessEventList(lists, s), c.code), c.name) << c.type << " " << c.version << " code " << c.code;
    }
}

// Follows the firmware record from raw bytes through its text to the caption, so a failure shows
// at which of the three stages it begins.
TEST(WLessTrailer, FormsFirmwareAndCaption)
{
    // Takes ints so that values such as 0xFF can be listed without a narrowing error; each is cut
    // to one byte.
    const auto bytes = [](std::initializer_list<int> b) {
        QByteArray out;
        for (int v : b)
            out += char(v);
        return out;
    };
    const Record alarm = basic(0x81, 3, 1, 0);
    // An ordinary event put in front of the firmware record, or in its place, to show that the end
    // of the log is examined and that an event there is not mistaken for firmware.
    const QByteArray event(reinterpret_cast<const char*>(alarm.data()), qsizetype(alarm.size()));
    struct Case {
        const char* what;
        QByteArray log;
        int type;
        bool present;
        int firmware;
        const char* text;
        const char* caption;
    };
    // Long form bytes 0, 7 give 0x0700, the second byte being the high one, as 01 03 gives 0x0301.
    // In the short form 0, 7, 1 the third byte is high and the second low: 0x0107. For type 6 the
    // module numbers follow, low byte first: 23 01 reads 123 and 45 02 reads 245.
    const std::vector<Case> cases = {
        {"long form", event + bytes({0, 7, 2, 0, 0, 0, 0, 0}), 10, true, 0x0700, "S700", ""},
        {"short form", event + bytes({0, 7, 1, 0, 0, 0, 0, 0}), 10, true, 0x0107, "S107", " CP:107"},
        {"type 6 modules", event + bytes({0x07, 0x02, 0x4A, 0x23, 0x01, 0x45, 0x02, 0xFF}), 6, true, 0x0207, "S207",
         " CP:207H4A PSTN:123 GSM:245"},
        {"as the upload writes it", bytes({0x01, 0x03, 0x20, 0, 0, 0, 0, 0xFF}), 10, true, 0x0301, "S301", ""},
        {"cut short: an event last", event + event, 10, false, 0, "", ""},
        {"nothing", QByteArray(), 10, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        // The second argument is the record length, eight bytes for the events used here.
        const WLessTrailer t = WLessTrailerOf(c.log, 8);
        EXPECT_EQ(t.present, c.present) << c.what;
        // Without a firmware record the other expected values are mere fillers and are not
        // compared.
        if (!c.present)
            continue;
        EXPECT_EQ(t.firmware, c.firmware) << c.what;
        EXPECT_EQ(str(WLessFirmwareText(t.firmware)), c.text) << c.what;
        // The names block is empty, so whatever the caption shows comes from the firmware record
        // itself.
        EXPECT_EQ(str(WLessCaptionFirmware(t, c.type, QByteArray(), WLessDefaultCaptions())), c.caption) << c.what;
    }
}

// A names block: serial number at 22, signature records of 15 bytes from 32.
QByteArray namesWith(const QList<QPair<int, QByteArray>>& records, const QByteArray& serial, int size = 9444)
{
    // Slots that no record is given for stay all 0xFF, and such a slot yields no row.
    QByteArray names(size, char(0xFF));
    // The serial number fills bytes 22 to 31, so a shorter block gets none. Padding with zeros and
    // cutting to ten characters keeps the replacement the same length, and with it the later
    // offsets.
    if (size >= 32)
        names.replace(22, 10, serial.leftJustified(10, '0', true));
    // Slot n starts at 32 + 15 * n, slot 2 at 62. Each record must be exactly 15 bytes or the
    // following slots shift, and size must cover the highest slot used.
    for (const auto& r : records)
        names.replace(32 + 15 * r.first, 15, r.second);
    return names;
}

// One names block is read as different panel types, since the type decides the columns and whether
// the serial number shows.
TEST(WLessSignatures, RowsSerialAndControlPanelCode)
{
    // Fifteen bytes, to be read against the expected row: 43 50 is "CP", 02 13 05 the version "
    // 2.13.05", 41 42 43 "ABC", the three FF bytes an empty cell, then 07, 10 and 12 as they stand
    // and the last byte in column 8.
    const QByteArray cp = QByteArray::fromHex("4350021305414243ffffff0710123a");
    // All zeros differs from all 0xFF: this slot keeps its row and shows "N/A", while the
    // untouched slot 1 between the two disappears. That is why two rows are expected.
    const QByteArray zero(15, '\0');
    const QByteArray names = namesWith({{0, cp}, {2, zero}}, "1234567890");

    const WLessSignatures t10 = WLessSignaturesOf(names, 10, WLessDefaultCaptions());
    ASSERT_EQ(t10.rows.size(), 2);
    EXPECT_EQ(t10.header.value(8), QStringLiteral("QZHV"));
    EXPECT_EQ(t10.rows[0], (QStringList{"CP", "CP", " 2.13.05", "ABC", "", "07", "10", "12", "C:"}));
    EXPECT_EQ(t10.rows[1].mid(0, 3), (QStringList{"PSTN", "N/A", ""}));
    // The hint ends in the last two signature bytes, 12 and 3A, written together.
    EXPECT_TRUE(t10.hint.endsWith(QLatin1String("123A"))) << str(t10.hint);
    EXPECT_TRUE(t10.serialShown);
    EXPECT_EQ(t10.serial, QStringLiteral("Prod. SN:    1234567890"));

    const WLessSignatures t11 = WLessSignaturesOf(names, 11, WLessDefaultCaptions());
    // Type 11 joins those two bytes in column 7, where type 10 shows "12" and has a column of its
    // own for the last one.
    EXPECT_EQ(t11.rows[0].value(7), QStringLiteral("123A"));
    // The block does hold a serial number; it is the panel type that keeps it from showing.
    EXPECT_FALSE(t11.serialShown);

    // High nibble 0 or 15: the revision column stays empty.
    QByteArray f = cp;
    // Writing to f detaches it from cp, whose last byte stays 0x3A.
    f[14] = char(0xF3);
    EXPECT_EQ(WLessSignaturesOf(namesWith({{0, f}}, "1"), 15, WLessDefaultCaptions()).rows[0].value(8), QString());

    // One letter among the ten characters is enough to replace the whole serial number with "N/A".
    EXPECT_EQ(WLessSignaturesOf(namesWith({}, "12345A7890"), 10, WLessDefaultCaptions()).serial,
              QStringLiteral("Prod. SN:    N/A"));
}

// Blocks cut at different places: before the serial number, and after it but before the end of the
// signatures. Each part is expected to fall back by itself.
TEST(WLessSignatures, AShortNamesBlockIsNotReadPast)
{
    // Twenty bytes end before offset 22, where the serial number starts. The bytes are digits, so
    // taking them for a serial number would be noticed.
    const WLessSignatures none = WLessSignaturesOf(QByteArray(20, '1'), 10, WLessDefaultCaptions());
    EXPECT_FALSE(none.serialRead);
    ASSERT_EQ(none.rows.size(), 1);
    // A single row of nine empty cells remains, so the grid still has a row to show.
    EXPECT_EQ(none.rows[0], QStringList(9));

    // The serial number but not the signatures.
    const WLessSignatures serialOnly =
        WLessSignaturesOf(namesWith({}, "5556667778", 100), 10, WLessDefaultCaptions());
    EXPECT_EQ(serialOnly.serial, QStringLiteral("Prod. SN:    5556667778"));
    EXPECT_EQ(serialOnly.rows.size(), 1);
    const WLessTrailer t = WLessTrailerOf(QByteArray::fromHex("010320000000ffff"), 8);
    // A firmware record is there, but with a names block of 300 bytes the caption adds nothing.
    EXPECT_EQ(WLessCaptionFirmware(t, 10, QByteArray(300, '\0'), WLessDefaultCaptions()), QString());
}

// The name mentions the separator, but a quotation mark inside a field also brings quoting.
TEST(WLessLogText, FieldsHoldingTheSeparatorAreQuoted)
{
    const QByteArray text = WLessLogText({{"", "Date/Time", "Event Description"},
                                          {"1", "12/02 14:30:16", "ALARM"},
                                          {"2", "Zone 3 - Kitchen, east", "He said \"hi\""}},
                                         QLatin1Char(','));
    // "Zone 3 - Kitchen, east" is quoted for its comma. The last field has no comma and is quoted
    // for its own quotation marks, which are doubled inside. Spaces and slashes alone leave a
    // field bare, the empty first title stays empty, and the last line ends in CR LF like the
    // others.
    EXPECT_EQ(text, QByteArray(",Date/Time,Event Description\r\n"
                               "1,12/02 14:30:16,ALARM\r\n"
                               "2,\"Zone 3 - Kitchen, east\",\"He said \"\"hi\"\"\"\r\n"));
}

}  // namespace
}  // namespace pravel
