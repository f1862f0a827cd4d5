// The event-log record decoders, read back as the log views' grids read them: every row goes
// into a LogV buffer of the real log map and comes out through its own parameters, with the
// event lists taken from the views' own form resources. So a wrong bit, a broken list line in a
// form or a text that runs into the next field shows here as the installer would see it.

#include "foundation/FormResource.h"
#include "foundation/Utils.h"
#include "monitor/LogRecords.h"
#include "tests/monitor/FormLists.h"
#include "params/Maps.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pravel {
namespace {

TarselLogLists TarselListsOfForm()
{
    // FormParameters throws when the form lacks a list, so a renamed list ends the test with its
    // name instead of showing up as wrong event texts. Type30 is the one list taken here without
    // its range.
    const FormParameters form(QStringLiteral(":/forms/lgvTarsel_2.form"));
    TarselLogLists lists;
    lists.type24 = form.List("Type24");
    lists.type25 = form.List("Type25");
    lists.type30 = form.List("Type30");
    lists.type31 = form.List("Type31");
    lists.range24 = form.Range("Type24");
    lists.range25 = form.Range("Type25");
    lists.range31 = form.Range("Type31");
    // This is the text before the last equals sign in the first line of the form's Unknown list,
    // or an empty text when that list has no lines.
    lists.unknown = form.UnknownName();
    return lists;
}

XlLogLists XlListsOfForm()
{
    const FormParameters form(QStringLiteral(":/forms/lgvWLess_6.form"));
    XlLogLists lists;
    // Events and ranges come from the same parameter of the form, so the two belong together and
    // must not be taken from different lists.
    lists.events = form.List("TypeQuimboXL");
    lists.eventRanges = form.Range("TypeQuimboXL");
    lists.devices = form.List("QuimboXLDevices");
    lists.unknown = form.UnknownName();
    return lists;
}

// One Tarsel record in the panel's layout: code and flags, byte 1, then the date: minute and
// hour bits 3-4 in byte 2, day and hour bits 0-2 in byte 3, month (and type 3's unit bits) in 4.
std::array<uchar, 5> rec(int b0, int b1, int day, int month, int hour, int minute, int b4high = 0)
{
    // Hour 23 is 10111 in binary: its upper bits 10 go to bits 6-7 of byte 2 and its lower bits
    // 111 to bits 5-7 of byte 3. With minute 9 and day 5 that gives 0x89 and 0xE5, the bytes of
    // the raw case below. Nothing is checked here, so that a test can also build hour 24, minute
    // 60 or month 13.
    return {uchar(b0), uchar(b1), uchar(minute | (hour >> 3) << 6), uchar(day | (hour & 7) << 5),
            uchar(month | b4high)};
}

// One record of panel types 8 and 9: the date word (year - 2000, month from 0), day, hour,
// minute, code byte, number, an unused byte.
std::vector<uchar> xl(int year, int month0, int day, int hour, int minute, int code, int n)
{
    // February 2023 is 23 | 1 << 10 = 0x0417, stored low byte first as 17 04. The month counts
    // from 0 here, unlike in rec(), where January is 1.
    const int word = year | month0 << 10;
    return {uchar(word), uchar(word >> 8), uchar(day), uchar(hour), uchar(minute), uchar(code), uchar(n), 0};
}

// The texts of one row as its columns give them back. The rows of types 8 and 9 have no partition
// column here, so sys stays empty for them.
struct Shown {
    std::string type, sys, rep, text, date;
};

// A test calls PrepareRows, decodes into the bytes it returns, sets the event list that fits the
// records and then reads the columns back. The bytes are addressed from row 0, but the parameters
// count rows from 1, hence the "+ 1" in the tests.
class LogRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The date format is global and tests change it, so it is saved before anything here can
        // fail; TearDown runs even after a fatal failure and needs the saved value.
        savedFormat_ = ListDateFormat;
        ListDateFormat = QStringLiteral("dd/MM/yyyy");
        ResetParamCodePage();
        rows_ = log_.Block(QStringLiteral("LogV"));
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use rows_
        // without a check of their own.
        ASSERT_NE(rows_, nullptr);
    }
    void TearDown() override
    {
        ListDateFormat = savedFormat_;
        // One test switches to code page 936; without this reset the tests after it would depend
        // on the order in which they run.
        ResetParamCodePage();
    }

    // Gives LogV count zero-filled rows of rowBytes, as a view does before it converts.
    uchar* PrepareRows(int rowBytes, int count)
    {
        // The row length has to be set first, because Allocate is told only the number of rows.
        // Take the returned pointer anew after each call, as a new allocation may put the rows
        // elsewhere.
        rows_->SetRecordLength(rowBytes);
        rows_->Allocate(count);
        return rows_->Bytes();
    }
    QString Read(const char* name, int row)
    {
        // A missing parameter or a failed read is reported and leaves the text as it is, so the
        // test goes on and shows the other columns too.
        QString text;
        TParameter* p = log_.Param(QLatin1String(name));
        EXPECT_NE(p, nullptr) << name;
        if (p) {
            EXPECT_EQ(p->UpdValues(text, row, 'R'), UpdResult::Ok) << name << " row " << row;
        }
        return text;
    }
    void SetEventList(const char* name, const StringList& list)
    {
        // The type column stores a code and shows the text this list gives for it. Set the list
        // before reading that column, and again whenever the text class or panel type changes. The
        // name must exist in the log map.
        log_.Param(QLatin1String(name))->SetLookUpList(list);
    }
    Shown TarselRow(int row)
    {
        return {str(Read("Type", row)), str(Read("Sys", row)), str(Read("Rep", row)), str(Read("ZoneUser", row)),
                str(Read("DateTime", row))};
    }
    Shown XlRow(int row)
    {
        // The second member is the partition, left empty because these records are read through
        // four columns only.
        return {str(Read("TypeWL", row)), {}, str(Read("RepWL", row)), str(Read("ZoUsWL", row)),
                str(Read("DTimeWL", row))};
    }
    // The decoder's prefixes are cut from this column name, so the words Zone, User and Unit in
    // the expected texts come from the log map and not from the test.
    QString ZoneUserName() { return log_.Param(QStringLiteral("ZoneUser"))->ParamName(); }

    TParamLog log_;
    TDataInfo* rows_ = nullptr;

