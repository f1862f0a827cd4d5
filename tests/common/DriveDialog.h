#pragma once

#include <QApplication>
#include <QDialog>

#include <functional>

namespace pravel::test {

// Shows the dialog as its modal showing would, runs the steps and gives the result it closed
// with; -1 when it is still open (it is then hidden).
inline int DriveDialog(QDialog& d, const std::function<void()>& steps)
{
    d.show();
    QApplication::setActiveWindow(&d);
    QCoreApplication::processEvents();
    steps();
    QCoreApplication::processEvents();
    if (d.isVisible()) {
        d.hide();
        return -1;
    }
    return d.result();
}

}  // namespace pravel::test
