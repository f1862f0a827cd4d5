#pragma once

// The commands that copy the customer database out and back (Create Backup, Restore Backup),
// copy the language files out (Export Translation Files), and keep the open file as a default
// file of its model (Set Default HexPar).

class QObject;

namespace pravel {

class TMainForm;

// Installs ExpTFilesClick and DefHexParClick as commands of the window.
void InstallBackupCommands(TMainForm& main);

void ExpTFilesClick(TMainForm& main, QObject* sender);
void DefHexParClick(TMainForm& main, QObject* sender);

}  // namespace pravel