private:
    QString savedFormat_;
};

void ExpectShown(const Shown& got, const Shown& want, const std::string& what)
{
    // These checks do not stop at the first difference, so one wrong bit shows its effect on all
    // five columns of the row.
    EXPECT_EQ(got.type, want.type) << what;
    EXPECT_EQ(got.sys, want.sys) << what;
    EXPECT_EQ(got.rep, want.rep) << what;
    EXPECT_EQ(got.text, want.text) << what;
    EXPECT_EQ(got.date, want.date) << what;
}

QStringList TarselUsers()
{
    // Users count from 1, so the first entry is user 1 and user 3 is Bob Smith. The blank name of
    // user 2 must give "User 2" without a dash, as must a number past the end of the list.
    return {QStringLiteral("Anna"), QStringLiteral("   "), QStringLiteral("Bob Smith")};
}

// 24 zones as the screen gives them: named, without descriptor, blank, too long, non-ASCII.
QStringList TarselZones()
{
    // A zone index counts from 0 and the text from 1: index 2 reads "Zone 3 - Garage". The entries
    // at indexes 4 and 5 are there for the cut at 45 bytes and for a character outside ASCII.
    QStringList zones{QStringLiteral("Front Door"),
                      QString(),
                      QStringLiteral("Garage"),
                      QStringLiteral("  "),
                      QStringLiteral("Entrance hall by the stairs to the upper floor west"),
                      QStringLiteral("Küche")};
    // The list is filled up to 24 entries, so that index 31, which five bits can still hold, lies
    // beyond it and must be shown by number alone.
    while (zones.size() < 24)
        zones.append(QString());
    return zones;
}

