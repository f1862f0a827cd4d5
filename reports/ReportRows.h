#pragma once

// The rows of the report table RepHV: a byte of the open image ("Value") and, for a
// comparison, the same byte of the other image ("Value2"), each as two upper-case hex digits.
// The hex-values report and the comparison fill the table; the hex reports list it.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pravel {

namespace db {
class DataSet;
}

struct HexRow {
    int address = 0;
    quint8 value = 0;
    std::optional<quint8> value2;
};

// The byte as the report lists it: "00" ... "FF".
QString HexByte(quint8 byte);

// Inclusive address ranges.
using AddressRanges = std::vector<std::pair<int, int>>;
bool InRanges(const AddressRanges& ranges, int address);

// Every byte of the image, less the addresses of the ranges left out.
std::vector<HexRow> HexValueRows(const QByteArray& image, const AddressRanges& leftOut = {});

// The bytes of the user, installer and program access codes of a panel type at the addresses of
// its family's parameter map as it stands (the open file's screen has placed them): a technician
// (access level 2) sees none of them in any report. The wireless types have none here, their
// reports walk the screen, which hides the codes itself.
AddressRanges AccessCodeRanges(int panelType);

// Replaces the rows of the table by these, in one transaction, and leaves the table open on
// its first row. A failure leaves the table as it was and raises the database error.
void ReplaceReportRows(db::DataSet& table, const std::vector<HexRow>& rows);

}  // namespace pravel
