// Writes the default files of the conversion folders shipped beside the program: for each knot
// of a folder the parameter file of a new customer file of that firmware version, made by the
// same rules as the program's own default files.
//
//   pravel-convinfo <program folder>

#include "customers/ParamFile.h"
#include "customers/Schema.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdio>

namespace {

struct ShippedDefault {
    const char* folder;
    const char* knot;
    int type;
    const char* name;
    const char* version;
};

// Keep in step with the knot lists (Mirtex.ini) of resources/dist/ConvInfo*/.
constexpr ShippedDefault kShipped[] = {
    {"ConvInfo", "21100", 6, "Ondrel", "S2.11"},
    {"ConvInfo", "21300", 6, "Ondrel", "S2.13"},
    {"ConvInfo", "21400", 6, "Ondrel", "S2.14"},
    {"ConvInfoPelmar", "10512", 10, "Ondrel Pelmar", "S1.05.12"},
    {"ConvInfoPelmar", "10603", 10, "Ondrel Pelmar", "S1.06.03"},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pravel-convinfo <program folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const ShippedDefault& d : kShipped) {
        const QString folder = root.filePath(QLatin1String(d.folder));
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "pravel-convinfo: cannot create %s\n", qPrintable(folder));
            return 1;
        }
        pravel::ParamFileContents contents;
        contents.passcode = "000000";
        contents.panelType = d.type;
        contents.fileName = QByteArray(d.name) + " Default";
        contents.version = d.version;
        contents.dialDelay = "3";
        contents.image = pravel::DefaultFileImage({d.type, d.name, d.version});
        const QString path = QDir(folder).filePath(QLatin1String(d.knot) + QStringLiteral("Def.zqe"));
        QString error;
        if (!pravel::WriteParamFile(path, contents, &error)) {
            std::fprintf(stderr, "pravel-convinfo: %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }
    return 0;
}
