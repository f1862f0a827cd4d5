#pragma once

// A page of the newest wireless screen loaded as the main window loads a file: a fresh screen for
// each load (an editor left open by an earlier load is not validated against this one's layout),
// shown as the active window, with the image unmodified after the load.

#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "tests/screens/WLess10Fixture.h"

#include <functional>

namespace pravel::test {

class WLess10PageTest : public WLess10ScreenTest {
protected:
    // prepare fills the blank image and names before the screen adapts to them.
    void Load(const QString& version, const std::function<void()>& prepare = nullptr)
    {
        screen.reset();
        data1.ParData->SetBuffer(QByteArray(kImageSize, '\0'));
        data1.Names->SetBuffer(QByteArray(kNamesSize, '\0'));
        if (prepare)
            prepare();
        TpanWLess_10& s = Screen();
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
        ShowActive(s);
        data1.ParData->SetModified(false);
    }

    // Writes the value of the list line that bears the name, as a choice from the list does.
    void WriteChoice(const char* param, int index, const QString& name)
    {
        TParameter* p = Param(param);
        const StringList lines = p->GetLookUpList();
        int line = -1;
        for (int i = 0; i < lines.Count(); ++i) {
            if (p->GetLookUpName(i) == name)
                line = i;
        }
        ASSERT_GE(line, 0) << param << " offers no " << name.toStdString();
        p->SetLookUpIndex(line);
        QString text;
        ASSERT_EQ(p->UpdValues(text, index, 'W'), UpdResult::Ok) << param;
    }
};

}  // namespace pravel::test
