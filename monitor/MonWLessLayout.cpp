/*
 * Turns a panel's type, version and flag bytes into the set of controls the wireless monitor
 * shows, and turns raw status bytes into display text. The functions keep no state between calls,
 * so a result depends on the arguments and on the version and date helpers. Short byte arrays are
 * tolerated: missing bytes read as zero or lead to a fallback text.
 */
#include "monitor/MonWLessLayout.h"

#include "foundation/Utils.h"
#include "params/Versions.h"

#include <QDateTime>

namespace pravel {

WirelessLayout WirelessLayoutFor(const WirelessPanel& p)
{
    const auto feature = [&p](int n) { return VersionFeature(p.version, n, p.type); };
    // Tests the version by type 10's rules whatever the panel's own type, so a rule meant for type
    // 10 alone needs its own type check.
    const auto feature10 = [&p](int n) { return VersionFeature(p.version, n, 10); };
    const bool block = p.variant == 5;
    const bool newest = p.type == 10 || p.type == 15;
    WirelessLayout l;

    // Tested before the type, so a block-protocol type 11 that meets this condition gets the
    // partition list.
    if (block && feature10(59) && !(p.blockLinkFlags & 0x40))
        l.arm = WirelessArmLayout::Partitions;
    else if (p.type == 11)
        l.arm = WirelessArmLayout::ArmType;
    else
        l.arm = WirelessArmLayout::Buttons;
    l.instantArmButton = newest && l.arm != WirelessArmLayout::ArmType;

    // The output's state must be known before it gets a row of its own.
    const bool outputKnown = block ? (p.outputByte & 0x01) != 0 : p.output17State < 2;
    // Must be settled before the unit count, the page and the caption, which all read it.
    l.extraOutputs = (p.type == 10 && feature10(41) && outputKnown) || (feature(63) && (p.extraOutputHA & 0x03));
    l.homeAutomationItems = l.extraOutputs ? (feature(63) ? 18 : 17) : 16;
    // Extra outputs keep the page even when home automation is off, since their rows live there.
    l.homeAutomationPage = p.type != 15 && !(p.homeAutomationOff && !l.extraOutputs);
    l.pgmInPageCaption = l.extraOutputs;

    l.zoneExpanderPage = p.type == 10 && (feature10(29) || (feature10(54) && !(p.blockLinkFlags & 0x01)));
    l.lanvetoPage = p.type == 11 && VersionFeature11(p.version, 42);

    l.pgmButtons = p.type == 15 && block && (p.outputByte & 0x01);
    l.signalLabels = p.type != 11;
    l.gsmModuleExpected = newest && !(feature(49) && (p.blockLinkFlags & 0x04));
    l.moduleVersionLabels = p.type == 11;
    l.pgmLabel = p.type != 11 && l.pgmButtons;
    l.rssiLabel = p.type != 11 &&
                  (((p.type != 10 || !feature10(63)) && feature10(41) && block) || p.type == 15);
    l.namedSignalLevels = feature(63);
    l.instantArmKnown = block && p.type != 15;
    return l;
}

quint32 WirelessClockValue(const QByteArray& clock)
{
    quint32 value = 0;
    // The quint8 cast stops a signed char of 0x80 or more from filling the higher bytes with ones.
    for (int i = 0; i < 4 && i < clock.size(); ++i)
        value |= quint32(quint8(clock[i])) << (8 * i);
    return value;
}

QString WirelessClockText(const QByteArray& clock)
{
    // Example: bytes C0 73 6F 30 give 0x306F73C0, which is 15 March 2024, 14:30.
    const quint32 v = WirelessClockValue(clock);
    const int hour = int((v >> 11) & 0x1F);
    const int minute = int((v >> 5) & 0x3F);
    const QDate date(2000 + int(v >> 25), int((v >> 21) & 0x0F), int((v >> 16) & 0x1F));
    // The bit fields can hold hour 31 or minute 63, hence the range checks; an empty clock has
    // month and day 0 and ends as "? 00:00".
    if (date.isValid() && hour < 24 && minute < 60)
        return FormatDateStamp(QDateTime(date, QTime(hour, minute)), 0);
    return QStringLiteral("? %1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

namespace {

quint8 at(const QByteArray& b, int i)
{
    return i >= 0 && i < b.size() ? quint8(b[i]) : quint8(0);
}

QString gsmWifiText(const SignalReading& s, const std::function<QString(int)>& msg)
{
    const quint8 m = s.moduleBits;
    QString text = msg(36) + QStringLiteral(": ");
    if (m == 0)
        return text + msg(1);
    const quint8 level = at(s.record, 13);
    QString wifi = QStringLiteral("N.A.");
    // The size check keeps a missing byte from showing as 0. The byte is signed: 0xC4 shows as
    // -60.
    if ((m & 0x01) && s.record.size() > 18)
        wifi = QString::number(qint8(at(s.record, 18)));
    QString mobile = QStringLiteral("N.A.");
    if (m > 1 && (m & 0x06)) {
        // The top three bits hold the generation less 2, the low five the strength: 0x54 with
        // module bit 1 set gives "20(4/2G)".
        const int generation = (level >> 5) + 2;
        const int module = (m & 0x02) ? 2 : 3;
        mobile = QString::number(level & 0x1F) + QLatin1Char('(') + QString::number(generation);
        if (generation != module)
            mobile += QLatin1Char('/') + QString::number(module);
        mobile += QStringLiteral("G)");
    }
    return text + mobile + QLatin1Char('/') + wifi;
}

}  // namespace

SignalTexts WirelessSignalTexts(const SignalReading& s, const std::function<QString(int)>& msg)
{
    SignalTexts t;
    const QString rssi = msg(34) + QStringLiteral(": ") + QString::number(s.rssiByte & 0x0F);
    if (s.gsmWifi) {
        t.gsm = gsmWifiText(s, msg);
        t.rssi = rssi;
        return t;
    }
    t.gsm = msg(0) + QStringLiteral(": ");
    int level = 0;
    if (s.blockProtocol) {
        // Without an expected module, 255 stands in for the level and takes the msg(2) branch
        // below.
        level = s.gsmModuleExpected ? at(s.record, 13) : 255;
        if (s.rssiShown)
            t.rssi = rssi;
    } else if (s.framedDataLength > 13 && s.record.size() > 13) {
        level = at(s.record, 13);
    } else {
        t.gsm += msg(1);
        return t;
    }
    if (level == 255) {
        t.gsm += msg(2);
        return t;
    }
    t.gsm += QString::number(level);
    if (s.blockProtocol && s.gsmModuleExpected && s.type != 15 && !s.engineText.isEmpty())
        t.gsm += QStringLiteral("; ") + s.engineText;
    return t;
}

QString BellMinutesText(int value, bool tens)
{
    // A value of 15 with tens set is 150 seconds: "02" here and "30" from BellSecondsText.
    const int seconds = tens ? value * 10 : value;
    return QStringLiteral("%1").arg(seconds / 60, 2, 10, QLatin1Char('0'));
}

QString BellSecondsText(int value, bool tens)
{
    const int seconds = tens ? value * 10 : value;
    return QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace pravel
