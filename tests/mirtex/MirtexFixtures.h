#pragma once

// Fixtures for the conversion library: conversion folders written by the tests, parameter files
// in both layouts, the library's calls with their outputs, and the recording hook library put
// beside the test program.

#include "tests/common/Fixtures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace pravel::test {

// A parameter file as the tests build and parse it.
struct ParamFileSpec {
    bool older = false;        // the older layout (five length fields, offset header)
    int lengthFields = 10;     // newer layout only
    int panelType = 10;
    QByteArray head = "PASS01";
    QList<QByteArray> texts;   // header texts 1 to lengthFields; missing ones are empty
    QByteArray data;
};
QByteArray BuildParamFile(const ParamFileSpec& spec);
// Parses a newer-layout file; false when it is not one.
bool ParseParamFile(const QByteArray& file, ParamFileSpec& spec);
// The header texts of an exported file: name, telephone, version, comment, dial delay.
QList<QByteArray> HeaderTexts(const QByteArray& version);

// A conversion folder in a temporary place. The library finds every folder name below the
// program's folder, so the name is the folder's path as seen from there.
class ConvFolder {
public:
    ConvFolder();
    explicit ConvFolder(const QString& pathTemplate);
    QString Path() const { return dir_.path(); }
    QByteArray Name() const;
    QString Write(const QString& name, const QByteArray& contents) const;
    void Remove(const QString& name) const;

    // "Mirtex.ini" with the knots in this order and, when given, MaxKnownVer.
    void Knots(const QStringList& keys, const QString& maxKnown = QString()) const;
    // A step file fromKey + "to" + toKey + ".ini".
    void Step(const QString& fromKey, const QString& toKey, const QByteArray& sections = "[0]\nAddress=0\nSize=1\n") const;
    // A default file key + "Def.zqe" whose image is data.
    void Default(const QString& key, const QByteArray& data, int panelType = 10) const;
    void Default(const QString& key, char fill, int size = 4096) const;

private:
    QTemporaryDir dir_;
};

struct CheckOutcome {
    int result = -1;
    std::string target;       // the target buffer after the call
    int maxKnown = -1;        // -1 when the call left it alone
    bool bufferIntact = true; // nothing written past the 10 bytes of the buffer
};
CheckOutcome Check(const QByteArray& folder, const char* source, const char* target);

struct ConvertOutcome {
    int result = -1;
    QByteArray image;
};
// As the program's conversion dialog calls the library: the check first, then the conversion
// to the version that the check reached.
ConvertOutcome Convert(const QByteArray& folder, const QByteArray& image, const char* source, const char* target);

QByteArray ReadFile(const QString& path);

// A user and group that own nothing on this machine.
constexpr unsigned kOtherUser = 4321;

// Gives a file or folder to another user and group while the object lives, then gives it back
// with its rights. Only root may do this.
class OwnedBy {
public:
    OwnedBy(const QString& path, unsigned user);
    ~OwnedBy();
    OwnedBy(const OwnedBy&) = delete;
    OwnedBy& operator=(const OwnedBy&) = delete;

private:
    QByteArray path_;
    unsigned user_ = 0;
    unsigned group_ = 0;
    unsigned mode_ = 0;
};

// Makes the calling thread meet files as another user while the object lives: root's right to
// write anywhere is gone meanwhile. Only root may do this.
class ActingAs {
public:
    explicit ActingAs(unsigned user);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
};

// The recording hook library, installed beside the test program while the object lives.
class InstalledHook {
public:
    InstalledHook();
    ~InstalledHook();
    QString Path() const { return path_; }
    // The lines the hook wrote, and a fresh start.
    QStringList Calls();
    void SetMarking(bool on);

private:
    QString path_;
    QString folder_;
    unsigned folderMode_ = 0;
    QTemporaryDir logDir_;
};

}  // namespace pravel::test