// Every kind of Tarsel-family record, one row each, decoded the way the view walks the log: all
// rows into one buffer, then read back row by row. A row that spills into the next one spoils
// that row's expectations.
TEST_F(LogRecordsTest, TarselRecordsReadAsTheGridShowsThem)
{
    struct Case {
        const char* what;
        // The type decides how byte 1 is split. For code 0x0C the byte 0x1F is user 31 in
        // partition 1 on type 12, which has five user bits, but user 15 in partition 2 on type 5,
        // which has four.
        int type;
        // The class decides which event a code stands for: 0x0B is Opening in classes 0 and 1 but
        // Zone Bypassed in class 2, where Opening has moved to 0x0D.
        int textClass;
        // Type 3 keeps the report state in bits 6-7 of byte 0. Its home automation record spreads
        // the unit over two bytes: with byte 1 = 0xA3 and 0x20 in byte 4, the upper three bits of
        // byte 1 give 5 and bits 4-5 of byte 4 give 2, so the unit is 2 * 8 + 5 = 21, and the
        // lower five bits of byte 1 give user 3.
        std::array<uchar, 5> record;
        Shown want;
    };
    // On type 2 byte 1 carries three values. 0x72 is 01 11 0010: report state 1 reads Failed,
    // partition bits 3 read as partition 4, and the low nibble is user 2. A zone event uses five
    // bits instead: 0xA2 is 10 1 00010, so state 2 reads Sent, index 2 is zone 3, and bit 5 is not
    // shown as a partition. A keypad key has its partition in bits 0-1, so 0x42 reads Failed and
    // partition 3.
    const std::vector<Case> cases = {
        // --- type 2, text class 1 --------------------------------------------------------------
        {"zone event: partition hidden, report shown", 2, 1, rec(0x01, 0xA2, 5, 3, 7, 9),
         {"Zone in Alarm", "", "Sent", "Zone 3 - Garage", "05/03 07:09"}},
        {"raw bytes: hour split over bytes 2 and 3, zone without descriptor", 2, 1, {0x02, 0x01, 0x89, 0xE5, 0x03},
         {"Zone Restore", "", "-", "Zone 2", "05/03 23:09"}},
        {"zone with a blank name", 2, 1, rec(0x03, 0x03, 1, 1, 0, 0),
         {"Zone Tamper", "", "-", "Zone 4", "01/01 00:00"}},
        {"zone index 31 beyond the 24 zones", 2, 1, rec(0x09, 0x1F, 31, 12, 23, 59),
         {"Zone Fire Alarm", "", "-", "Zone 32", "31/12 23:59"}},
        {"long zone name cut at 45 bytes", 2, 1, rec(0x01, 0x04, 2, 2, 2, 2),
         {"Zone in Alarm", "", "-", "Zone 5 - Entrance hall by the stairs to the u", "02/02 02:02"}},
        {"8-bit zone name, zone event of the last range item", 2, 1, rec(0x2D, 0x05, 2, 2, 2, 2),
         {"Transmitter Battery Trouble", "", "-", "Zone 6 - Küche", "02/02 02:02"}},
        {"user event with a name and a partition", 2, 1, rec(0x0C, 0x13, 10, 10, 10, 10),
         {"Away Arm", "2", "-", "User 3 - Bob Smith", "10/10 10:10"}},
        {"user with a blank name", 2, 1, rec(0x0E, 0x72, 10, 10, 10, 10),
         {"Stay Arm", "4", "Failed", "User 2", "10/10 10:10"}},
        {"user 0", 2, 1, rec(0x0B, 0xB0, 10, 10, 10, 10),
         {"Opening", "4", "Sent", "User 0 - Pravel/System", "10/10 10:10"}},
        {"user beyond the user list", 2, 1, rec(0x0D, 0x09, 10, 10, 10, 10),
         {"Arm (Bypassed Zones)", "1", "-", "User 9", "10/10 10:10"}},
        {"unit event reads six bits of the unit", 2, 1, rec(0x10, 0x25, 10, 10, 10, 10),
         {"QBRT Unit Tamper", "", "-", "Unit 38", "10/10 10:10"}},
        {"bell cut-off: user shown, partition hidden", 2, 1, rec(0x1F, 0x21, 10, 10, 10, 10),
         {"Bell Cutoff", "", "-", "User 1 - Anna", "10/10 10:10"}},
        {"keypad key: partition from bits 0-1", 2, 1, rec(0x24, 0x42, 10, 10, 10, 10),
         {"[P] Key", "3", "Failed", "", "10/10 10:10"}},
        {"event without zone or user", 2, 1, rec(0x18, 0x13, 10, 10, 10, 10),
         {"AC Loss", "", "-", "", "10/10 10:10"}},
        {"unknown code", 2, 1, rec(0x35, 0x00, 10, 10, 10, 10),
         {"Unknown event 53", "", "-", "", "10/10 10:10"}},
        {"type 2 keeps Failed to Open on 0x16", 2, 1, rec(0x16, 0x00, 10, 10, 10, 10),
         {"Failed to Open", "", "-", "", "10/10 10:10"}},
        {"month 13", 2, 1, rec(0x01, 0x00, 5, 13, 7, 9),
         {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "Invalid date"}},
        {"month 0", 2, 1, rec(0x01, 0x00, 5, 0, 7, 9),
         {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "Invalid date"}},
        {"30 February", 2, 1, rec(0x01, 0x00, 30, 2, 7, 9),
         {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "Invalid date"}},
        {"29 February (no year: could be a leap year)", 2, 1, rec(0x01, 0x00, 29, 2, 12, 0),
         {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "29/02 12:00"}},
        {"31 April", 2, 1, rec(0x01, 0x00, 31, 4, 7, 9),
         {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "Invalid date"}},
        {"day 0", 2, 1, rec(0x01, 0x00, 0, 4, 7, 9), {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "Invalid date"}},
        {"hour 24", 2, 1, rec(0x01, 0x00, 1, 4, 24, 9),
         {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "Invalid date"}},
        {"minute 60", 2, 1, rec(0x01, 0x00, 1, 4, 7, 60),
         {"Zone in Alarm", "", "-", "Zone 1 - Front Door", "Invalid date"}},
        // --- type 2, text class 0 --------------------------------------------------------------
        {"class 0: supervision failure is a unit event of four bits", 2, 0, rec(0x12, 0x25, 3, 4, 5, 6),
         {"WL Supervision Failure", "", "-", "Unit 6", "03/04 05:06"}},
        {"class 0: jamming", 2, 0, rec(0x14, 0x00, 3, 4, 5, 6), {"WL Jamming", "", "-", "Unit 1", "03/04 05:06"}},
        {"class 0: zone event", 2, 0, rec(0x02, 0x02, 3, 4, 5, 6),
         {"Zone Restore", "", "-", "Zone 3 - Garage", "03/04 05:06"}},
        {"class 0: user event", 2, 0, rec(0x0B, 0x01, 3, 4, 5, 6),
         {"Opening", "1", "-", "User 1 - Anna", "03/04 05:06"}},
        // --- type 2, text class 2 --------------------------------------------------------------
        {"class 2: zone bypassed", 2, 2, rec(0x0B, 0x02, 3, 4, 5, 6),
         {"Zone Bypassed", "", "-", "Zone 3 - Garage", "03/04 05:06"}},
        {"class 2: zone bypassed restore", 2, 2, rec(0x0C, 0x00, 3, 4, 5, 6),
         {"Zone Bypassed Restore", "", "-", "Zone 1 - Front Door", "03/04 05:06"}},
        {"class 2: opening moved to 13", 2, 2, rec(0x0D, 0x11, 3, 4, 5, 6),
         {"Opening", "2", "-", "User 1 - Anna", "03/04 05:06"}},
        {"class 2: unit event moved to 18", 2, 2, rec(0x12, 0x25, 3, 4, 5, 6),
         {"QBRT Unit Tamper", "", "-", "Unit 38", "03/04 05:06"}},
        {"class 2: zone event moved to 20", 2, 2, rec(0x14, 0x00, 3, 4, 5, 6),
         {"Zone Fire Trouble", "", "-", "Zone 1 - Front Door", "03/04 05:06"}},
        {"class 2: bell cut-off moved to 33", 2, 2, rec(0x21, 0x03, 3, 4, 5, 6),
         {"Bell Cutoff", "", "-", "User 3 - Bob Smith", "03/04 05:06"}},
        {"class 2: keypad key moved to 38", 2, 2, rec(0x26, 0x01, 3, 4, 5, 6),
         {"[P] Key", "2", "-", "", "03/04 05:06"}},
        {"class 2: last event at 48", 2, 2, rec(0x30, 0x00, 3, 4, 5, 6),
         {"Transmitter Battery Restore", "", "-", "Zone 1 - Front Door", "03/04 05:06"}},
        {"class 2: 49 is unknown", 2, 2, rec(0x31, 0x00, 3, 4, 5, 6), {"Unknown event 49", "", "-", "", "03/04 05:06"}},
        // --- type 3 ------------------------------------------------------------------------------
        {"type 3: home automation names user and unit", 3, 1, rec(0x96, 0xA3, 1, 6, 10, 30, 0x20),
         {"Home Automation ON", "", "Sent", "User 3 - Bob Smith; Unit 21", "01/06 10:30"}},
        {"type 3: home automation by the system", 3, 1, rec(0x57, 0x00, 1, 6, 10, 30, 0x30),
         {"Home Automation OFF", "", "Failed", "User 0 - Pravel/System; Unit 24", "01/06 10:30"}},
        {"type 3: report state in byte 0, zone event", 3, 1, rec(0x41, 0x42, 1, 6, 10, 30),
         {"Zone in Alarm", "", "Failed", "Zone 3 - Garage", "01/06 10:30"}},
        {"type 3: user of five bits, partition in bits 5-6", 3, 1, rec(0x0C, 0x31, 1, 6, 10, 30),
         {"Away Arm", "2", "-", "User 17", "01/06 10:30"}},
        {"type 3: keypad key", 3, 1, rec(0x24, 0x63, 1, 6, 10, 30), {"[P] Key", "4", "-", "", "01/06 10:30"}},
        {"type 3: unit event", 3, 1, rec(0x10, 0x25, 1, 6, 10, 30),
         {"QBRT Unit Tamper", "", "-", "Unit 38", "01/06 10:30"}},
        // --- types 12, 5, 14 ---------------------------------------------------------------------
        {"type 12: home automation without a user", 12, 1, rec(0x17, 0x01, 1, 6, 10, 30),
         {"Home Automation OFF", "", "-", "", "01/06 10:30"}},
        {"type 12: user of five bits", 12, 1, rec(0x0C, 0x1F, 1, 6, 10, 30),
         {"Away Arm", "1", "-", "User 31", "01/06 10:30"}},
        {"type 5: keeps Failed to Open", 5, 1, rec(0x16, 0x1F, 1, 6, 10, 30),
         {"Failed to Open", "", "-", "", "01/06 10:30"}},
        {"type 5: user of four bits", 5, 1, rec(0x0C, 0x1F, 1, 6, 10, 30),
         {"Away Arm", "2", "-", "User 15", "01/06 10:30"}},
        {"type 14: home automation", 14, 1, rec(0x17, 0x00, 1, 6, 10, 30),
         {"Home Automation OFF", "", "-", "", "01/06 10:30"}},
    };

    // Each decoder below keeps only a pointer to these lists, so they must live until the last
    // record is decoded.
    const TarselLogLists lists = TarselListsOfForm();
    uchar* rows = PrepareRows(kTarselRowBytes, int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        // A new decoder for each record makes sure that no setting of one case carries over into
        // the next.
        TarselRecordDecoder decoder;
        decoder.panelType = cases[i].type;
        decoder.textClass = cases[i].textClass;
        decoder.lists = &lists;
        decoder.userNames = TarselUsers();
        decoder.zoneNames = TarselZones();
        decoder.prefixes = TarselPrefixesOf(ZoneUserName());
        // A record of exactly its own size, so that a read past it is caught.
        const std::vector<uchar> record(cases[i].record.begin(), cases[i].record.end());
        decoder.Decode(record.data(), rows + i * kTarselRowBytes);
    }
    // Reading starts only when all rows are written. Reading each row right after its decoding
    // would miss a text that the following row's decoder had overwritten, or a spill into a row
    // not yet checked.
    for (size_t i = 0; i < cases.size(); ++i) {
        // Neighbouring cases may differ in class and type, so the list is built again for each
        // row; with the list of another case the same code could read as a different event.
        SetEventList("Type", TarselEventList(lists, cases[i].textClass, cases[i].type));
        ExpectShown(TarselRow(int(i) + 1), cases[i].want, cases[i].what);
    }
}

