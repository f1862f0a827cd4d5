// A second process for the customer tests: it takes keys, holds a record lock, or starts the
// customer data module, as another workstation or another copy of the program would.
//
//   keys <database> <count>          takes count customer keys, one line each
//   lock <database> <id_cust> <ms> [shared]
//                                    locks the record with a lease of ms, says "locked", waits
//                                    (shared: the database lies in a folder workstations share)
//   locklib <database> <id_lib> <ms>
//                                    the same for a library record
//   start <program folder>           runs the start-up, prints the outcome, ends
//   open <program folder>            a workstation of a network installation: runs the start-up,
//                                    opens the tables, prints every message and the outcome
//   write <database>                 stores files one transaction after another until it is
//                                    ended; says "writing" after the first
//   restore <program folder> <backup file> <step> [count]
//                                    starts, opens the tables and restores the backup; ends
//                                    itself with SIGKILL at the count-th time (default 1) the
//                                    restore reaches step (a BackupStep number, -1 never);
//                                    prints the outcome

#include "customers/Backup.h"
#include "customers/Data1.h"
#include "customers/Folders.h"
#include "customers/Schema.h"
#include "foundation/Program.h"
#include "platform/Prompter.h"
#include "platform/db/DataSet.h"
#include "platform/db/RecordLocks.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <csignal>

using namespace pravel;

namespace {

// Nobody answers in this process: every message is printed and taken as read.
class PrintingPrompter : public Prompter {
public:
    int ShowMessage(const MessageRequest& request) override
    {
        std::printf("message %s\n", qPrintable(QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        return mrOk;
    }
    QString ChooseOpenFile(const FileRequest&) override { return QString(); }
    QString ChooseSaveFile(const FileRequest&) override { return QString(); }
    QString ChooseFolder(const FileRequest&) override { return QString(); }
    int ExecDialog(QDialog&) override { return mrCancel; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    try {
        if (args[1] == QLatin1String("keys")) {
            // Workstations share the database folder of a network installation.
            db::Database db;
            db.Open(args[2], {.sharedFolder = true});
            const int count = args.value(3).toInt();
            for (int i = 0; i < count; ++i)
                std::printf("%d\n", TakeNextKey(db, QStringLiteral("customer")));
            return 0;
        }
        if (args[1] == QLatin1String("lock") || args[1] == QLatin1String("locklib")) {
            const bool library = args[1] == QLatin1String("locklib");
            db::Database db;
            db.Open(args[2], {.sharedFolder = args.value(5) == QLatin1String("shared")});
            db::RecordLocks locks(db);
            locks.SetLeaseMs(args.value(4).toInt());
            db::DataSet customer(db);
            customer.SetTableName(library ? QStringLiteral("librarys") : QStringLiteral("customer"));
            customer.SetRecordLocks(&locks);
            customer.Open();
            const QString key = library ? QStringLiteral("id_lib") : QStringLiteral("id_cust");
            if (!customer.Locate(key, args.value(3).toInt()) || !customer.LockRecord())
                return 3;
            std::printf("locked\n");
            std::fflush(stdout);
            return app.exec();
        }
        if (args[1] == QLatin1String("open")) {
            InstallationProbes probes;
            probes.isNetworkFolder = [](const QString&) { return true; };
            SetInstallationProbes(probes);
            PrintingPrompter prompter;
            SetPrompter(&prompter);
            SetProgramFolder(args[2]);
            {
                TData1 data;
                if (data.Running())
                    data.OpenCustomerTables();
                std::printf("outcome %d\n", int(data.Outcome()));
            }
            SetPrompter(nullptr);
            std::fflush(stdout);
            return 0;
        }
        if (args[1] == QLatin1String("write")) {
            db::Database db;
            db.Open(args[2]);
            for (int i = 0;; ++i) {
                db::Transaction t(db);
                for (int j = 0; j < 20; ++j) {
                    const int id = TakeNextKey(db, QStringLiteral("customer"));
                    const QString name = QStringLiteral("w%1-%2").arg(i).arg(j);
                    db.Exec(QStringLiteral("INSERT INTO customer (id_cust, id_lib, name_cust, name_cust_key, id_s_type, "
                                           "hexpar, \"Default\") VALUES (?, 1, ?, ?, 2, ?, 0)"),
                            {id, name, db::CaseBlindKey(name), QByteArray(8192, char(i))});
                }
                db.Exec(QStringLiteral("DELETE FROM customer WHERE name_cust LIKE ?"), {QStringLiteral("w%1-%").arg(i - 3)});
                t.Commit();
                if (i == 0) {
                    std::printf("writing\n");
                    std::fflush(stdout);
                }
            }
        }
        if (args[1] == QLatin1String("restore")) {
            SetProgramFolder(args[2]);
            TData1 data;
            if (!data.Running())
                return 5;
            data.OpenCustomerTables();
            const int step = args.value(4).toInt();
            int count = args.size() > 5 ? args.value(5).toInt() : 1;
            SetBackupStepHook([step, &count](BackupStep reached) {
                if (int(reached) == step && --count == 0)
                    std::raise(SIGKILL);
            });
            QString why;
            const TData1::RestoreOutcome outcome = data.RestoreDatabase(args[3], &why);
            std::printf("outcome %d %s\n", int(outcome), qPrintable(why));
            std::fflush(stdout);
            return 0;
        }
        if (args[1] == QLatin1String("start")) {
            SetProgramFolder(args[2]);
            TData1 data;
            std::printf("outcome %d\n", int(data.Outcome()));
            std::fflush(stdout);
            return 0;
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 4;
    }
    return 2;
}
