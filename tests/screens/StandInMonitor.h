#pragma once

// The wireless monitor as the wireless screens see it: whether it read the registered devices in
// this connection and its copy of their table. Tests set both and put it in the form registry
// under "monWLess_6".

#include "foundation/DynForm.h"
#include "screens/WLessRegistered.h"

#include <QByteArray>
#include <QWidget>

#include <gtest/gtest.h>

namespace pravel::test {

class StandInMonitor : public QWidget, public RegisteredDevicesSource {
public:
    bool RegisteredDevicesRead() const override { return read; }
    QByteArray RegisteredDeviceTable() const override { return table; }
    static inline bool read = false;
    static inline QByteArray table;

    // Creates it hidden in the form registry, as the link creates the monitor.
    static void Open()
    {
        const QString name = QStringLiteral("monWLess_6");
        RegisterDynForm(DynForms().Values(name).toInt(), [] { return new StandInMonitor; });
        ShowDynForm(name, dfCreate);
        ASSERT_NE(DynFormInstance(name), nullptr);
    }
};

}  // namespace pravel::test
