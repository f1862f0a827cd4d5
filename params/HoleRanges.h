#pragma once

// Address ranges of the parameter image: the "holes" that a Download leaves out, that an Upload
// skips and that a comparison ignores, and the ranges that hold parameters. The customer data
// module builds them per panel type and firmware version and installs itself here, so that the
// link, which lies below it, reaches them.
//
// A range line is the first address, "-" and the last address, both included, decimal,
// relative to the image block, possibly with leading zeros ("54-57", "0054-0057").

#include "platform/StringList.h"

#include <QString>

namespace pravel {

// A list of range lines, or why it could not be built. A list that could not be built is
// never the same as an empty one: a transfer that relies on it must not run.
struct RangeList {
    StringList lines;
    QString failure;

    bool Built() const { return failure.isEmpty(); }
    static RangeList Failed(const QString& why)
    {
        RangeList r;
        r.failure = why;
        return r;
    }
};

// One range line as numbers; false for a line that is not "first-last" with first <= last.
bool ParseRangeLine(const QString& line, int& first, int& last);

class HoleServices {
public:
    virtual ~HoleServices() = default;
    // The ranges a Download leaves out.
    virtual RangeList GetHoles(const QString& version, int panelType, bool extraHoles, bool usCodeHoles,
                               bool deviceHoles) = 0;
    // The one range of the device-registration area.
    virtual RangeList SelectHoleRange(const QString& version, int panelType) = 0;
    // The ranges an Upload leaves out.
    virtual RangeList GetUploadHoles(const QString& version, int panelType) = 0;
    // The ranges a comparison ignores; with factory areas these are compared too.
    virtual RangeList GetCompareHoles(const QString& version, int panelType, bool withFactoryAreas) = 0;
    // The ranges of the image of the current panel type that hold parameters.
    virtual RangeList GetUsedRanges() = 0;
};

HoleServices* HoleService();
void SetHoleService(HoleServices* service);

}  // namespace pravel
