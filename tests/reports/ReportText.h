#pragma once

// Reading the rows of a printed hex report back from its text.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

namespace pravel::test {

// Address -> the hex texts after it ("Value", or "Value2 Value" of a comparison), from the
// lines below a column heading; lines with a colon (title lines, the printing time) are not
// rows.
inline std::map<int, QString> PrintedRows(const QString& text, int values)
{
    const QString hex = QStringLiteral("\\s+([0-9A-F]{2})");
    const QRegularExpression row(QStringLiteral("(?<![\\w.])(\\d+)") + hex.repeated(values) +
                                 QStringLiteral("(?![\\w.])"));
    std::map<int, QString> rows;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1Char(':')) || line.contains(QLatin1String("Address")) ||
            line.contains(QLatin1String("Page")))
            continue;
        auto it = row.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QStringList bytes;
            for (int i = 0; i < values; ++i)
                bytes.append(m.captured(2 + i));
            rows[m.captured(1).toInt()] = bytes.join(QLatin1Char(' '));
        }
    }
    return rows;
}

}  // namespace pravel::test
