#pragma once

// What the event-log list report reads of the log view on screen, and how a log view asks for
// the report: the reports sit above the monitors, so they install the printer here.

#include <QString>

#include <functional>

class QWidget;

namespace pravel {

// The view's grid (row 0 the headings, rows 1 on the events, column 0 the fixed column) and its
// caption.
class LogListSource {
public:
    virtual ~LogListSource() = default;
    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual QString Cell(int column, int row) const = 0;
    // The caption as it stands now, and the length of the caption the view had when shown (the
    // view appends the upload date to it).
    virtual QString Caption() const = 0;
    virtual int BaseCaptionLength() const = 0;
    // The view of the wireless families, whose grid has no system column.
    virtual bool Wireless() const = 0;
};

// The log view installs itself while it prints; the report takes the one installed when it is
// created.
void SetLogListSource(LogListSource* source);
LogListSource* CurrentLogListSource();

// Prints (print true) or previews the event-log list of the installed source on behalf of owner,
// which stays disabled meanwhile. Returns when the print or the preview has ended.
using LogListPrinter = std::function<void(QWidget* owner, bool print)>;
void SetLogListPrinter(LogListPrinter printer);
const LogListPrinter& CurrentLogListPrinter();

}  // namespace pravel
