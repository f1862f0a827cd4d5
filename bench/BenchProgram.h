#pragma once

// A benchmark that runs the program's own objects does so in a folder of its own: temporary,
// runtime and configuration folders beside a program folder with its site settings, on the
// offscreen platform unless another is asked for.

#include "foundation/Program.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pravel::bench {

struct BenchProgramFolder {
    // Before the application object is made: the environment points into the folder.
    BenchProgramFolder()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char* sub : {"program", "tmp", "run", "config"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("TMPDIR", dir.filePath("tmp").toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    }

    // After it: the program folder with the site settings.
    void Install()
    {
        SetProgramFolder(dir.filePath("program"));
        QFile site(dir.filePath("program/PravelCS.ini"));
        if (site.open(QIODevice::WriteOnly))
            site.write("[General]\nCaption=Pravel Bench\nQZAccess=1\n");
    }

    QTemporaryDir dir;
};

}  // namespace pravel::bench
