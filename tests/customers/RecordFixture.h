/*
 * Gives each test a running data module with open tables, and puts customer records in by SQL,
 * past the program's own ways of saving. Because the module's data sets don't notice such rows,
 * they are refreshed after each insert. StartData can be called again within a test to start over
 * under other conditions.
 */
#pragma once

// A started customer data module with its tables open, and customer files put straight into
// the table, as another workstation or an older program would have stored them.

#include "CustomersFixture.h"

#include <QVariant>

namespace pravel::test {

// Tests fill this by position, so the order of the fields matters. A QVariant left unset is stored
// as NULL.
struct StoredFile {
    int lib = 2;
    QString name;
    QVariant type;
    QVariant image;
    QVariant names;
    QVariant log;
    QString version;
    bool isDefault = false;
};

class RecordTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        StartData();
    }
    void TearDown() override
    {
        data.reset();
        CustomersTest::TearDown();
    }

    void StartData()
    {
        // Ends the old module first; otherwise Start would run while it is still alive.
        data.reset();
        data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();
        // A restart may find the library already there.
        if (!data->Data.Scalar("SELECT 1 FROM librarys WHERE id_lib = 2").isValid())
            data->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        data->Librarys->Refresh();
    }

    int Add(const StoredFile& f)
    {
        const int id = data->NextTableId("customer");
        data->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, User_names, "
                        "Log, \"Default\", DialDly, name_cust_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '30', ?)",
                        {id, f.lib, f.name, f.type, f.image, f.version, f.names, f.log, f.isDefault ? 1 : 0,
                         db::CaseBlindKey(f.name)});
        data->Customer->Refresh();
        return id;
    }

    QVariant Stored(int id, const char* field)
    {
        // A column name can't be bound as a value, and the quotes allow for one like Default,
        // which is an SQL keyword.
        return data->Data.Scalar(QStringLiteral("SELECT \"%1\" FROM customer WHERE id_cust = ?").arg(QLatin1String(field)),
                                 {id});
    }
    int Count(const QString& where = "1")
    {
        return data->Data.Scalar("SELECT count(*) FROM customer WHERE " + where).toInt();
    }

    static QByteArray Pattern(int size, int seed = 0)
    {
        QByteArray b(size, '\0');
        for (int i = 0; i < size; ++i)
            b[i] = char((i * 7 + seed) & 0xFF);
        return b;
    }

    std::unique_ptr<TData1> data;
};

}  // namespace pravel::test
