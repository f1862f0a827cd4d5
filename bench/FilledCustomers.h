#pragma once

// A database of 50,000 customer files in 200 libraries, built once per benchmark program in a
// temporary folder: edit times spread over some years and two-line addresses, as a real
// installation has them.

#include "customers/Schema.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>

namespace pravel::bench {

constexpr int kLibraries = 200;
constexpr int kFiles = 50000;

struct Filled {
    QTemporaryDir dir;
    db::Database db;

    Filled()
    {
        db.Open(dir.filePath("Pravel.sqlite"));
        CreateOrUpgradeSharedSchema(db, QStringLiteral("847159"));
        db::Transaction t(db);
        for (int lib = 2; lib < kLibraries + 2; ++lib)
            db.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES (?, ?, ?)"),
                    {QStringLiteral("Library %1").arg(lib), lib, QStringLiteral("library %1").arg(lib)});
        const QList<PanelTypeSeed>& types = PanelTypeSeeds();
        for (int i = 0; i < kFiles; ++i) {
            const PanelTypeSeed& type = types[i % types.size()];
            // Edit times spread over some years, as a real installation has them.
            const qint32 stamp = qint32(((40u + quint32(i % 7)) << 25) | (quint32(1 + i % 12) << 21) |
                                        (quint32(1 + i % 28) << 16) | (quint32(i % 24) << 11) |
                                        (quint32(i % 60) << 5));
            db.Exec(QStringLiteral("INSERT INTO customer (id_lib, name_cust, id_s_type, hexpar, Version, phone, "
                                   "\"Default\", DialDly, DTime, City, Address, name_cust_key) VALUES (?, ?, ?, ?, "
                                   "'S2.10', '0123456789', 0, '30', ?, 'Town', ?, ?)"),
                    {2 + i % kLibraries, Name(i), type.type, QByteArray(type.imageSize, char(i)), stamp,
                     QStringLiteral("%1 High Street\r\nSecond line").arg(i % 300), db::CaseBlindKey(Name(i))});
        }
        t.Commit();
    }

    static QString Name(int i) { return QStringLiteral("Customer %1 Street %2").arg(i).arg(i * 7919 % 1000); }
};

inline Filled& Data()
{
    static Filled filled;
    return filled;
}

}  // namespace pravel::bench
