// The printed reports of every wired panel family read against the image they print: the
// described report location by location through the docked screen, and at access level 2 no
// report of any type with a code byte in it.

#include "foundation/StandardComponents.h"
#include "params/Parameter.h"
#include "reports/ReportRows.h"
#include "tests/reports/CommandsFixture.h"
#include "tests/reports/ReportText.h"

#include <QPushButton>

#include <utility>
#include <vector>

namespace pravel::test {
namespace {

// Where the locations of a described report lie in the image of a panel type.
struct Layout {
    int type;
    int size;
    QString version;
    int zones;            // zone lines
    int zoneAt;           // zone definitions
    int timersAt;         // entry delay, exit delay, bell cut-off
    int alarmAt;          // zone alarms, then the tamper and the [P], [F] and [E] keys
    int keysAfter;        // zone items before the tamper's
    int zoneTamperAt;     // the tamper alarm of each zone (type 7), -1 without
    int restoreAt;        // zone restores, then the tamper's and the keys'
    int zoneTamperRestoreAt;
    int armAt;            // four users, then four disarmed codes at disarmAt, then the duress
    int disarmAt;
    int duressAt;
    int troubleAt;        // battery, AC, bell, keypad
    int troubleRestoreAt;
    int bellCancelAt;     // then the periodic test
    int gsmAt;            // GSM on line and off line (type 7), -1 without
    int bypassAt;
    int unbypassAt;
    std::vector<std::pair<QString, int>> protocols;  // protocol byte of each telephone row
    std::vector<std::pair<QString, int>> phones;
    int accessAt;         // access code, account number, installer code, user codes, duress code
    int accountAt;
    int installerAt;
    int periodAt;         // hours of the periodic test, -1 without
};

// Types 8 and 9 name their telephone rows as the screen's grid does. Type 7 lists its four
// troubles and then their four restores, as its report does.
const std::vector<Layout> kLayouts = {
    {1, 118, "S150", 4, 3, 7, 11, 4, -1, 19, -1, 27, 31, 35, 36, 40, 44, -1, 46, 50, {},
     {{"Primary", 54}, {"Secondary", 70}, {"Pravel Callback", 86}}, 102, 104, 106, -1},
    {4, 138, "S1.10", 8, 3, 11, 15, 8, -1, 27, -1, 39, 43, 47, 48, 52, 56, -1, 58, 66, {},
     {{"Primary", 74}, {"Secondary", 90}, {"Pravel Callback", 106}}, 122, 124, 126, -1},
    {7, 189, "S110", 8, 4, 12, 16, 8, 28, 36, 48, 56, 60, 64, 65, 69, 73, 75, 77, 85, {},
     {{"Primary", 93}, {"Secondary", 109}, {"SMS CS", 125}, {"SMS Follow me", 141}, {"Pravel Callback", 157}},
     173, 175, 177, -1},
    {8, 158, "VZ030000", 8, 3, 11, 15, 8, -1, 27, -1, 39, 43, 47, 48, 52, 56, -1, 58, 66,
     {{"Primary", 74}, {"Duplicate", 75}, {"Backup", 76}},
     {{"Primary", 77}, {"Duplicate", 93}, {"Backup", 109}, {"Pravel Callback", 125}}, 141, 143, 145, 157},
    {9, 158, "VJ030000", 4, 3, 11, 15, 8, -1, 27, -1, 39, 43, 47, 48, 52, 56, -1, 58, 66,
     {{"Primary", 74}, {"Duplicate", 75}, {"Backup", 76}},
     {{"Primary", 77}, {"Duplicate", 93}, {"Backup", 109}, {"Pravel Callback", 125}}, 141, 143, 145, 157},
};

const char* const kAccessCode = "9753";
const char* const kAccount = "2581";
const char* const kInstallerCode = "8642";
const char* const kUserCodes[] = {"1357", "2468", "3579", "4691"};
const char* const kDuressCode = "5791";

// A byte whose two hexadecimal digits are never 0, so that an event code reads as its byte's
// digits; neighbouring bytes differ.
char patternByte(int address)
{
    return char((((address % 15) + 1) << 4) | ((address / 15) % 15 + 1));
}

// Four decimal digits in two bytes.
void putCode(QByteArray& image, int at, const char* digits)
{
    image[at] = char(((digits[0] - '0') << 4) | (digits[1] - '0'));
    image[at + 1] = char(((digits[2] - '0') << 4) | (digits[3] - '0'));
}

QByteArray phoneNumber(int n)
{
    return "555010" + QByteArray::number(n + 1);
}

// The image of a layout: every location its own value, the numbers a digit a byte.
QByteArray familyImage(const Layout& l)
{
    QByteArray image(l.size, '\0');
    for (int i = 0; i < l.size; ++i)
        image[i] = patternByte(i);
    for (size_t n = 0; n < l.phones.size(); ++n) {
        const QByteArray number = phoneNumber(int(n));
        for (int i = 0; i < 16; ++i)
            image[l.phones[n].second + i] = i < number.size() ? char(number[i] - '0') : char(0xFF);
    }
    putCode(image, l.accessAt, kAccessCode);
    putCode(image, l.accountAt, kAccount);
    putCode(image, l.installerAt, kInstallerCode);
    for (int k = 0; k < 4; ++k)
        putCode(image, l.installerAt + 2 + 2 * k, kUserCodes[k]);
    putCode(image, l.installerAt + 10, kDuressCode);
    if (l.periodAt >= 0)
        image[l.periodAt] = char(0x12);
    return image;
}

// "description = value" of every location the report describes, in the report's order.
QStringList expectedLines(const Layout& l, const QByteArray& image)
{
    QStringList out;
    const auto add = [&](const QString& label, int at) { out.append(label + " = " + HexByte(quint8(image[at]))); };
    const auto zones = [&](const QString& pattern, int at, int count) {
        for (int n = 1; n <= count; ++n)
            add(pattern.arg(n), at + n - 1);
    };
    const auto keys = [&](const QString& kind, int at) {
        add("Tamper " + kind, at);
        for (const char* key : {"[P]", "[F]", "[E]"})
            add(QLatin1String(key) + " Key " + kind, ++at);
    };
    zones("Zone %1", l.zoneAt, l.zones);
    add("Entry Delay", l.timersAt);
    add("Exit Delay", l.timersAt + 1);
    add("Bell CutOff", l.timersAt + 2);
    zones("Alarm from Zone %1", l.alarmAt, l.zones);
    keys("Alarm", l.alarmAt + l.keysAfter);
    if (l.zoneTamperAt >= 0)
        zones("Tamper from Zone %1", l.zoneTamperAt, 8);
    zones("Zone %1 Restore", l.restoreAt, l.zones);
    keys("Restore", l.restoreAt + l.keysAfter);
    if (l.zoneTamperRestoreAt >= 0)
        zones("Tamper Rest. Zone %1", l.zoneTamperRestoreAt, 8);
    zones("Armed (User %1)", l.armAt, 4);
    zones("Disarmed (User %1)", l.disarmAt, 4);
    add("Disarmed (Duress)", l.duressAt);
    const QStringList troubles = {"Low Battery", "AC Loss", "Bell Trouble", "Kpd Trouble"};
    for (int k = 0; k < 4; ++k)
        add(troubles[k], l.troubleAt + k);
    for (int k = 0; k < 4; ++k)
        add(troubles[k] + " Restore", l.troubleRestoreAt + k);
    add("Bell Cancel", l.bellCancelAt);
    add("Periodic Test", l.bellCancelAt + 1);
    if (l.gsmAt >= 0) {
        add("GSM On Line", l.gsmAt);
        add("GSM Off Line", l.gsmAt + 1);
    }
    zones("Bypass Zone %1", l.bypassAt, l.zones);
    zones("Unbypass Zone %1", l.unbypassAt, l.zones);
    for (const auto& [label, at] : l.protocols)
        add(label, at);
    for (size_t n = 0; n < l.phones.size(); ++n)
        out.append(l.phones[n].first + " = " + QString::fromLatin1(phoneNumber(int(n))));
    out.append(QStringLiteral("Pravel Access Code = ") + kAccessCode);
    out.append(QStringLiteral("Account Number = ") + kAccount);
    out.append(QStringLiteral("Installer Code = ") + kInstallerCode);
    if (l.periodAt >= 0)
        out.append("Hours (0=30 minutes) = 12");
    return out;
}

// The code bytes of each panel type, at the places its family's map gives them.
struct CodeBytes {
    int type;
    int size;
    QString version;
    std::vector<std::pair<int, int>> ranges;
};
const std::vector<CodeBytes> kCodeBytes = {
    {1, 118, "S150", {{102, 103}, {106, 117}}},
    {2, 500, "FH020400", {{315, 377}}},
    {14, 742, "FH020400", {{369, 499}}},  // 32 users, the access code after them
    {3, 500, "FH020400", {{315, 377}}},
    {4, 138, "S1.10", {{122, 123}, {126, 137}}},
    {5, 500, "FH020400", {{315, 377}}},
    {7, 189, "S110", {{173, 174}, {177, 188}}},
    {8, 158, "VZ030000", {{141, 142}, {145, 156}}},
    {9, 158, "VJ030000", {{141, 142}, {145, 156}}},
    {12, 500, "FH020400", {{315, 377}}},
};

class FamilyReports : public ReportsTest {
protected:
    // The described report's lines as "description = value"; a location without a description
    // takes its section's heading, and the sections of option bytes are left out.
    static QStringList describedLines()
    {
        static const QStringList options = {"Communication Attempts", "System Parameters", "Communication Parameters",
                                            "GSM Options", "PGM Output Function"};
        const TParameter& report = *Data1->Report;
        QStringList out;
        QString heading;
        for (int i = 0; i < report.ItemCount(); ++i) {
            const QString data = report.Range()[i];
            if (!data.startsWith(QLatin1Char('('))) {
                if (!data.isEmpty())
                    heading = data;
                continue;
            }
            const QString description = i < report.LookUpList().Count() ? report.LookUpList()[i] : QString();
            const QString label = description.isEmpty() ? heading : description;
            if (!options.contains(label))
                out.append(label + " = " + data.section(QLatin1Char(' '), 1).trimmed());
        }
        return out;
    }

