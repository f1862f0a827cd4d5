#include "foundation/Program.h"

#include "foundation/Messages.h"

#include <QCoreApplication>
#include <QDir>

namespace pravel {

namespace {
QString g_programFolder;
ExceptionHandler g_exceptionHandler;
}  // namespace

QString ProgramFolder()
{
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder)
{
    g_programFolder = QDir::cleanPath(folder);
}

QString ProgramFile(const QString& name)
{
    return QDir(ProgramFolder()).filePath(name);
}

void SetApplicationExceptionHandler(ExceptionHandler handler)
{
    g_exceptionHandler = std::move(handler);
}

void HandleApplicationException(const QString& message)
{
    if (g_exceptionHandler)
        g_exceptionHandler(message);
    else
        ShowExceptionMessage(message);
}

}  // namespace pravel
