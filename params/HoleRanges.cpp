/*
 * Holds one program-wide pointer to the hole service, null until SetHoleService is called and not
 * owned here, and turns range lines into numbers.
 */
#include "params/HoleRanges.h"

#include <QRegularExpression>

namespace pravel {

namespace {
HoleServices* g_holes = nullptr;
}

HoleServices* HoleService()
{
    return g_holes;
}

void SetHoleService(HoleServices* service)
{
    g_holes = service;
}

bool ParseRangeLine(const QString& line, int& first, int& last)
{
    // At most nine digits keep both numbers within an int.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,9})\\s*-\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).toInt();
    if (a > b)
        return false;
    first = a;
    last = b;
    return true;
}

}  // namespace pravel
