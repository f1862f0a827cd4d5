#pragma once

// The start-up logo: a borderless window in the middle of the screen showing the program's title,
// or "LogoImg.jpg" from the program folder, 20 pixels from the screen's left, when it is there.

#include <QWidget>

namespace pravel {

class TspeLogoBMap : public QWidget {
    Q_OBJECT
public:
    explicit TspeLogoBMap(QWidget* parent = nullptr);
};

}  // namespace pravel
