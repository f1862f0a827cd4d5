/*
 * Reads default user codes from a text file of "UserCodeNN=dddd" lines and stores them one at a
 * time in a parameter. LoadDefUserCodes splits the file into lines once; CheckDefUserCode then
 * finds the line for one user, validates its code against the other items and writes it. Both
 * report their outcome as a DefCode value.
 */
#include "params/DefUserCodes.h"

#include "params/Parameter.h"

#include <QFile>

namespace pravel {

namespace {

bool wirelessType(int panelType)
{
    return panelType == 6 || panelType == 10 || panelType == 11 || panelType == 15;
}

// The line's name before its first "=", trimmed and in lower case; empty without an "=".
QString keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed().toLower();
}

// Four ASCII digits: signs, blanks inside, hexadecimal prefixes and other digits are no code.
bool isFourDigits(const QString& code)
{
    if (code.size() != 4)
        return false;
    for (QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

}  // namespace

bool IsReservedUserSlot(int slot, int panelType)
{
    return wirelessType(panelType) && (slot == 25 || slot == 26);
}

int LoadDefUserCodes(int panelType, const QString& path, QStringList& lines)
{
    // Cleared before any test, so a failed load leaves no lines of an earlier file.
    lines.clear();
    if (!wirelessType(panelType))
        return DefCodeNoList;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return DefCodeNoList;
    const QString text = QString::fromLatin1(file.readAll());
    // A read that fails midway still returns the bytes it got, so the error is checked before they
    // are used.
    if (file.error() != QFileDevice::NoError)
        return DefCodeNoList;
    lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return DefCodeStored;
}

int CheckDefUserCode(const QStringList* lines, int n, TParameter* codes, bool mandatory)
{
    if (!lines || !codes)
        return DefCodeNoList;
    // User 7 looks for "usercode07"; keyOf lowers the case, so "UserCode07 = 1234" matches.
    const QString key = QStringLiteral("usercode%1").arg(n, 2, 10, QLatin1Char('0'));
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        if (keyOf(lines->at(i)) != key)
            continue;
        // The search runs on after a match, because a key given twice is refused instead of
        // letting one line win.
        if (found >= 0)
            return DefCodeKeyTwice;
        found = i;
    }
    if (found < 0)
        return DefCodeKeyMissing;
    const QString& line = lines->at(found);
    QString code = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (!code.isEmpty()) {
        if (!isFourDigits(code))
            return DefCodeWrong;
        if (mandatory && code == QLatin1String("0000"))
            return DefCodeEmpty;
        // Compares with every other item as it stands now, including codes stored by earlier
        // calls; the user's own item is skipped, so storing the same code again is no duplicate.
        for (int j = 1; j <= codes->ItemCount(); ++j) {
            if (j == n)
                continue;
            QString other;
            codes->UpdValues(other, j, 'R');
            if (other == code)
                return DefCodeDuplicated;
        }
    }
    // An empty code skips the checks above but is still written, and is then reported as empty.
    if (codes->UpdValues(code, n, 'W') != UpdResult::Ok)
        return DefCodeWrong;
    return code.isEmpty() ? DefCodeEmpty : DefCodeStored;
}

}  // namespace pravel
