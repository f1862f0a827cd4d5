#pragma once

// Files of the program's older generation, built from their layouts: an ".exp" customer file of
// panel type 2, and a ".lib" library (an index file whose key text holds the passcode "LIB123",
// and numbered ".exp" files beside it).

#include "foundation/scramble/ScrambleText.h"
#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

namespace pravel::test {

// The image bytes of the ".exp" files built here.
inline QByteArray OlderImage()
{
    QByteArray b(512, '\0');
    for (int i = 0; i < 512; ++i)
        b[i] = char((i * 7 + 9) & 0xFF);
    return b;
}

// The customer record of an ".exp" file as stored: the first 1072 bytes scrambled, a plain 0
// written as 0xFF.
inline QByteArray ScrambledRecord(QByteArray plain)
{
    auto* r = reinterpret_cast<quint8*>(plain.data());
    std::size_t p = r[0] % kScrambleKeyLength;
    r[0] = quint8(r[0] + 17);
    for (int k = 1; k < 1072; ++k) {
        if (r[k] == 0) {
            r[k] = 0xFF;
        } else {
            r[k] = quint8(r[k] + kScrambleKey[p]);
            EXPECT_NE(r[k], 0xFF) << "the fixture would read a 0 at " << k;
        }
        p = (p + 1) % kScrambleKeyLength;
    }
    return plain;
}

inline QByteArray ExpFile(const QByteArray& name, const QByteArray& head = "DOS export RF 2.0\r\n")
{
    QByteArray record(1267, '\0');
    const auto put = [&record](int at, const QByteArray& text) { record.replace(at, text.size(), text); };
    put(0, name);
    put(42, "5550101");
    put(68, "one ");
    put(137, "two ");
    put(206, "three");
    put(780, "lib123");
    put(791, "Anne");
    put(791 + 17, "Bob");
    record[1063] = char(0x05);
    record[1064] = char(0x34);
    record[1065] = char(0x12);
    put(1068, "45");
    record[1072] = '\0';
    record.replace(1100, 10, "unscramble");
    return head + OlderImage() + ScrambledRecord(record);
}

// "old.lib" in the folder "lib", its numbered files "old.001" on; the path of the ".lib" file.
// The key text runs from the head's line feed to byte 140.
inline QString WriteOlderLibrary(const TempProgramFolder& folder, const QList<QByteArray>& members, int keyLength = 60,
                                 const QByteArray& marker = "Long to Hide Passcode")
{
    QByteArray key = QByteArray("0123456789") + "LIB123" + "xx" + marker;
    key = key.leftJustified(keyLength, '.').left(keyLength);
    ScrambleText(reinterpret_cast<std::uint8_t*>(key.data()), size_t(key.size()), true);
    const QByteArray head = QByteArray("DOS library").leftJustified(140 - keyLength - 2, ' ') + "\r\n";
    folder.Write("lib/old.lib", head + key);
    for (int i = 0; i < members.size(); ++i)
        folder.Write(QStringLiteral("lib/old.%1").arg(i + 1, 3, 10, QLatin1Char('0')), members[i]);
    return folder.File("lib/old.lib");
}

}  // namespace pravel::test
