// A new installation as the installer first meets it: every panel model that New Customer File
// offers is created from its template and opens in the main window.

#include "tests/e2e/SessionFixture.h"

#include "customers/NewFile.h"
#include "foundation/ColListView.h"
#include "foundation/DBCBox.h"
#include "mainwindow/PanelScreenApi.h"
#include "params/ParEdit.h"
#include "params/Parameter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace pravel {
namespace {

using namespace test;

class NewFileModels : public SessionTest {};

TEST_F(NewFileModels, EveryListedModelIsCreatedFromItsTemplateAndOpensWithoutAMessage)
{
    StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=9\n");
    // A library of the installer's, made as the New Library dialog makes one.
    db::DataSet* libraries = Data1->Librarys;
    libraries->Append();
    libraries->FieldByName("name_lib").SetAsString("Smith");
    libraries->Post();

    QStringList models;
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& n = dynamic_cast<TfrmNewFile&>(d);
            for (int i = 0; i < n.cbCPT->count(); ++i)
                models.append(n.cbCPT->itemText(i));
            n.stdCancelBtn->click();
        });
    });
    ASSERT_TRUE(Trigger("FileNew"));
    ASSERT_GT(models.size(), 10);

    const QString noScreen = "The programming screen of this control panel is not available yet.";
    for (int i = 0; i < models.size(); ++i) {
        const QString model = models[i];
        SCOPED_TRACE(model.toStdString());
        const QString name = QStringLiteral("File %1").arg(i + 1);
        const int templates = NewFileFromDefault("Smith", model, name);
        EXPECT_GT(templates, 0) << "no template for " << model.toStdString();
        if (templates == 0)
            continue;

        // The new file is the open one, in the installer's library, with its template's version.
        ASSERT_NE(Data1->CurCustId, 0);
        EXPECT_EQ(Stored(Data1->CurCustId, "name_cust").toString(), name);
        EXPECT_EQ(Stored(Data1->CurCustId, "id_lib").toInt(), libraries->FieldByName("id_lib").AsInteger());
        EXPECT_FALSE(Stored(Data1->CurCustId, "Version").toString().isEmpty());
        const int type = Stored(Data1->CurCustId, "id_s_type").toInt();
        EXPECT_EQ(Data1->CPType, type);
        EXPECT_EQ(main_->LastDockedType(), type);
        EXPECT_FALSE(main_->DBItems->isHidden());
        // On its screen; the relay module, which has no image, on the placeholder.
        if (type != 13) {
            EXPECT_NE(main_->DockedScreen(), nullptr);
            EXPECT_NE(StatusPanel(0), noScreen) << "the note of an earlier file stays";
            // The timers that allow no zero start at a value their editors accept.
            if (type == 1 || type == 4 || type == 7 || type == 8 || type == 9) {
                for (const char* name : {"EntrDel", "ExitDel", "BellCut"}) {
                    auto* e = main_->findChild<TParEdit*>(QLatin1String(name));
                    ASSERT_TRUE(e && e->Parameter()) << name;
                    const int value = e->text().toInt();
                    EXPECT_GE(value, e->Parameter()->MinValue()) << name;
                    EXPECT_LE(value, e->Parameter()->MaxValue()) << name;
                }
            }
        }
    }
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join("\n").toStdString();
}

}  // namespace
}  // namespace pravel