// Every code a record can carry names an event in every list the view builds, and no code is
// named twice; the lines the lists leave out say which code they stand for.
TEST_F(LogRecordsTest, EveryEventCodeReadsOnceInEveryTextClass)
{
    const TarselLogLists lists = TarselListsOfForm();
    // An event code has six bits, which makes 64 codes and one row for each of them.
    PrepareRows(kTarselRowBytes, 64);
    // The code goes straight into the first byte of the row, the one the type column reads, so
    // this test checks the lists without the decoder. Code 0 is in row 1, code 63 in row 64.
    for (int code = 0; code < 64; ++code)
        rows_->Bytes()[code * kTarselRowBytes] = uchar(code);
    for (int type : {2, 3, 5, 12, 14}) {
        // The classes are tried with each type, although TarselLogFormatOf gives class 1 to types
        // 3, 5, 12 and 14; the lists have to be complete for any such pair.
        for (int textClass : {0, 1, 2}) {
            const StringList list = TarselEventList(lists, textClass, type);
            std::array<int, 64> lines{};
            for (const QString& line : list) {
                // The start value lies outside the range checked below, so a line whose value was
                // not set cannot pass as code 0.
                int value = -1;
                ASSERT_TRUE(TParameter::LookUpLineValue(line, value)) << str(line);
                // This has to be a fatal check, because the value is used as an index into the
                // array of 64 counters.
                ASSERT_TRUE(value >= 0 && value < 64) << str(line);
                ++lines[size_t(value)];
            }
            SetEventList("Type", list);
            for (int code = 0; code < 64; ++code) {
                // A count of 0 means that the code has no text, a count of 2 that two lines claim
                // it and the text shown would depend on their order.
                EXPECT_EQ(lines[size_t(code)], 1) << "type " << type << " class " << textClass << " code " << code;
                EXPECT_FALSE(Read("Type", code + 1).isEmpty()) << "type " << type << " class " << textClass;
            }
        }
    }
    const StringList classOne = TarselEventList(lists, 1, 2);
    EXPECT_EQ(str(classOne[0]), "Zone in Alarm=1");
    EXPECT_EQ(str(classOne[classOne.Count() - 1]), "Unknown event 63=63");
    // Indexes start at 0, so 46 lines stand before the one for code 0. With one line for each of
    // the 64 codes, the line for code 63 is the last, at index 63.
    EXPECT_EQ(str(TarselEventList(lists, 1, 2)[46]), "Unknown event 0=0");
}

