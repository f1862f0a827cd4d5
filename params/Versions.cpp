/*
 * Decides from a version text and a panel type which numbered features a panel has, and condenses
 * the answers into level numbers. Most checks work on VersionNumber, whose hexadecimal digits
 * repeat the printed ones, so a constant such as 0x50108 reads as 5.01.08. VersionFeature sends
 * types 10, 11 and 15 to tables of their own and compares the others with one threshold per
 * feature. The level functions for types 6, 10, 11 and 15 ask for features in a fixed order and
 * take the first that holds, so the order of their tables matters. No state is kept between calls.
 */
#include "params/Versions.h"

#include "platform/IntParse.h"

#include <initializer_list>
#include <limits>

namespace pravel {

namespace {

constexpr int kOpenEnd = std::numeric_limits<int>::max();

struct Span {
    int from;
    int to;  // inclusive
};

// Both ends of a span belong to it, and one matching span is enough.
bool within(int v, std::initializer_list<Span> spans)
{
    for (const Span& s : spans) {
        if (v >= s.from && v <= s.to)
            return true;
    }
    return false;
}

bool beginsWithS(const QString& version)
{
    return version.startsWith(QLatin1Char('S'));
}

// The three decimal digits of a type-1 version.
int quimboNumber(const QString& version)
{
    // The first character is skipped: "S125" gives 125, and digits that do not parse give 0.
    return StrToIntDef(QStringView(version).mid(1, 3), 0);
}

// Threshold above which a feature is present, for every type but 10, 11 and 15; -1: never.
int generalThreshold(int feature)
{
    // The threshold itself does not yet have the feature: feature 9 needs 0x202 or more.
    switch (feature) {
    case 1: case 2: case 3: return 0x111;
    case 4: return 0x119;
    case 5: return 0x127;
    case 6: return 0x130;
    case 7: return 0x134;
    case 8: return 0x185;
    case 9: return 0x201;
    case 10: return 0x203;
    case 11: return 0x204;
    case 12: case 13: case 14: return 0x205;
    case 15: return 0x206;
    case 16: case 17: return 0x208;
    case 18: return 0x210;
    case 19: return 0x211;
    case 20: case 21: return 0x212;
    case 22: return 0x213;
    case 23: return 0x214;
    case 24: return 0x215;
    case 25: return 0x216;
    case 26: return 0x217;
    case 28: return 0x218;
    case 36: return 0x219;
    default: return -1;
    }
}

}  // namespace

int VersionNumber(const QString& version)
{
    QString s = version;
    // At most two dots are removed, then the first character is skipped and up to five digits are
    // read as hexadecimal. "S2.05" gives 0x205 and "S2.05.13" gives 0x20513; unreadable digits
    // give 0.
    for (int i = 0; i < 2; ++i) {
        const qsizetype dot = s.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            s.remove(dot, 1);
    }
    return StrToIntDef(QString(QLatin1String("0x") + s.mid(1, 5)), 0);
}

bool VersionFeature(const QString& version, int feature, int panelType)
{
    // Type 11 goes first because its function takes the text itself: it needs the dots, which
    // VersionNumber drops.
    if (panelType == 11)
        return VersionFeature11(version, feature);
    if (!beginsWithS(version))
        return false;
    if (panelType == 10)
        return VersionFeature10(VersionNumber(version), feature);
    if (panelType == 15)
        return VersionFeature15(VersionNumber(version), feature);
    int v = panelType == 1 ? quimboNumber(version) : VersionNumber(version);
    // Brings five digits down to the three of the thresholds: 0x20513 becomes 0x205.
    if (v > 0xFFFF)
        v >>= 8;  // the build takes no part
    const int threshold = generalThreshold(feature);
    return threshold >= 0 && v > threshold;
}

bool VersionFeature10(int v, int feature)
{
    // A version without a build gets build 00, so "S5.03" becomes 0x50300 and just reaches feature
    // 80.
    if (v < 0x10000)
        v <<= 8;
    // Each feature holds for the versions of its spans; the 5.x line (0x50000 to 0x5FFFF)
    // has only the features whose spans name it.
    switch (feature) {
    // Feature 29 covers exactly the 2.x line, as 35 covers 3.x and 63 covers 5.x. VersionLevel10
    // uses these three to tell the lines apart, so changing their spans would shift its levels.
    case 29: case 32: return within(v, {{0x20000, 0x2FFFF}});
    case 30: return within(v, {{0x10201, 0x3FFFF}, {0x50000, 0x5FFFF}, {0x70200, 0x7FFFF}});
    case 31: return within(v, {{0x10300, 0x1FFFF}, {0x20100, 0x2FFFF}, {0x70300, 0x7FFFF}});
    case 33: return within(v, {{0x10300, 0x2FFFF}, {0x50000, 0x5FFFF}, {0x70300, 0x7FFFF}});
    case 34: return within(v, {{0x10400, 0x1FFFF}, {0x70400, 0x7FFFF}});
    case 35: return within(v, {{0x30000, 0x3FFFF}});
    case 37: return within(v, {{0x20200, 0x2FFFF}});
    case 38: return within(v, {{0x20201, 0x2FFFF}});
    case 39: return within(v, {{0x10503, 0x1FFFF}, {0x30000, 0x3FFFF}, {0x50000, 0x5FFFF}, {0x70503, 0x7FFFF}});
    case 40: return within(v, {{0x20202, 0x2FFFF}, {0x30400, 0x3FFFF}, {0x50000, 0x5FFFF}});
    case 41: return within(v, {{0x10600, 0x1FFFF}, {0x30200, 0x3FFFF}, {0x50000, 0x5FFFF}, {0x70600, 0x7FFFF}});
    case 43: return within(v, {{0x30101, 0x3FFFF}});
    case 45: return within(v, {{0x30009, 0x3FFFF}, {0x50000, 0x5FFFF}});
    case 46: return within(v, {{0x70000, 0x7FFFF}});
    case 47:
        return within(v, {{0x10602, 0x1FFFF}, {0x20302, 0x2FFFF}, {0x30201, 0x3FFFF}, {0x50000, 0x5FFFF},
                          {0x70602, 0x7FFFF}});
    case 48: return within(v, {{0x20104, 0x2FFFF}});
    case 49: return within(v, {{0x30102, 0x3FFFF}});
    case 51: return within(v, {{0x30104, 0x3FFFF}});
    case 52: return within(v, {{0x30106, 0x3FFFF}});
    // This span has no upper end and leaves out only 5.x above its start.
    case 53: return within(v, {{0x30107, 0x4FFFF}, {0x60000, kOpenEnd}});
    case 54: return within(v, {{0x30201, 0x3FFFF}, {0x50000, 0x5FFFF}});
    case 56: return within(v, {{0x30205, 0x3FFFF}, {0x50000, 0x5FFFF}});
    case 57: return within(v, {{0x10310, 0x1FFFF}, {0x70310, 0x7FFFF}});
    case 58: return within(v, {{0x30206, 0x3FFFF}});
    case 59: return within(v, {{0x30301, 0x3FFFF}});
    case 60: return within(v, {{0x30302, 0x3FFFF}});
    case 61: return within(v, {{0x30303, 0x3FFFF}});
    case 62: return within(v, {{0x30305, 0x3FFFF}});
    case 63: return within(v, {{0x50000, 0x5FFFF}});
    case 64: case 65: return within(v, {{0x50100, 0x5FFFF}});
    case 66: return within(v, {{0x50101, 0x5FFFF}});
    case 67: return within(v, {{0x30407, 0x3FFFF}, {0x50102, 0x5FFFF}});
    case 68: return within(v, {{0x50103, 0x5FFFF}});
    case 69: return within(v, {{0x50107, 0x5FFFF}});
    case 70: return within(v, {{0x50108, 0x5FFFF}});
    case 71: return within(v, {{0x50111, 0x5FFFF}});
    case 72: return within(v, {{0x50200, 0x5FFFF}});
    // These need a case of their own, since the default would grant them to every line but 5.x.
    case 73: case 74: case 75: case 81: case 83: return false;
    case 76: return within(v, {{0x50206, 0x5FFFF}});
    case 78: return within(v, {{0x50209, 0x5FFFF}});
    case 79: return within(v, {{0x50213, 0x5FFFF}});
    case 80: return within(v, {{0x50300, 0x5FFFF}});
    case 82: return within(v, {{0x50214, 0x5FFFF}});
    case 84: return within(v, {{0x50401, 0x5FFFF}});
    case 85: return within(v, {{0x50402, 0x5FFFF}});
    // A version number of 0, from digits that cannot be read, also lies outside 5.x and so has
    // these features.
    default:  // 0 to 28, 36, 42, 44, 50, 55, 77, 86 and above: every line but 5.x
        return !within(v, {{0x50000, 0x5FFFF}});
    }
}

// The number is compared as it comes, without adding a build: 0x401 lies below all the thresholds
// here.
bool VersionFeature15(int v, int feature)
{
    switch (feature) {
    case 64: return v >= 0x40122;
    case 73: return v >= 0x40134;
    case 74: return v >= 0x40135;
    case 75: return v >= 0x40137;
    case 77: return v >= 0x41000;
    // Features 78 and 79 are missing from 0x41000 to 0x41002 and return with 0x41003, while 81
    // ends for good at 0x41000.
    case 78: return (v >= 0x40143 && v < 0x41000) || v >= 0x41003;
    case 79: return (v >= 0x40145 && v < 0x41000) || v >= 0x41003;
    case 81: return v >= 0x40146 && v < 0x41000;
    case 83: return v >= 0x41008;
    // Listed because the default denies everything from 29 to 85.
    case 30: case 33: case 35: case 36: case 39: case 41: case 42: case 44: case 47: case 50: case 55: case 56:
        return true;
    default:
        return feature < 29 || feature > 85;
    }
}

bool VersionFeature11(const QString& version, int feature)
{
    if (!beginsWithS(version))
        return false;
    int v = VersionNumber(version);
    // With fewer than two dots the last two digits are taken as missing and filled with zeros:
    // "S1.04" gives 0x104 and becomes 0x10400. "S4.0.08" has both dots and stays 0x4008.
    if (v < 0x100 || (v < 0x10000 && version.count(QLatin1Char('.')) < 2))
        v <<= 8;
    const bool special = v == 0x10000 || v == 0x20200 || v == 0x10400;
    switch (feature) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 16: case 27: case 28:
        return true;
    // The count starts afresh at 0x7000, so 0x7000 to 0x7005 lack this feature although 0x6FFF has
    // it.
    case 42: return !special && ((v > 0x4005 && v < 0x7000) || (v > 0x7005 && v < 0x10000));
    case 44: return !special && ((v > 0x4007 && v < 0x7000) || (v > 0x7007 && v < 0x10000));
    case 46: return v >= 0x7000 && v < 0x8000;
    case 55: return !special && ((v >= 0x4011 && v < 0x7000) || (v >= 0x7011 && v < 0x10000));
    default: return false;
    }
}

