#include "reports/ReportRows.h"

#include "params/Maps.h"
#include "params/Parameter.h"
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

namespace {

int addressOf(const TDataModule* map, const char* name, int fallback)
{
    const TParameter* p = map ? map->Param(QLatin1String(name)) : nullptr;
    return p ? p->Address() : fallback;
}

// The bytes from a parameter's address up to, not including, the end of its items.
std::pair<int, int> items(const TDataModule* map, const char* name, int fallbackFirst, int fallbackEnd)
{
    const TParameter* p = map ? map->Param(QLatin1String(name)) : nullptr;
    if (!p)
        return {fallbackFirst, fallbackEnd - 1};
    return {p->Address(), p->Address() + p->ItemOffset() * p->ItemCount() - 1};
}

// The access code, and the installer code up to the duress code's two bytes.
AddressRanges codesThroughDuress(const TDataModule* map, int access, int installer, int duress)
{
    const int a = addressOf(map, "AccCodePravel", access);
    return {{a, a + 1}, {addressOf(map, "InstCode", installer), addressOf(map, "DurCode", duress) + 1}};
}

}  // namespace

AddressRanges AccessCodeRanges(int panelType)
{
    switch (panelType) {
    case 2:
    case 5:
    case 12:
    case 14: {
        // Every user record (code, partition and level) and the access code after them; type
        // 12 keeps them at the same place as the rest of the family.
        const int first = addressOf(ParameterTarsel, "UserCode", 315);
        const std::pair<int, int> parts = items(ParameterTarsel, "UserPart", 318, 378);
        const int access = addressOf(ParameterTarsel, "AccCodePravel", 375);
        return {{first, parts.second}, {access, access + 2}};
    }
    case 1:
        return codesThroughDuress(ParameterData, 102, 106, 116);
    case 4:
    case 7:
    case 8:
    case 9:
        return codesThroughDuress(ParamVesko, 122, 126, 136);
    case 3: {
        const int access = addressOf(ParameterDravon, "AccCodePravel", 375);
        return {{access, access + 2}, items(ParameterDravon, "UserCode", 315, 375)};
    }
    default:
        return {};
    }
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
