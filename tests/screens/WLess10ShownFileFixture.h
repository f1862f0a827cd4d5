#pragma once

// The newest wireless screen showing a file as the main window shows it: adapted to a version,
// the image bytes of the test put in at the addresses the adaptation gave the parameters, every
// editor loaded and the dependent fields refreshed; then driven cell by cell and editor by
// editor, reading back the image bytes each entry leaves.

#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"

#include "tests/screens/WLess10Fixture.h"

#include <QTabWidget>

#include <functional>

namespace pravel::test {

class WLess10ShownFile : public WLess10ScreenTest {
protected:
    // The firmware lines the pages' rules tell apart, by the features they have.
    static inline const QString kPlain = QStringLiteral("S1.00.00");      // none of the later ones
    static inline const QString kGprs41 = QStringLiteral("S3.02.01");     // 35, 41, 47
    static inline const QString kGprsParts = QStringLiteral("S3.04.00");  // 35, 40, 41, 47, 59, 62
    static inline const QString kZyb = QStringLiteral("S5.00.00");        // 63 with 40, 41, 47; not 68
    static inline const QString kZyb66 = QStringLiteral("S5.01.01");      // 63, 66; not 71
    static inline const QString kZyb71 = QStringLiteral("S5.01.11");      // 63, 66, 68, 71; not 72
    static inline const QString kZyb85 = QStringLiteral("S5.04.02");      // 63, 71, 72, 85

    // Adapts the screen to the version over an image of zeros; setUp then puts its bytes in at
    // the addresses that gave, and the file is shown, adapted again to what the image holds.
    void Open(const QString& version, const std::function<void()>& setUp = {}, int panelType = 10)
    {
        type = panelType;
        data1.ParData->SetBuffer(QByteArray(kImageSize, '\0'));
        data1.Names->SetBuffer(QByteArray(kNamesSize, '\0'));
        TpanWLess_10& s = Screen();
        s.SetPanelType(panelType);
        s.AdaptToVersion(version);
        if (setUp) {
            setUp();
            s.AdaptToVersion(version);
        }
        s.DeriveTempValues();
        s.LoadEditors();
        s.RefreshDependentFields();
        data1.ParData->SetModified(false);
        ShowActive(s);
    }

    void Page(const char* name)
    {
        Screen().Panes()->setCurrentWidget(Screen().Get<QWidget>(QLatin1String(name)));
        QCoreApplication::processEvents();
    }

    TParEdit* Editor(const char* name) { return Screen().Get<TParEdit>(QLatin1String(name)); }
    TParamGrid* Grid(const char* name) { return Screen().Get<TParamGrid>(QLatin1String(name)); }
    QWidget* Widget(const char* name) { return Screen().Get<QWidget>(QLatin1String(name)); }
    int Address(const char* param, int item = 1) { return Param(param)->GetAddress(item); }
    QByteArray Bytes(int address, int count) { return data1.ParData->Buffer().mid(address, count); }
    static QByteArray Pair(int first, int second)
    {
        QByteArray b(2, '\0');
        b[0] = char(first);
        b[1] = char(second);
        return b;
    }

    // The top byte of the number registered in a zone: the kind of the device.
    void Register(int zone, int kind) { SetByte(Address("RNZone", zone) + 3, kind); }
};

}  // namespace pravel::test
