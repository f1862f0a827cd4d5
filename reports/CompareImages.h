#pragma once

// The byte comparison of the open parameter image (A) with the image of another customer file
// (B): which addresses the hex compare report lists.

#include "reports/ReportRows.h"
#include "platform/StringList.h"

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

namespace pravel {

struct ByteComparison {
    QByteArray a;                 // the open image; its length is the length compared
    QByteArray b;                 // the other image; shorter is read as padded with 0x00
    bool allData = false;         // every address, not only those that differ
    int start = 0;                // first address examined
    AddressRanges leftOut;        // never listed (the access codes at access level 2)
    StringList skipRanges;        // "first-last" lines in ascending order: the compare holes
    std::optional<std::pair<int, int>> deviceRange;  // device records, 16 bytes each
    bool wireless = false;        // one row is enough: it only tells that the images differ
};

std::vector<HexRow> CompareImageBytes(const ByteComparison& c);

// The image as long as the open one: padded with 0x00, bytes past its end dropped.
QByteArray PaddedImage(const QByteArray& image, int length);

// A range text "first-last" (as the device-record range comes); nothing when it holds no "-".
std::optional<std::pair<int, int>> ParseRangeText(const QString& text);

}  // namespace pravel