    // The rows of the comparison with that file as printed, "All Data" chosen.
    std::map<int, QString> compareEveryByte(const QString& other)
    {
        std::map<int, QString> rows;
        Compare([&](TfrmCompare& d) {
            ChooseFile(d, other);
            d.View->SetItemIndex(1);
            d.PrintClick(d.Print);
            rows = PrintedRows(PrintedText(), 2);
        });
        return rows;
    }

    // No row inside the code ranges, and the rows on both sides of each are there.
    static void expectNoCodeRows(const std::map<int, QString>& rows, const CodeBytes& c, const char* report)
    {
        std::vector<int> listed;
        for (const auto& [first, last] : c.ranges) {
            for (int a = first; a <= last; ++a) {
                if (rows.count(a))
                    listed.push_back(a);
            }
            EXPECT_EQ(rows.count(first - 1), 1u) << report << " " << first - 1;
            if (last + 1 < c.size)
                EXPECT_EQ(rows.count(last + 1), 1u) << report << " " << last + 1;
        }
        EXPECT_EQ(listed, std::vector<int>()) << report << " lists code bytes";
    }
};

TEST_F(FamilyReports, TheDescribedReportOfEveryFamilyShowsEachLocationBesideItsDescription)
{
    StartProgram();
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.type);
        const QByteArray image = familyImage(l);
        OpenFile(AddFile(QStringLiteral("Shop %1").arg(l.type), l.type, image, l.version));
        const int printed = pdf.printed;
        ASSERT_TRUE(Trigger("FilePrint"));
        EXPECT_EQ(pdf.printed, printed + 1);
        EXPECT_EQ(describedLines(), expectedLines(l, image));
    }
}

