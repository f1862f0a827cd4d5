#pragma once

// Integer texts as the settings files and lookup lists write them: optional blanks in front, a
// sign, then decimal digits, or hexadecimal after "$" or "0x". Nothing may follow the number.

#include <QString>

#include <stdexcept>

namespace pravel {

class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString& text);
    const QString& Text() const { return text_; }

private:
    QString text_;
};

bool TryStrToInt(QStringView text, int& value);
bool TryStrToInt64(QStringView text, qint64& value);
// Raises ConvertError ("'x' is not a valid integer value") on a text that is not a number.
int StrToInt(QStringView text);
qint64 StrToInt64(QStringView text);
int StrToIntDef(QStringView text, int fallback);

}  // namespace pravel