// The log format number comes from the version text and a closing format marker; it decides the
// text class only for type 2, whose "DK" versions never leave class 1.
TEST(TarselLogFormat, FromVersionAndMarker)
{
    // These are two whole records of five bytes, matching the record length passed to
    // TarselLogFormatOf below.
    const QByteArray events("\x01\x02\x03\x04\x05\x0C\x13\x0A\x0A\x0A", 10);
    const auto marked = [&events](int number) {
        // The marker has the size of a record: a zero, the number with its low byte first, and two
        // bytes 0x7F. For 49 that is 00 31 00 7F 7F. The number is read back as signed, so 0xFFFF
        // gives -1.
        return events + QByteArray(1, '\0') + char(number & 0xFF) + char((number >> 8) & 0xFF) + QByteArray(2, '\x7F');
    };
    struct Case {
        const char* what;
        int type;
        const char* version;
        QByteArray raw;
        // The digits in the version are hexadecimal while the expected 35, 37 and 49 are written
        // in decimal: S023 gives 0x23, which is 35, the number that other texts get as well, and
        // S031 gives 0x31, which is 49, the number of the marker in several cases.
        int number;
        int textClass;
        bool dk;
        // The flag says only that the log ends with a marker. It is set for types 3 and 14 too,
        // where the marker's number is ignored and 37 stands.
        bool marker;
    };
    // For type 2 the class follows the number: 0x22 gives class 0, 0x23 class 1 and 0x31 class 2.
    // DK031A00 has the same number as AB031A00 but stays in class 1. A marker counts only at the
    // very end, so with records behind it the version's number is used.
    const std::vector<Case> cases = {
        {"S022 is hexadecimal 0x22", 2, "V1.00 S022", events, 0x22, 0, false, false},
        {"S023", 2, "V1.00 S023", events, 0x23, 1, false, false},
        {"S031", 2, "V1.00 S031", events, 0x31, 2, false, false},
        {"S digits that are no number", 2, "V1.00 SZ12", events, 0, 0, false, false},
        {"S at the end of the text", 2, "V1.00 S", events, 0, 0, false, false},
        {"8 characters", 2, "AB031A00", events, 0x31, 2, false, false},
        {"8 characters, DK version", 2, "DK031A00", events, 0x31, 1, true, false},
        {"other text", 2, "2.13", events, 35, 1, false, false},
        {"empty text", 2, "", events, 35, 1, false, false},
        {"marker replaces the version's number", 2, "V1.00 S023", marked(49), 49, 2, false, true},
        {"marker of a DK version", 2, "DK023A00", marked(49), 49, 1, true, true},
        {"negative marker", 2, "V1.00 S031", marked(0xFFFF), -1, 0, false, true},
        {"marker only as the last record", 2, "V1.00 S023", marked(49) + events, 0x23, 1, false, false},
        {"type 3 is always 37", 3, "V1.00 S031", marked(49), 37, 1, false, true},
        {"type 5", 5, "V1.00 S022", events, 37, 1, false, false},
        {"type 12", 12, "AB022A00", events, 37, 1, false, false},
        {"type 14", 14, "", marked(20), 37, 1, false, true},
        {"empty log", 2, "V1.00 S031", QByteArray(), 0x31, 2, false, false},
        {"empty log of a type 3", 3, "", QByteArray(), 37, 1, false, false},
    };
    for (const Case& c : cases) {
        const TarselLogFormat f = TarselLogFormatOf(c.type, QString::fromLatin1(c.version), c.raw, 5);
        EXPECT_EQ(f.number, c.number) << c.what;
        EXPECT_EQ(f.textClass, c.textClass) << c.what;
        EXPECT_EQ(f.dk, c.dk) << c.what;
        EXPECT_EQ(f.marker, c.marker) << c.what;
    }
}