TEST_F(FamilyReports, ATechnicianFindsNoCodeByteInAnyReportOfAnyPanelType)
{
    StartProgram();
    Data1->AccessLevel = 2;
    for (const CodeBytes& c : kCodeBytes) {
        SCOPED_TRACE(c.type);
        QByteArray image = Pattern(c.size, c.type);
        const Layout* layout = nullptr;
        for (const Layout& l : kLayouts) {
            if (l.type == c.type)
                layout = &l;
        }
        if (layout)
            image = familyImage(*layout);
        const QString name = QStringLiteral("Shop %1").arg(c.type);
        const QString other = QStringLiteral("Other %1").arg(c.type);
        OpenFile(AddFile(name, c.type, image, c.version));
        AddFile(other, c.type, Pattern(c.size, c.type + 1), c.version);

        ASSERT_TRUE(Trigger("FilePrint"));
        if (!layout) {
            expectNoCodeRows(PrintedRows(PrintedText(), 1), c, "the hex report");
        } else {
            // The described report prints codes as their digits.
            const QStringList lines = Data1->Report->Range().Lines().mid(0, Data1->Report->ItemCount());
            ASSERT_FALSE(lines.isEmpty());
            for (const char* code : {kAccessCode, kInstallerCode, kUserCodes[0], kUserCodes[1], kUserCodes[2],
                                     kUserCodes[3], kDuressCode})
                EXPECT_EQ(lines.filter(QLatin1String(code)).size(), 0) << code;
            // Every other location keeps its value beside its description; with the periodic
            // test the account number goes too.
            QStringList expected = expectedLines(*layout, image);
            expected.removeIf([&](const QString& line) {
                return line.startsWith("Pravel Access Code =") || line.startsWith("Installer Code =") ||
                       (layout->periodAt >= 0 && line.startsWith("Account Number ="));
            });
            EXPECT_EQ(describedLines(), expected);
        }
        expectNoCodeRows(compareEveryByte(other), c, "the comparison");
    }
}

}  // namespace
}  // namespace pravel::test
