#pragma once

// The whole program in the test process over a real SQLite database in a temporary program
// folder: customer files put straight into the customer table, opened through File, Open, and
// reports printed to PDF files through a scripted print dialog and read back as text.

#include "app/Startup.h"
#include "app/program/ProgramObjects.h"
#include "customers/Data1.h"
#include "foundation/ColListView.h"
#include "foundation/DynForm.h"
#include "mainwindow/FileDialogService.h"
#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"
#include "platform/print/Printing.h"
#include "reports/Compare.h"
#include "tests/common/DriveDialog.h"
#include "tests/common/OpenFileDialogs.h"
#include "tests/common/PdfPrinting.h"
#include "tests/customers/CustomersFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <memory>

namespace pravel::test {

class ReportsTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        Site("QZAccess=1\n");
        print::SetPrintDialogService(&pdf);
        print::SetPrinterDirectory(&printers);
    }

    void TearDown() override
    {
        print::SetPrintDialogService(nullptr);
        print::SetPrinterDirectory(nullptr);
        sequence_.reset();
        ResetDynForms();
        ResetSessionHooks();
        SetFileDialogs(nullptr);
        CustomersTest::TearDown();
    }

    void StartProgram()
    {
        folder.Write("Pravel.ini", "[Configuration]\nDialMode=1\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=1\n");
        sequence_ = std::make_unique<StartupSequence>();
        ProvideProgramObjects(*sequence_);
        sequence_->Run();
        main_ = MainForm;
        ASSERT_NE(main_, nullptr);
        main_->EndProgram = [](int) {};
        SetFileDialogs(&files);
        main_->show();
        main_->FormActivate();
        ASSERT_FALSE(main_->FirstActivation);
        Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        Data1->Librarys->Refresh();
    }

    // A customer file of library 2, stored as the program stores one.
    int AddFile(const QString& name, int type, const QByteArray& image, const QString& version,
                const QString& phone = "5551234")
    {
        const int id = Data1->NextTableId("customer");
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                         "\"Default\", DialDly, name_cust_key) VALUES (?, 2, ?, ?, ?, ?, ?, 0, '3', ?)",
                         {id, name, type, ImageOfType(image, type, version), version, phone, name.toLower()});
        Data1->Customer->Refresh();
        return id;
    }

    void OpenFile(int id)
    {
        files.fileToOpen = id;
        ASSERT_TRUE(Trigger("FileOpen"));
        ASSERT_EQ(Data1->CurCustId, id);
    }

    bool Trigger(const char* item)
    {
        main_->UpdateAllActions();
        QAction* action = main_->Item(QLatin1String(item));
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    bool ItemEnabled(const char* item)
    {
        main_->UpdateAllActions();
        QAction* action = main_->Item(QLatin1String(item));
        return action && action->isEnabled();
    }

    // Runs the Compare command; the dialog, once its list is filled, goes to steps. The dialog
    // and the report it made are gone once it has closed.
    void Compare(const std::function<void(TfrmCompare&)>& steps)
    {
        prompter.AnswerDialog([&](QDialog& d) {
            auto* dialog = dynamic_cast<TfrmCompare*>(&d);
            EXPECT_NE(dialog, nullptr);
            return DriveDialog(d, [&] {
                if (dialog)
                    steps(*dialog);
                d.reject();
            });
        });
        ASSERT_TRUE(Trigger("Compare"));
        for (const char* form : {"repComp", "repCompWL", "frmCompare"})
            EXPECT_EQ(DynFormInstance(QLatin1String(form)), nullptr) << form;
    }

    // Makes the listed file of that name the (B) file.
    static void ChooseFile(TfrmCompare& d, const QString& name)
    {
        for (int row = 0; row < d.ColLView->RowCount(); ++row) {
            if (d.ColLView->Caption(row) == name)
                d.ColLView->FocusRow(row);
        }
    }

    // The text of the last PDF printed, laid out as on the page.
    QString PrintedText() { return PdfText(pdf.last); }

    // An image whose byte at each address is the address's low byte plus a seed.
    static QByteArray Pattern(int size, int seed = 0)
    {
        QByteArray b(size, '\0');
        for (int i = 0; i < size; ++i)
            b[i] = char((i + seed) & 0xFF);
        return b;
    }

    QTemporaryDir pdfFolder;
    PdfPrintDialog pdf{pdfFolder.path()};
    OnePrinter printers;
    OpenFileDialogs files;
    TMainForm* main_ = nullptr;

private:
    std::unique_ptr<StartupSequence> sequence_;
};

}  // namespace pravel::test
