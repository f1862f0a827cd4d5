#include "reports/ReportRows.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

namespace pravel {

QString HexByte(quint8 byte)
{
    return QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
}

bool InRanges(const AddressRanges& ranges, int address)
{
    for (const auto& [first, last] : ranges) {
        if (address >= first && address <= last)
            return true;
    }
    return false;
}

std::vector<HexRow> HexValueRows(const QByteArray& image, const AddressRanges& leftOut)
{
    std::vector<HexRow> rows;
    rows.reserve(size_t(image.size()));
    for (int a = 0; a < image.size(); ++a) {
        if (!InRanges(leftOut, a))
            rows.push_back({a, quint8(image[a]), std::nullopt});
    }
    return rows;
}

void ReplaceReportRows(db::DataSet& table, const std::vector<HexRow>& rows)
{
    db::Database& db = table.DatabaseOf();
    const QString name = db::Database::Identifier(table.TableName());
    table.Close();
    // One transaction: a few thousand rows go in at once, and a failure leaves the rows of the
    // last report rather than half of the new one.
    try {
        db::Transaction transaction(db);
        db.Exec(QStringLiteral("DELETE FROM %1").arg(name));
        const QString insert = QStringLiteral("INSERT INTO %1 (Address, Value, Value2) VALUES (?, ?, ?)").arg(name);
        for (const HexRow& row : rows) {
            db.Exec(insert, {row.address, HexByte(row.value),
                             row.value2 ? QVariant(HexByte(*row.value2)) : QVariant(QMetaType(QMetaType::QString))});
        }
        transaction.Commit();
    } catch (...) {
        try {
            table.Open();
        } catch (...) {
        }
        throw;
    }
    table.Open();
    table.First();
}

}  // namespace pravel
