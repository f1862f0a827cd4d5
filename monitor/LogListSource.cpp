/*
 * Holds the current log view and the report printer for the whole program; the source is a bare
 * pointer, not owned here, so whoever sets it must clear it before the view goes.
 */
#include "monitor/LogListSource.h"

namespace pravel {

namespace {

LogListSource* g_source = nullptr;

LogListPrinter& printer()
{
    // Built on first use, so a printer can be installed even during static initialisation; until
    // then it is empty.
    static LogListPrinter p;
    return p;
}

}  // namespace

void SetLogListSource(LogListSource* source)
{
    g_source = source;
}

LogListSource* CurrentLogListSource()
{
    return g_source;
}

void SetLogListPrinter(LogListPrinter p)
{
    printer() = std::move(p);
}

const LogListPrinter& CurrentLogListPrinter()
{
    return printer();
}

}  // namespace pravel
