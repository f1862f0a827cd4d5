#include "reports/CompareImages.h"


namespace pravel {

QByteArray PaddedImage(const QByteArray& image, int length)
{
    QByteArray out = image.left(length);
    if (out.size() < length)
        out.append(QByteArray(length - out.size(), '\0'));
    return out;
}

std::optional<std::pair<int, int>> ParseRangeText(const QString& text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    bool okFirst = false;
    bool okLast = false;
    const int first = text.left(dash).trimmed().toInt(&okFirst);
    const int last = text.mid(dash + 1, 10).trimmed().toInt(&okLast);
    if (!okFirst || !okLast)
        return std::nullopt;
    return std::make_pair(first, last);
}

namespace {

// A skip line: two decimal addresses joined by a "-" that is not its first character.
std::optional<std::pair<int, int>> skipLine(const QString& line)
{
    if (line.indexOf(QLatin1Char('-')) < 1)
        return std::nullopt;
    return ParseRangeText(line);
}

}  // namespace

std::vector<HexRow> CompareImageBytes(const ByteComparison& c)
{
    std::vector<HexRow> rows;
    const int length = int(c.a.size());
    const QByteArray b = PaddedImage(c.b, length);
    const auto inDevices = [&](int a) {
        return c.deviceRange && a >= c.deviceRange->first && a <= c.deviceRange->second;
    };
    int cursor = 0;
    int a = c.start;
    while (a < length) {
        const quint8 va = quint8(c.a[a]);
        const quint8 vb = quint8(b[a]);
        if (!c.allData && va == vb) {
            ++a;
            continue;
        }
        // A line that is no range would hold the cursor for good; it is passed over.
        while (cursor < c.skipRanges.Count() && !skipLine(c.skipRanges[cursor]))
            ++cursor;
        if (cursor < c.skipRanges.Count()) {
            const auto range = *skipLine(c.skipRanges[cursor]);
            if (a >= range.first && !inDevices(a)) {
                // The scan goes on after the range, also when that lies below the address
                // (the addresses in between are then examined again).
                a = range.second + 1;
                ++cursor;
                continue;
            }
        }
        if (InRanges(c.leftOut, a)) {
            ++a;
            continue;
        }
        if (inDevices(a) && (a - c.deviceRange->first) % 16 >= 4) {
            ++a;
            continue;
        }
        rows.push_back({a, va, vb});
        if (c.wireless)
            break;
        ++a;
    }
    return rows;
}

}  // namespace pravel