int VersionLevel6(const QString& version)
{
    // Pairs of feature and level, highest level first. "S2.06" fails feature 15, whose threshold
    // is 0x206, but passes 13 and gets level 8.
    static const int steps[][2] = {{36, 16}, {28, 15}, {25, 14}, {24, 13}, {22, 12}, {21, 11}, {18, 10}, {15, 9},
                                   {13, 8},  {11, 7},  {10, 6},  {9, 5},   {8, 4},   {7, 3},   {6, 2},   {3, 1}};
    for (const auto& s : steps) {
        if (VersionFeature(version, s[0], 6))
            return s[1];
    }
    return 0;
}

int VersionLevel11(const QString& version)
{
    if (VersionFeature11(version, 55))
        return 4;
    if (VersionFeature11(version, 44))
        return 3;
    // Feature 27 holds for any version that begins with S, so level 1 is left for the others.
    if (VersionFeature11(version, 27))
        return 2;
    return 1;
}

int VersionLevel10(const QString& version)
{
    const auto has = [&](int f) { return VersionFeature(version, f, 10); };
    static const int upper[][2] = {{85, 35}, {84, 34}, {80, 33}, {79, 32}, {78, 31}, {76, 30}, {72, 29},
                                   {71, 28}, {70, 27}, {69, 26}, {68, 25}, {67, 24}, {66, 23}, {65, 22},
                                   {63, 21}, {62, 20}, {61, 19}, {60, 18}, {59, 17}};
    static const int lower[][2] = {{47, 11}, {43, 10}, {45, 9}, {41, 8}, {40, 7}, {35, 6},
                                   {38, 5},  {39, 4},  {34, 3}, {29, 2}, {31, 1}};
    // -1 marks that no feature of the upper table was found; 0 is a valid level.
    int level = -1;
    for (const auto& s : upper) {
        if (has(s[0])) {
            level = s[1];
            break;
        }
    }
    if (level < 0) {
        // This has to come before the lower table, where feature 47 alone would give 11.
        if (has(29) && has(47)) {
            level = 13;
        } else if (has(49)) {
            // Within 3.x from 3.01.02 on, the latest feature is asked first. "S3.02.01" lacks 58
            // but has 41, so it gets 15, and 30015 once the line is added.
            level = has(58) ? 16 : has(41) ? 15 : has(53) ? 14 : 12;
        } else {
            level = 0;
            // Serves what is left, such as 1.x and 7.x, 2.x before 2.03.02 and 3.x before 3.01.02.
            // "S1.04" passes 34 first and gets 3; with no match the level stays 0.
            for (const auto& s : lower) {
                if (has(s[0])) {
                    level = s[1];
                    break;
                }
            }
        }
    }
    // The added thousands keep levels of different lines apart: "S5.03" gives 33 and then 50033.
    // Versions outside 2.x, 3.x and 5.x get no addition.
    if (has(29))
        level += 20000;
    else if (has(35))
        level += 30000;
    else if (has(63))
        level += 50000;
    return level;
}

