#pragma once

// The whole program (real database, forms and maps) started through the session tests' fixture
// on a TCP/IP link to nowhere: it reaches no panel and needs only its local settings. Customer
// files go into the library "Smith" and open through File, Open.

#include "tests/e2e/SessionFixture.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace pravel::bench {

class OfflineProgram : public test::SessionTest {
public:
    void TestBody() override {}

    // True when the program came up.
    bool StartOffline()
    {
        SetUp();
        StartProgramWith("[Configuration]\nTCPConnect=YES\nTCPHost=127.0.0.1\nTCPPort=9\n");
        if (::testing::Test::HasFailure())
            return false;
        Data1->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        return true;
    }

    // A customer file of that panel type; its id.
    int AddFile(int type, const char* name, const QByteArray& image, const QString& version)
    {
        const int id = Data1->NextTableId("customer");
        Data1->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                         "\"Default\", DialDly, name_cust_key) VALUES (?, 2, ?, ?, ?, ?, '5551234', 0, '3', ?)",
                         {id, QString::fromLatin1(name), type, image, version, QString::fromLatin1(name).toLower()});
        Data1->Customer->Refresh();
        Data1->Librarys->Refresh();
        return id;
    }

    // True when the file is then the open one.
    bool Open(int id)
    {
        files.fileToOpen = id;
        Trigger("FileOpen");
        if (Data1->CurCustId == id)
            return true;
        std::fprintf(stderr, "file %d did not open\n", id);
        return false;
    }
};

}  // namespace pravel::bench