// The name is split at the slashes, the blanks around each part are dropped and one is added
// behind it. The third part takes the whole rest, so "A / B / C / D" gives the unit prefix "C / D
// ". A part that is missing leaves a single blank.
TEST(TarselLogFormat, PrefixesComeFromTheColumnName)
{
    struct Case {
        const char* name;
        const char* zone;
        const char* user;
        const char* unit;
    };
    for (const Case& c : std::vector<Case>{{"Zone / User / Unit", "Zone ", "User ", "Unit "},
                                           {"Zona/Utente", "Zona ", "Utente ", " "},
                                           {"A / B / C / D", "A ", "B ", "C / D "},
                                           {"", " ", " ", " "}}) {
        const LogPrefixes p = TarselPrefixesOf(QString::fromUtf8(c.name));
        EXPECT_EQ(str(p.zone), c.zone) << c.name;
        EXPECT_EQ(str(p.user), c.user) << c.name;
        EXPECT_EQ(str(p.unit), c.unit) << c.name;
        // The prefixes for keypad and panel are used by the records of types 8 and 9 and must stay
        // empty here.
        EXPECT_TRUE(p.keypad.isEmpty() && p.panel.isEmpty()) << c.name;
    }
}

// Every branch of the texts of panel types 8 and 9, and their dates with the year.
TEST_F(LogRecordsTest, XlRecordsReadAsTheGridShowsThem)
{
    struct Case {
        const char* what;
        // The length varies on purpose: seven bytes are enough for a full reading, while five or
        // six are shown as plain hex with event code 0 and no date.
        std::vector<uchar> record;
        Shown want;
    };
    // In the raw case 17 04 is the word 0x0417: year 23 and month field 1, which is February. Byte
    // 0x81 has bit 7 set for Reported and code 1 for Alarm. Bit 6 is ignored, so 0x4E is code 14,
    // Zone Unbypass. What the number means depends on the code: 0 is the bell for Trouble, the
    // panel for Disarm and zone 0 for Alarm, and 42 and 43 are keypads 1 and 2.
    const std::vector<Case> cases = {
        {"raw bytes: zone alarm, reported", {0x17, 0x04, 0x0C, 0x0E, 0x1E, 0x81, 0x03, 0x00},
         {"Alarm", {}, "Reported", " Zone  3", "12/02/23 14:30"}},
        {"trouble of the bell", xl(23, 0, 1, 0, 0, 11, 0),
         {"Trouble", {}, "Not Reported", " Bell/Siren", "01/01/23 00:00"}},
        {"trouble by a user", xl(23, 0, 1, 0, 0, 11, 2),
         {"Trouble", {}, "Not Reported", " User 2 - Beta", "01/01/23 00:00"}},
        {"arm from a keypad", xl(23, 0, 1, 0, 0, 3, 43),
         {"Arm", {}, "Not Reported", " Keypad 2 (Quick Arm)", "01/01/23 00:00"}},
        {"disarm by the panel", xl(23, 0, 1, 0, 0, 4, 0), {"Disarm", {}, "Not Reported", " CP", "01/01/23 00:00"}},
        {"tamper of user 5", xl(23, 0, 1, 0, 0, 2, 5),
         {"Tamper", {}, "Not Reported", " User 5 Duress", "01/01/23 00:00"}},
        {"user without a name", xl(23, 0, 1, 0, 0, 9, 3),
         {"Battery Trouble", {}, "Not Reported", " User 3 -", "01/01/23 00:00"}},
        {"keypad key alarm", xl(23, 0, 1, 0, 0, 6, 42),
         {"[P] Key alarm", {}, "Not Reported", " Keypad 1", "01/01/23 00:00"}},
        {"other number", xl(23, 0, 1, 0, 0, 12, 7), {"Bell Cancel", {}, "Not Reported", " 7", "01/01/23 00:00"}},
        {"bell cancel by the panel", xl(23, 0, 1, 0, 0, 12, 0),
         {"Bell Cancel", {}, "Not Reported", " CP", "01/01/23 00:00"}},
        {"zone 0", xl(23, 0, 1, 0, 0, 1, 0), {"Alarm", {}, "Not Reported", " Zone  0", "01/01/23 00:00"}},
        {"zone bypass", xl(23, 0, 1, 0, 0, 13, 12), {"Zone Bypass", {}, "Not Reported", " Zone  12", "01/01/23 00:00"}},
        {"bit 6 of the code byte is no part of the code", xl(23, 0, 1, 0, 0, 0x4E, 12),
         {"Zone Unbypass", {}, "Not Reported", " Zone  12", "01/01/23 00:00"}},
        {"unknown code", xl(23, 0, 1, 0, 0, 0xA0, 200), {"Unknown event 32", {}, "Reported", " 200", "01/01/23 00:00"}},
        {"long user name cut at 45 bytes", xl(23, 0, 1, 0, 0, 5, 4),
         {"Duress", {}, "Not Reported", " User 4 - A name long enough to run into the", "01/01/23 00:00"}},
        {"last day of the year", xl(99, 11, 31, 23, 59, 1, 1),
         {"Alarm", {}, "Not Reported", " Zone  1", "31/12/99 23:59"}},
        {"unused date bits", {0x17, 0xC4, 0x0C, 0x0E, 0x1E, 0x01, 0x01, 0x00},
         {"Alarm", {}, "Not Reported", " Zone  1", "12/02/23 14:30"}},
        {"month field 12", xl(23, 12, 1, 0, 0, 1, 1), {"Alarm", {}, "Not Reported", " Zone  1", "Invalid date"}},
        {"day 0", xl(23, 0, 0, 0, 0, 1, 1), {"Alarm", {}, "Not Reported", " Zone  1", "Invalid date"}},
        {"hour 24", xl(23, 0, 1, 24, 0, 1, 1), {"Alarm", {}, "Not Reported", " Zone  1", "Invalid date"}},
        // The record carries its year: 29 February is a date of a leap year only.
        {"29 February 2023", xl(23, 1, 29, 14, 30, 1, 1), {"Alarm", {}, "Not Reported", " Zone  1", "Invalid date"}},
        {"29 February 2024", xl(24, 1, 29, 14, 30, 1, 1), {"Alarm", {}, "Not Reported", " Zone  1", "29/02/24 14:30"}},
        {"5-byte record", {0x17, 0x04, 0x0C, 0x0E, 0x1E},
         {"Unknown event 0", {}, "Not Reported", "17 04 0C 0E 1E", ""}},
        {"6-byte record", {0x17, 0x04, 0x0C, 0x0E, 0x1E, 0x81},
         {"Unknown event 0", {}, "Not Reported", "17 04 0C 0E 1E 81", ""}},
        {"7-byte record is enough", {0x17, 0x04, 0x0C, 0x0E, 0x1E, 0x81, 0x03},
         {"Alarm", {}, "Reported", " Zone  3", "12/02/23 14:30"}},
    };

    const XlLogLists lists = XlListsOfForm();
    XlRecordDecoder decoder;
    decoder.lists = &lists;
    // Again the first entry is user 1. The third name is empty, and unlike the Tarsel text this
    // one keeps its dash: " User 3 -".
    decoder.userNames = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QString(),
                         QStringLiteral("A name long enough to run into the date field")};
    decoder.prefixes = XlPrefixesOf(lists);
    // The prefixes are checked on their own first, since the expected texts above are built on
    // them. They begin with a blank, and that of the zone is followed by one more in the row, as
    // in " Zone  3".
    EXPECT_EQ(str(decoder.prefixes.zone), " Zone ");
    EXPECT_EQ(str(decoder.prefixes.user), " User ");
    EXPECT_EQ(str(decoder.prefixes.keypad), " Keypad ");
    EXPECT_EQ(str(decoder.prefixes.panel), " CP ");

    uchar* rows = PrepareRows(kWirelessRowBytes, int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each record in an allocation of exactly its length: a read past it is caught.
        const std::vector<uchar> record = cases[i].record;
        // The decoder is told the length, as it cannot see from the bytes that a record is short.
        decoder.Decode(record.data(), int(record.size()), rows + i * kWirelessRowBytes);
    }
    // One list is enough for these rows, because it depends on neither a text class nor a panel
    // type.
    SetEventList("TypeWL", XlEventList(lists));
    for (size_t i = 0; i < cases.size(); ++i) {
        ExpectShown(XlRow(int(i) + 1), cases[i].want, cases[i].what);
        // The report channels belong to the other wireless records; these rows leave them alone.
        EXPECT_EQ(rows[i * kWirelessRowBytes + 62], 0) << cases[i].what;
        EXPECT_EQ(rows[i * kWirelessRowBytes + 63], 0) << cases[i].what;
    }
}

