#pragma once

// The newest wireless screen loaded as the main window loads it, shown as an active window, with
// the editors and grids of its pages at hand: for the tests of the handlers that keep single
// values of the pages consistent with the packed bytes of the image.

#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "screens/WLess10.h"

#include "tests/screens/WLess10Fixture.h"

#include <QTabWidget>

namespace pravel::test {

class WLess10Pages : public WLess10ScreenTest {
protected:
    WLess10Pages() { data1.Names->SetBuffer(QByteArray(kNamesSize, '\0')); }

    // A file of the type and version whose image holds bytes (address, value), loaded and shown.
    void Load(int panelType, const QString& version, const QList<QPair<int, int>>& bytes = {})
    {
        type = panelType;
        QByteArray image(kImageSize, '\0');
        for (const auto& [address, value] : bytes)
            image[address] = char(value);
        data1.ParData->SetBuffer(image);
        data1.ParData->SetModified(false);
        TpanWLess_10& s = Screen();
        s.SetPanelType(panelType);
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
        ShowActive(s);
    }

    void Page(const char* name)
    {
        Screen().Panes()->setCurrentWidget(Screen().Get<QWidget>(QLatin1String(name)));
        QCoreApplication::processEvents();
    }
    TParEdit* Editor(const char* name)
    {
        auto* e = Screen().Get<TParEdit>(QLatin1String(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    TParamGrid* Grid(const char* name)
    {
        auto* g = Screen().Get<TParamGrid>(QLatin1String(name));
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    // The bytes of the image from address on.
    QByteArray Bytes(int address, int count) { return data1.ParData->Buffer().mid(address, count); }
    // The image but the given bytes is as it was before.
    void ExpectOnlyChanged(const QByteArray& before, const QList<int>& addresses)
    {
        const QByteArray after = data1.ParData->Buffer();
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            if (!addresses.contains(i)) {
                EXPECT_EQ(uchar(after[i]), uchar(before[i])) << "byte " << i;
            }
        }
    }
};

}  // namespace pravel::test
