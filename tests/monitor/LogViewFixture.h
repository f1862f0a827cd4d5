#pragma once

// The log views on the whole program: the program started with the list date formats the
// expectations use, and a file with a stored log opened.

#include "foundation/DynForm.h"
#include "foundation/Utils.h"
#include "params/DataInfo.h"
#include "tests/reports/CommandsFixture.h"

namespace pravel::test {

class LogViewTest : public ReportsTest {
protected:
    void SetUp() override
    {
        savedDate_ = ListDateFormat;
        savedDateTime_ = ListDateTimeFormat;
        ListDateFormat = QStringLiteral("dd/MM/yyyy");
        ListDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
        ReportsTest::SetUp();
        StartProgram();
    }
    void TearDown() override
    {
        ReportsTest::TearDown();
        ListDateFormat = savedDate_;
        ListDateTimeFormat = savedDateTime_;
    }

    // A file with a stored log, uploaded on 16/12/2026 at 14:03:06; opened.
    void OpenWithLog(int type, const QString& version, const QByteArray& log)
    {
        const int size = type == 8 ? 512 : type == 10 || type == 15 ? 4096 : 742;
        const int id = AddFile(QStringLiteral("Corner Shop"), type, Pattern(size), version);
        Data1->Data.Exec("UPDATE customer SET Log = ?, LogDT = ? WHERE id_cust = ?",
                         {log, DosDateTime(QDateTime(QDate(2026, 12, 16), QTime(14, 3, 6))), id});
        Data1->Customer->Refresh();
        OpenFile(id);
    }

    template <typename View>
    View* Shown(const char* name)
    {
        View* view = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (view = DynFormAs<View>(QLatin1String(name))) && view->isVisible() && view->RowsShown() > 0; },
            30000);
        return shown ? view : nullptr;
    }

private:
    QString savedDate_;
    QString savedDateTime_;
};

}  // namespace pravel::test