// A text longer than its field loses whole characters only, so that a two-byte character is
// never split and the field still reads back.
TEST_F(LogRecordsTest, LongTextsAreCutOnACharacterBoundary)
{
    // The code page decides how many bytes a character takes in a row, so it has to be set before
    // the first text is decoded. TearDown sets it back.
    SetParamCodePage(936);
    // Thirty characters make 60 bytes, more than the field of 45 holds, whatever prefix stands
    // before them.
    const QString name(30, QChar(0x533A));  // two bytes each in code page 936
    const TarselLogLists lists = TarselListsOfForm();
    TarselRecordDecoder decoder;
    decoder.lists = &lists;
    // The same name stands at each index, so the two records below differ only in the length of
    // their zone number.
    decoder.zoneNames = QStringList(24, name);
    decoder.prefixes = TarselPrefixesOf(ZoneUserName());
    uchar* rows = PrepareRows(kTarselRowBytes, 2);
    decoder.Decode(rec(0x01, 0x00, 1, 1, 1, 1).data(), rows);                    // "Zone 1 - ": 36 bytes left
    decoder.Decode(rec(0x01, 0x09, 1, 1, 1, 1).data(), rows + kTarselRowBytes);  // "Zone 10 - ": 35
    SetEventList("Type", TarselEventList(lists, 1, 2));
    // The prefix takes 9 of the 45 bytes, and the 36 left hold exactly 18 characters.
    EXPECT_EQ(Read("ZoneUser", 1), QStringLiteral("Zone 1 - ") + name.left(18));
    // The prefix is one byte longer, and 35 bytes hold 17 characters and half of another, which
    // must be dropped whole.
    EXPECT_EQ(Read("ZoneUser", 2), QStringLiteral("Zone 10 - ") + name.left(17));
    // The text field starts at byte 2 of the row, so this is the last of its 45 bytes. The text
    // takes 10 + 34 = 44 of them, and the one left over must stay zero instead of holding half a
    // character.
    EXPECT_EQ(rows[kTarselRowBytes + 2 + 44], 0);
    // The date is stored apart from the text; if it still reads correctly, the long name has not
    // run into it.
    EXPECT_EQ(Read("DateTime", 2), QStringLiteral("01/01 01:01"));

    const XlLogLists xlLists = XlListsOfForm();
    XlRecordDecoder xlDecoder;
    xlDecoder.lists = &xlLists;
    xlDecoder.userNames = {name};
    xlDecoder.prefixes = XlPrefixesOf(xlLists);
    // The rows are laid out anew with the other row size, so the Tarsel rows checked above must
    // not be read after this.
    rows = PrepareRows(kWirelessRowBytes, 1);
    xlDecoder.Decode(xl(23, 0, 1, 1, 1, 3, 1).data(), 8, rows);  // " User 1 - ": 35 bytes left
    // The blank before User makes this prefix 10 bytes long as well, so again 17 characters fit.
    EXPECT_EQ(Read("ZoUsWL", 1), QStringLiteral(" User 1 - ") + name.left(17));
    EXPECT_EQ(Read("DTimeWL", 1), QStringLiteral("01/01/23 01:01"));
}

