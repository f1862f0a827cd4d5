#pragma once

// A program folder of its own for each test, with private folders for temporary files, the
// single-instance socket and the user's settings, so that tests never meet each other or a
// Pravel that runs on the machine.

#include "customers/Data1.h"
#include "customers/Folders.h"
#include "platform/CodePage.h"
#include "tests/common/Fixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pravel::test {

// The tables customer, librarys and setup as an older program left them: no later customer
// columns, no keys of the names, no default-file source.
inline void CreateOlderShapeTables(db::Database& db)
{
    db.Exec("CREATE TABLE customer (id_cust INTEGER PRIMARY KEY, id_lib INTEGER, name_cust VARCHAR(40), "
            "id_s_type INTEGER, hexpar BLOB, Version VARCHAR(30), phone VARCHAR(16), comment TEXT, Log BLOB, "
            "\"Default\" BOOLEAN, passcode VARCHAR(6), DialDly VARCHAR(2), User_names BLOB)");
    db.Exec("CREATE TABLE librarys (name_lib VARCHAR(30), id_lib INTEGER PRIMARY KEY, password VARCHAR(6))");
    db.Exec("CREATE TABLE setup (key_name VARCHAR(20) PRIMARY KEY, value INTEGER)");
}

// Stores a record of the table with a library and a name as the program does, through a data
// set: "stored", or the name of the unique index that refused it.
inline QString StoreNamed(db::DataSet& ds, const char* nameField, int lib, const QString& name)
{
    ds.Append();
    ds.FieldByName(QStringLiteral("id_lib")).SetAsInteger(lib);
    ds.FieldByName(QLatin1String(nameField)).SetAsString(name);
    try {
        ds.Post();
        return QStringLiteral("stored");
    } catch (const db::DbError& e) {
        ds.Cancel();
        return e.Index();
    }
}

class CustomersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env_.isValid());
        for (const char* name : {"tmp", "run", "config"})
            QDir(env_.path()).mkpath(QLatin1String(name));
        QFile::setPermissions(env_.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        remember("TMPDIR", env_.filePath("tmp"));
        remember("XDG_RUNTIME_DIR", env_.filePath("run"));
        remember("XDG_CONFIG_HOME", env_.filePath("config"));
        SetInstallationProbes({});
        SetFileWritableProbe({});
        SetLogoFactory(nullptr);
        Site("");
        // A start sets the installation's code page for the whole process.
        codePage_ = SystemCodePage();
    }

    void TearDown() override
    {
        SetSystemCodePage(codePage_);
        SetInstallationProbes({});
        SetFileWritableProbe({});
        SetLogoFactory(nullptr);
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

    // Writes PravelCS.ini with a caption of this test's own and the given further lines.
    void Site(const QByteArray& more)
    {
        folder.Write("PravelCS.ini", "[General]\nCaption=" + Caption().toUtf8() + "\n" + more);
    }
    QString Caption() const { return QStringLiteral("Pravel Test"); }

    std::unique_ptr<TData1> Start() { return std::make_unique<TData1>(); }

    QString Env(const char* name) const { return env_.filePath(QLatin1String(name)); }

    TempProgramFolder folder;
    ScriptedPrompter prompter;
    FixedClock clock;

private:
    void remember(const char* name, const QString& value)
    {
        saved_.append({QByteArray(name), qgetenv(name)});
        if (!qEnvironmentVariableIsSet(name))
            saved_.last().second = QByteArray();
        qputenv(name, value.toUtf8());
    }

    QTemporaryDir env_;
    QList<QPair<QByteArray, QByteArray>> saved_;
    int codePage_ = 1252;
};

}  // namespace pravel::test
