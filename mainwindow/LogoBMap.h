#pragma once

// The start-up logo: a borderless window in the middle of the screen showing "LogoImg.jpg" from
// the program folder, or the program's title when that picture is missing.

#include <QWidget>

namespace pravel {

class TspeLogoBMap : public QWidget {
    Q_OBJECT
public:
    explicit TspeLogoBMap(QWidget* parent = nullptr);
};

}  // namespace pravel