// The date column follows the short date format's order and separator; the year of the type 8
// and 9 records goes where that format has it.
TEST_F(LogRecordsTest, DateTextFollowsTheShortDateFormat)
{
    struct Case {
        const char* format;
        // Here the month counts from 1, and a year of -1 stands for a record that carries none.
        // Other years are counted from 2000, so 24 is a leap year and 23 is not.
        int day, month, hour, minute, year;
        const char* want;
    };
    // Each expected text is 15 characters long, filled up with blanks: "12/02/23 14:30" has 14 and
    // gets one. A year has at least two digits, so 5 becomes 05, while 123 fills the field to its
    // end. Without a year its separator goes too, and "yyyy-MM-dd" gives "02-12". A format that
    // has no year, such as "dd/MM", leaves out even a known one.
    const std::vector<Case> cases = {
        {"dd/MM/yyyy", 12, 2, 14, 30, -1, "12/02 14:30    "},
        {"dd/MM/yyyy", 12, 2, 14, 30, 23, "12/02/23 14:30 "},
        {"dd/MM/yyyy", 12, 2, 14, 30, 123, "12/02/123 14:30"},
        {"MM/dd/yyyy", 12, 2, 14, 30, -1, "02/12 14:30    "},
        {"MM/dd/yyyy", 12, 2, 14, 30, 5, "02/12/05 14:30 "},
        {"yyyy-MM-dd", 12, 2, 14, 30, -1, "02-12 14:30    "},
        {"yyyy-MM-dd", 12, 2, 14, 30, 23, "23-02-12 14:30 "},
        {"dd.MM.yy", 1, 9, 0, 5, 7, "01.09.07 00:05 "},
        {"dd/MM", 12, 2, 14, 30, 23, "12/02 14:30    "},
        {"", 12, 2, 14, 30, 23, " 14:30         "},
        // 29 February: a date of a leap year, and of any record that carries no year.
        {"dd/MM/yyyy", 29, 2, 0, 0, 23, "Invalid date   "},
        {"dd/MM/yyyy", 29, 2, 0, 0, 24, "29/02/24 00:00 "},
        {"dd/MM/yyyy", 29, 2, 0, 0, -1, "29/02 00:00    "},
        {"dd/MM/yyyy", 30, 2, 0, 0, -1, "Invalid date   "},
        {"dd/MM/yyyy", 31, 6, 0, 0, -1, "Invalid date   "},
        {"dd/MM/yyyy", 0, 6, 0, 0, -1, "Invalid date   "},
        {"dd/MM/yyyy", 1, 0, 0, 0, -1, "Invalid date   "},
        {"dd/MM/yyyy", 1, 13, 0, 0, -1, "Invalid date   "},
        {"dd/MM/yyyy", 1, 1, 24, 0, -1, "Invalid date   "},
        {"dd/MM/yyyy", 1, 1, 0, 60, -1, "Invalid date   "},
    };
    for (const Case& c : cases) {
        // The format is read from the global variable at the call below, so it has to be set for
        // each case; TearDown puts the earlier one back.
        ListDateFormat = QString::fromLatin1(c.format);
        EXPECT_EQ(str(LogDateText(c.day, c.month, c.hour, c.minute, c.year)), c.want) << c.format;
    }
}

}  // namespace
}  // namespace pravel
