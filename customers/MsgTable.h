#pragma once

// The numbered messages of the program. Every subsystem shows a message by its number; the
// translation form replaces entries with the texts of the chosen language. A "?" marks where
// FillMsg puts a value; entries 111 and 112 take positional arguments (%0:s ... %3:s).

#include <QString>

#include <array>

namespace pravel {

inline constexpr int kMsgCount = 135;

// The English texts at start; entry 110 is unused, entry 38 is empty until the main window
// fills it.
extern std::array<QString, kMsgCount> MsgTable;

// The entry of a number; an empty text for a number outside the table.
QString MsgText(int number);

}  // namespace pravel
