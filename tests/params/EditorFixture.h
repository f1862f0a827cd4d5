/*
 * Parses a form text into a parameter map, registers it as ParamTest and gives tests a window
 * whose layout takes editors bound to that map. Parameters and stored() work on the same block,
 * data1.ParData, so a test can put a value in through an editor or write() and then compare the
 * resulting bytes. A test that depends on focus calls show() first, because the constructor leaves
 * the window hidden.
 */
#pragma once

// A small parameter map over the test data module, and a shown, active window to put
// parameter editors and grids on.

#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include "tests/common/Fixtures.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace pravel::test {

// Mode, Chime and Flags share byte 20 under masks that do not overlap, so writing one must leave
// the others' bits alone. ZName, ZTime and ZType interleave as five-byte records: item 1 has its
// name at 100-102, its time at 103 and its type at 104, and item 2 starts at 105.
inline const char* kEditorMap = R"(TDataModule ParamTest
  TParameter Hex ParamName="Hex" DataInfo=Data1.ParData Address=0 MaxLength=4 Range=[ "[0-9],[A-F]" ]
  TParameter Digits ParamName="Digits" DataInfo=Data1.ParData Address=4 MaxLength=6 Range=[ "[0-9]" ]
  TParameter Delay ParamName="Delay" DataInfo=Data1.ParData Address=10 DataType=dtInteger MaxLength=3 MinValue=0 MaxValue=10
  TParameter Code ParamName="Code" DataInfo=Data1.ParData Address=12 ItemCount=2 ItemOffset=4 MaxLength=4 MinLength=2 Range=[ "[0-9]" ]
  TParameter Mode ParamName="Mode" DataInfo=Data1.ParData Address=20 BoolinMask="00000011" LookUpList=[ "Off=0", "Day=1", "Night=2", "Always=3" ]
  TParameter Chime ParamName="Chime" DataInfo=Data1.ParData Address=20 BoolinMask="00000100" DataType=dtCheckBox LookUpList=[ "0=0", "1=1" ]
  TParameter Flags ParamName="Flags" DataInfo=Data1.ParData Address=20 BoolinMask="00110000" DataType=dtCheckBox LookUpList=[ "0=0", "1=1" ]
  TParameter Tel ParamName="Telephone" DataInfo=Data1.ParData Address=24 MaxLength=16 Range=[ "[0-9],'+','T','P',',','*','#'" ]
  TParameter Letter ParamName="Letter" DataInfo=Data1.ParData Address=40 MaxLength=1
  TParameter Name ParamName="Name" DataInfo=Data1.ParData Address=44 MaxLength=24
  TParameter ZName ParamName="Zone Name" DataInfo=Data1.ParData Address=100 ItemCount=8 ItemOffset=5 MaxLength=3 NextColParam=.ZTime
  TParameter ZTime ParamName="Time" DataInfo=Data1.ParData Address=103 ItemCount=8 ItemOffset=5 DataType=dtInteger MaxLength=2 MinValue=0 MaxValue=15 NextColParam=.ZType
  TParameter ZType ParamName="Type" DataInfo=Data1.ParData Address=104 ItemCount=8 ItemOffset=5
      LookUpList=[ "Normal=0", "Fire=1", "Panic button on the front door=2" ]
  TParameter ECode ParamName="Event Code" DataInfo=Data1.ParData Address=200 ItemCount=4 ItemOffset=4 MaxLength=4 Range=[ "[0-9]" ]
)";

class EditorFixture : public ::testing::Test {
protected:
    EditorFixture()
    {
        map.LoadForm(ParseFormText(QString::fromUtf8(kEditorMap), QStringLiteral("ParamTest.form")));
        RegisterParamModule(QStringLiteral("ParamTest"), &map);
        window.setObjectName(QStringLiteral("frmEditors"));
        layout = new QVBoxLayout(&window);
        window.resize(360, 420);
        window.move(80, 80);
    }
    // Runs before the members are destroyed, so the registry lets go of the map while it still
    // exists.
    ~EditorFixture() override { UnregisterParamModule(&map); }

    // A failed wait ends this function, not the test that called it.
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
    }

    TParameter* param(const char* name) { return map.Param(QLatin1String(name)); }

    // Items count from 1. The object name joins parameter and index, so "Code" with 2 becomes
    // "Code2". The window owns the editor.
    TParEdit* addEditor(const char* parameter, int index = 1)
    {
        auto* e = new TParEdit(&window);
        e->setObjectName(QLatin1String(parameter) + QString::number(index));
        layout->addWidget(e);
        e->SetParameter(param(parameter));
        e->SetParamIndex(index);
        e->Loaded();
        e->SetText();
        return e;
    }

    // The bytes an item occupies in the image, as hex.
    QByteArray stored(const char* parameter, int index = 1)
    {
        TParameter* p = param(parameter);
        // Whole bytes come back, so for Mode the hex also shows the bits of Chime and Flags.
        return data1.ParData->Buffer().mid(p->GetAddress(index), p->GetByteLength()).toHex();
    }

    void write(const char* parameter, int index, const QString& text)
    {
        // UpdValues takes its text by reference and may change it, hence the copy.
        QString t = text;
        ASSERT_EQ(param(parameter)->UpdValues(t, index, 'W'), UpdResult::Ok);
    }

    // Types text key by key ("\b" is Backspace).
    static void type(QWidget* w, const QString& text)
    {
        // Characters outside Latin-1 turn into 0 in toLatin1(), so the text has to stay within
        // Latin-1.
        for (QChar c : text) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(w, Qt::Key_Backspace);
            else
                QTest::keyClick(w, c.toLatin1());
        }
    }

    // Members are destroyed in reverse order: the window and its child editors go first, then the
    // map whose parameters they hold, and the data block last.
    TestData1 data1;
    TDataModule map;
    ScriptedPrompter prompter;
    QWidget window;
    QVBoxLayout* layout;
};

}  // namespace pravel::test
