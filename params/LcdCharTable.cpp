#include "params/LcdCharTable.h"

#include "app/CommLog.h"
#include "foundation/Program.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/IntParse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace pravel {

namespace {

constexpr int kFirstBasicCode = 32;
constexpr int kLastBasicCode = 95;
// Only lines of this length count: "0xE0=0x60".
constexpr int kLineLength = 9;

// The display-character file beside the program, its name matched without regard to letter
// case (whatever of that name is there, so that a folder of that name counts as unreadable);
// empty when there is none.
QString lcdCharFile()
{
    const QDir folder(ProgramFolder());
    const QStringList found = folder.entryList({QLatin1String(kLcdCharFileName)},
                                               QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return found.isEmpty() ? QString() : folder.filePath(found.first());
}

// The lines of the class's section, or nothing (with a note in the debug log) when the file is
// missing or cannot be read.
StringList sectionLines(int languageClass)
{
    const QString path = lcdCharFile();
    QFile probe(path);
    if (path.isEmpty() || !probe.open(QIODevice::ReadOnly)) {
        CommLog("Display-character file %s %s: panel texts keep the basic character set\r\n", kLcdCharFileName,
                path.isEmpty() ? "not found" : "cannot be read");
        return StringList();
    }
    probe.close();
    return IniFile(path).ReadSectionValues(QString::number(languageClass));
}

}  // namespace

QString LoadLcdCharTable(StringList& conversion, int languageClass, bool useFile)
{
    for (int code = kFirstBasicCode; code <= kLastBasicCode; ++code)
        conversion.Add(QString(QChar(code)) + QLatin1Char('=') + QString::number(code));
    if (!useFile)
        return QString();

    const int codePage = ParamCodePage();
    QString range;
    for (const QString& line : sectionLines(languageClass)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.size() != kLineLength || eq <= 0)
            continue;
        conversion.Add(line);
        if (codePage == 0)
            continue;
        // A key that is no number stands for code 255, as the panels' own tools read it.
        const int key = StrToIntDef(QStringView(line).left(eq), -1);
        const QString character = ToUnicode(QByteArray(1, char(key & 0xFF)), codePage);
        range += QLatin1String(",'") + character + QLatin1Char('\'');
    }
    return range;
}

QString UpperCaseFixedWidth(const QString& text, int width)
{
    QString s = text + QString(qMax(width, 0), QLatin1Char(' '));
    int cells = 0;
    for (int i = 0; i < width; ++i) {
        const QChar c = s[i];
        if (c.unicode() < 256) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                s[i] = QChar(c.unicode() - 'a' + 'A');
            ++cells;
        } else if (cells % 2 == 1) {
            // The blank takes the odd cell; the wide character comes up again next round.
            s.insert(i, QLatin1Char(' '));
            ++cells;
        } else {
            cells += 2;
        }
    }
    s.truncate(qMax(width, 0));
    qsizetype end = s.size();
    while (end > 0 && s[end - 1].unicode() <= ' ')
        --end;
    s.truncate(end);
    return s;
}

void UpperCaseKey(int languageClass, QChar& key)
{
    if (languageClass == 20)
        return;
    const QString upper = QLocale().toUpper(QString(key));
    // A letter whose capital is two characters (German sharp s) stays as typed.
    key = upper.size() == 1 ? upper[0] : key.toUpper();
}

}  // namespace pravel