int VersionLevel15(const QString& version)
{
    const auto has = [&](int f) { return VersionFeature(version, f, 15); };
    int level = 40000;
    if (has(77))
        level += 1000;
    // The first hit decides, and gaps in a feature show through: 0x41001 lacks 79 and 78 and gets
    // 41003 through 75, while 0x41003 gets 41005.
    static const int steps[][2] = {{83, 7}, {81, 6}, {79, 5}, {78, 4}, {75, 3}, {73, 2}, {64, 1}};
    for (const auto& s : steps) {
        if (has(s[0]))
            return level + s[1];
    }
    return level;
}

int QuimboVersionLevel(const QString& version)
{
    if (!beginsWithS(version))
        return 0;
    const int d = quimboNumber(version);
    int level = 0;
    // Counts the thresholds that are exceeded: "S123" lies above 113, 119 and 122 and gets level
    // 3.
    for (int threshold : {113, 119, 122, 124, 125, 141}) {
        if (d > threshold)
            ++level;
    }
    return level;
}

int VersionDigits(const QString& version, int first, int count)
{
    // Positions count from 1, so first 3 and count 2 take "07" from "S107". A text that ends
    // earlier yields fewer digits, or 0 when none remain.
    const QStringView digits = QStringView(version).mid(first - 1, count);
    if (digits.isEmpty())
        return 0;
    // Checked before the conversion because toInt would also accept a sign.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    return digits.toInt();
}

