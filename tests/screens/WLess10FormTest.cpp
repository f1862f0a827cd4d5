// The form of the newest wireless screen (panel types 10 and 15), pages General to Devices: the
// screen builds from it, every editor and grid on those pages reads a parameter that exists, the
// controls the screen's code finds by name are there, and showing a new file writes nothing.

#include "customers/Schema.h"
#include "foundation/FormLoader.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLess10.h"

#include "tests/screens/WLess10Fixture.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

// The pages of this part of the form, by component name.
const char* const kPages[] = {"General", "TabSheetZones", "Zo2W", "CommTab", "OtherPho", "TabSheet3", "TabSheet8"};

class WLess10Form : public WLess10ScreenTest {
protected:
    // The controls of the pages above (the form's own parameters sit outside them).
    QList<QObject*> PageControls()
    {
        QList<QObject*> out;
        for (const char* page : kPages) {
            QWidget* sheet = Screen().Get<QWidget>(QLatin1String(page));
            EXPECT_NE(sheet, nullptr) << page;
            if (sheet)
                out += sheet->findChildren<QObject*>();
        }
        return out;
    }

};

TEST_F(WLess10Form, BuildsWithItsPagesInOrder)
{
    ASSERT_NO_THROW(Screen());
    QTabWidget* panes = Screen().Panes();
    ASSERT_NE(panes, nullptr);
    ASSERT_GE(panes->count(), int(std::size(kPages)));
    for (int i = 0; i < int(std::size(kPages)); ++i)
        EXPECT_EQ(panes->widget(i)->objectName(), QLatin1String(kPages[i]));
}

// Each editor and grid of these pages reads a parameter of ParamWLe10 (or of the form), so that
// loading, printing and comparing reach every value they show.
TEST_F(WLess10Form, EveryEditorAndGridOfThesePagesIsBound)
{
    int editors = 0;
    int grids = 0;
    for (QObject* o : PageControls()) {
        TParameter* p = nullptr;
        if (auto* g = qobject_cast<TParamGrid*>(o)) {
            p = g->Parameter();
            ++grids;
        } else if (auto* e = qobject_cast<TParEdit*>(o)) {
            // A grid's in-place editor takes its parameter from the cell it stands on.
            if (e->Grid())
                continue;
            // Editors a bound editor makes for the further items of its parameter.
            if (!e->Parameter() && e->objectName().isEmpty())
                continue;
            p = e->Parameter();
            ++editors;
        } else {
            continue;
        }
        ASSERT_NE(p, nullptr) << o->objectName().toStdString();
        const QObject* owner = p->parent();
        EXPECT_TRUE(owner == &map || owner == &Screen()) << o->objectName().toStdString();
        EXPECT_EQ(owner == &map ? map.Param(p->objectName()) : p, p) << o->objectName().toStdString();
    }
    EXPECT_GT(editors, 0);
    EXPECT_GT(grids, 0);
}

