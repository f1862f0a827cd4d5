/*
 * Turns the texts of one settings section into a filled LinkSettings. ReadLinkSettings fetches
 * each key through one small helper, and the number keys pass through DecimalSetting, so a damaged
 * entry gives a fallback and not a failed start. Port numbers are range-checked here as well, so
 * later code can use them as they are. Nothing is kept between calls.
 */
#include "mainwindow/LinkSettings.h"

#include "platform/IniFile.h"

namespace pravel {

int DecimalSetting(const QString& text, int fallback)
{
    bool ok = false;
    // Spaces around the number are dropped first, so " 12 " gives 12, while "12a" and an empty
    // text give the fallback.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

int CommPortOf(const QString& text)
{
    const int port = DecimalSetting(text, 1);
    return port >= 1 && port <= 255 ? port : 1;
}

bool WindowStartsMaximised(const QString& windowState)
{
    return windowState != QLatin1String("Normal");
}

LinkSettings ReadLinkSettings(const IniFile& ini)
{
    const QString section = QLatin1String(kConfigSection);
    // The first fallback, a text, stands in for a missing key; DecimalSetting's own fallback
    // serves a key whose text is no number. The two can differ, as for TCPPort.
    const auto text = [&](const char* key, const char* fallback) {
        return ini.ReadString(section, QLatin1String(key), QLatin1String(fallback));
    };
    LinkSettings s;
    s.CommPortConfigured = ini.ValueExists(section, QStringLiteral("CommPort"));
    s.CommPort = CommPortOf(text("CommPort", "1"));
    s.ModemTypeConfigured = ini.ValueExists(section, QStringLiteral("ModemType"));
    s.ModemType = DecimalSetting(text("ModemType", "1"), mtHayes);
    s.DialPrefix = text("DialPrefix", "");
    s.DialMode = DecimalSetting(text("DialMode", "1"), 1);
    s.ModemDriver = text("ModemDriver", "");
    s.Bell103Driver = s.ModemDriver.contains(QLatin1String("QZ Bell 103 Modem"));
    s.TcpMode = text("TCPConnect", "").compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    s.TcpHost = text("TCPHost", "");
    // A port number that no socket can use counts as no number.
    s.TcpPort = DecimalSetting(text("TCPPort", "0"), 31000);
    // A missing TCPPort reads as "0" and stays 0, while "70000" or "abc" ends as 31000.
    if (s.TcpPort < 0 || s.TcpPort > 65535)
        s.TcpPort = 31000;
    s.CpidMode = text("PanelIdentBy", "CPID").compare(QLatin1String("CPID"), Qt::CaseInsensitive) == 0;
    s.TcpTimeout = DecimalSetting(text("TCPTimeout", "0"), 0);
    s.MaxSubSeqErrs = DecimalSetting(text("MaxSubSeqErrs", "33"), 33);
    s.HaGsmDlToMs = DecimalSetting(text("HA_GSM_DL_TO_ms", "6000"), 6000);
    s.HaGsmDlCheck = DecimalSetting(text("HA_GSM_DL_Check", "1"), 1);
    s.Language = text("Language", "1");
    s.WindowState = text("WindowState", "");
    return s;
}

}  // namespace pravel