int VersionLevelVesko(const QString& version, int panelType)
{
    if (beginsWithS(version)) {
        // For type 4, "S106" still gives 0 and "S107" gives 1.
        if (panelType == 4)
            return VersionDigits(version, 3, 2) > 6 ? 1 : 0;
        return 100;
    }
    int level = 200;
    if (panelType == 8 || panelType == 9) {
        // A number of 33 passes all three tests and gives 203. The level can also fall as the
        // number rises: 40 to 42 lack the feature and give 202.
        const int n = VersionDigits(version, 3, 3);
        if (n > 16)
            ++level;
        if (n > 24)
            ++level;
        if (FeatureSupportedVesko(version, 1, panelType))
            ++level;
    }
    return level;
}

bool FeatureSupportedVesko(const QString& version, int feature, int panelType)
{
    if (feature != 1 || (panelType != 8 && panelType != 9))
        return false;
    // Versions with S carry a two-digit number from the third character on, the others a
    // three-digit one.
    const int n = beginsWithS(version) ? VersionDigits(version, 3, 2) : VersionDigits(version, 3, 3);
    return (n >= 33 && n <= 39) || n >= 43;
}

int QuimboImageSize(int)
{
    return 118;
}

bool KnownFirmwareLine(int panelType, const QString& version)
{
    if (panelType != 10 && panelType != 15)
        return true;
    int v = beginsWithS(version) ? VersionNumber(version) : 0;
    if (v < 0x10000)
        v <<= 8;
    // After the shift above, the top digit is the line: 0x503 becomes 0x50300 and gives 5.
    const int line = v >> 16;
    return panelType == 15 ? line == 4 : (line == 1 || line == 2 || line == 3 || line == 5 || line == 7);
}

}  // namespace pravel