// The names the screen's code and the main window use for the controls of these pages, with the
// parameter each editor and grid is bound to (empty for other controls).
TEST_F(WLess10Form, NamedControlsExistAndReadTheirParameters)
{
    struct Named {
        const char* name;
        const char* param;
    };
    const Named named[] = {
        // General
        {"GenScrollBox", ""}, {"UManGB", ""}, {"Users", "UserName"}, {"PravelAccCode", "AccCodePravel"},
        // Zones
        {"Zones", "ZoLCD"}, {"EnExitGrd", "GeExTime"}, {"GeNMTiOut", "GeNMTiOut"},
        {"GeNMTiOut_HH", "GeNMTiOut_HH"}, {"GeNMTiOut_MM", "GeNMTiOut_MM"}, {"HH_MM_Lbl1", ""},
        {"HH_MM_Lbl2", ""}, {"GeExitRestart", "GeExitRestart"},
        // Zone 2WRF
        {"ZonesWL", "ZoLCD2W"}, {"CamerasGrid", "ZoCaFla"},
        // Communications
        {"CSGrd", ""}, {"CSGPRSGrd", ""}, {"CSNoLbl", ""}, {"CSNoTeLbl", ""}, {"CSNoGPRSLbl", ""},
        {"CSNoTeGPRSLbl", ""}, {"Commun", "CoTel"}, {"VD_Set", ""}, {"ParamGrid3", "CoVDTel"},
        {"PravelInter", "CoPravelInterf"}, {"CBTelNo", "CoCBTel"}, {"CoRDMPer", "CoRDMPer"},
        {"CoReSWUp", "CoReSWUp"}, {"ServiceTel", "CoServTel"}, {"ServInter", "CoSTInterf"}, {"SMSCeGB", ""},
        {"SMSCe", "CoSMSCe"}, {"DnlSMSCe", ""}, {"AckTOut", "CoAckTOut"}, {"TWATOut", "CoTWATOut"},
        {"SDC_TOutMM", "CoSDC_TOutM"}, {"SDC_TOutSS", "CoSDC_TOutS"}, {"M_SS_Lbl1", ""}, {"Co2WAud", "Co2WAud"},
        {"Country", "CoCountr"}, {"RepCyc", "CoRepRou"}, {"MicSp", "CoMic"}, {"GSM_RX_RE", "CoGSM_RX"},
        {"SMSCmd", "CoSMSCmd"}, {"HASMSConf", "DeHASMSCo"}, {"CoTWA_Mode", "FaTWAMo"}, {"FaPin", "FaPin"},
        {"CoCID", "CoCID"}, {"CoGSMMeLossTo", "CoGSMMeLossTo"}, {"LblCoGSMMeLossTo", ""},
        {"SMS_SIA_Hea", "CoSMS_SIA_Hea"},
        // Telephones
        {"gbSpeedDial", ""}, {"SpTelGrd", "CoSpTel"}, {"VoiceMessGrd", "CoVDTel"}, {"PrepSimGB", ""},
        {"SimCreMsg", "TeSimCreMsg"}, {"ParEdit9", "TeSimCreTe"}, {"ParEdit12", "TeSimProvTe"},
        // Event Groups Options
        {"MedicalGroupBox", ""}, {"PowerEG", ""}, {"EvGO1", "CoEvGO1"}, {"EvGO2", "CoEvGO2"}, {"EvGO8", "CoEvGO8"},
        {"EvGR1", "CoEvGR1"}, {"EvGR2", "CoEvGR2"}, {"EvGR3", "CoEvGR3"}, {"EvGR4", "CoEvGR4"},
        {"EvGR5", "CoEvGR5"}, {"EvGR6", "CoEvGR6"}, {"EvGR7", "CoEvGR7"}, {"EvGR8", "CoEvGR8"},
        {"ParEdit15", "CoEvGO3"}, {"ParEdit16", "CoEvGO4"}, {"ParEdit18", "CoEvGO5"}, {"ParEdit19", "CoEvGO6"},
        {"ParEdit20", "CoEvGO7"}, {"ParEdit8", "EvVDGR1"}, {"ParEdit13", "EvVDGR2"}, {"ParEdit35", "EvVDGR3"},
        {"ParEdit41", "EvVDGR4"}, {"ParEdit50", "EvVDGR5"}, {"ParEdit51", "EvVDGR6"}, {"ParEdit52", "EvVDGR7"},
        {"EventToReportWater", "EvVDGR8"}, {"ParEdit53", "CoEvGO9"}, {"ParEdit55", "CoEvGR9"},
        {"ParEdit56", "CoEvGO9"}, {"ParEdit57", "CoEvGR10"}, {"EvGrpsPan2", ""}, {"EvTWARep", "EvTWARep"},
        {"EvTWATime", "EvTWATime"}, {"EvAccGrGrb", ""}, {"EvAccGrGrd", "EvAccG1"},
        // Devices
        {"DeKFob", "DeKFDesc"}, {"SKGrpBox", ""}, {"DeSKey", "DeSmKey"}, {"WLKpdGrpBox", ""}, {"DeKPad", "DeKPad"},
        {"WLRepGrpBox", ""}, {"WLRepDev", "DeWLRep"}, {"WLExpDeGrp", ""}, {"DeWLExp", "DeWLExp"},
        {"DeWSirGrp", ""}, {"DeWSirGrd", "DeWSir"}, {"SirenType", "SySiType"}, {"DeCamTrig", "DeCamTrig"},
        {"TranPart", ""},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.name);
        QWidget* w = Screen().Get<QWidget>(QLatin1String(n.name));
        ASSERT_NE(w, nullptr);
        const QString param = QLatin1String(n.param);
        if (auto* g = qobject_cast<TParamGrid*>(w)) {
            ASSERT_NE(g->Parameter(), nullptr);
            EXPECT_EQ(g->Parameter()->objectName(), param);
        } else if (auto* e = qobject_cast<TParEdit*>(w)) {
            ASSERT_NE(e->Parameter(), nullptr);
            EXPECT_EQ(e->Parameter()->objectName(), param);
        } else {
            EXPECT_TRUE(param.isEmpty());
        }
    }
    // Groups 9 and 10 read their own items of the shared report column.
    EXPECT_EQ(Screen().Get<TParEdit>(QStringLiteral("ParEdit53"))->ParamIndex(), 1);
    EXPECT_EQ(Screen().Get<TParEdit>(QStringLiteral("ParEdit56"))->ParamIndex(), 2);
}

// A new type-10 file, of the base and of the feature-63 line, shown as the main window shows it:
// the image, the names and the modified marks stay as they were.
TEST_F(WLess10Form, ShowingANewFileWritesNothing)
{
    for (const char* model : {"Ondrel Pelmar", "Brimlo"}) {
        SCOPED_TRACE(model);
        const DefaultFileSeed* seed = nullptr;
        for (const DefaultFileSeed& s : DefaultFileSeeds()) {
            if (QLatin1String(s.name) == QLatin1String(model))
                seed = &s;
        }
        ASSERT_NE(seed, nullptr);
        const QString version = QString::fromLatin1(seed->version);
        data1.ParData->SetBuffer(DefaultFileImage(*seed));
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
        ExpectLoadWritesNothing([&] {
            map.MergeParamModule(&orig);
            Screen().AdaptToVersion(version);
            Screen().LoadEditors();
            Screen().RefreshDependentFields();
        });
    }
}

}  // namespace
