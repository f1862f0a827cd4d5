/*
 * Builds the inputs for the conversion tests and turns the library's C calls into values a test
 * can compare. A ConvFolder writes settings, step and default files into a temporary directory,
 * the default files through BuildParamFile, and its Name() is what Check and Convert pass on.
 * Convert runs Check first and hands the version left in the target buffer to the conversion.
 * OwnedBy, ActingAs and InstalledHook change ids, rights or environment in their constructors and
 * set them back in their destructors, so the scope of the object decides how long the change
 * lasts.
 */
#include "tests/mirtex/MirtexFixtures.h"

#include "foundation/scramble/ScrambleText.h"
#include "mirtex/Mirtex.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pravel::test {

namespace {

void appendInt(QByteArray& out, qint32 v)
{
    // The unsigned copy gives a negative number defined shifts: -10 becomes 0xFFFFFFF6 and is
    // stored low byte first as F6 FF FF FF.
    const auto u = quint32(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}

qint32 intAt(const QByteArray& b, qsizetype pos)
{
    quint32 v = 0;
    // The highest byte is taken first. Without the cast to quint8 a byte such as 0xF6 could be
    // sign-extended and fill the bits above it with ones.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[pos + i]);
    return qint32(v);
}

}  // namespace

QByteArray BuildParamFile(const ParamFileSpec& spec)
{
    const int fields = spec.older ? 5 : spec.lengthFields;
    QByteArray out;
    if (!spec.older) {
        // The negated count marks the newer layout. An older file starts with a text length, which
        // is never below zero, and so ParseParamFile turns it down.
        appendInt(out, -fields);
        appendInt(out, spec.panelType);
    }
    QByteArray header = spec.head;
    for (int i = 0; i < fields; ++i) {
        // value() gives an empty array past the end of the list, so a missing text gets length 0,
        // and texts beyond the field count are left out.
        const QByteArray text = spec.texts.value(i);
        appendInt(out, qint32(text.size()));
        header += text;
    }
    if (spec.older) {
        // The subtraction wraps within a byte. It covers the head and the texts; the lengths
        // before them and the panel type after them stay plain.
        for (char& c : header)
            c = char(quint8(c) - kOlderHeaderOffset);
        out += header;
        appendInt(out, spec.panelType);
    } else {
        std::string h = header.toStdString();
        ScrambleText(h, true);
        out += QByteArray(h.data(), qsizetype(h.size()));
    }
    return out + spec.data;
}

bool ParseParamFile(const QByteArray& file, ParamFileSpec& spec)
{
    if (file.size() < 8 || intAt(file, 0) >= 0)
        return false;
    // From here on a false return leaves spec partly filled, so callers must not use it then.
    spec = ParamFileSpec();
    spec.lengthFields = -intAt(file, 0);
    spec.panelType = intAt(file, 4);
    qsizetype pos = 8;
    // The count starts with the six bytes of the head, so only a spec whose head has that length
    // reads back as it was built.
    qint64 headerSize = 6;
    QList<qint32> lengths;
    for (int i = 0; i < spec.lengthFields; ++i, pos += 4) {
        if (pos + 4 > file.size())
            return false;
        lengths.append(intAt(file, pos));
        headerSize += lengths.back();
    }
    if (pos + headerSize > file.size())
        return false;
    std::string header = file.mid(pos, headerSize).toStdString();
    ScrambleText(header, false);
    spec.head = QByteArray(header.data(), 6);
    qsizetype at = 6;
    for (const qint32 length : lengths) {
        spec.texts.append(QByteArray(header.data() + at, length));
        at += length;
    }
    spec.data = file.mid(pos + headerSize);
    return true;
}

QList<QByteArray> HeaderTexts(const QByteArray& version)
{
    return {"Customer A", "0123 456", version, "front door", "30"};
}

ConvFolder::ConvFolder() = default;

ConvFolder::ConvFolder(const QString& pathTemplate) : dir_(pathTemplate) {}

QByteArray ConvFolder::Name() const
{
    return QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).relativeFilePath(dir_.path()));
}

QString ConvFolder::Write(const QString& name, const QByteArray& contents) const
{
    const QString path = QDir(dir_.path()).filePath(name);
    QFile f(path);
    // A function that returns a value cannot use gtest's ASSERT macros, so a failed open is
    // recorded and the path is still returned.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(contents);
    return path;
}

void ConvFolder::Remove(const QString& name) const
{
    QFile::remove(QDir(dir_.path()).filePath(name));
}

void ConvFolder::Knots(const QStringList& keys, const QString& maxKnown) const
{
    QByteArray ini = "[Knots List]\r\n";
    for (const QString& key : keys)
        ini += key.toLatin1() + "=1\r\n";
    // A null string leaves the section out, while an empty one that is not null writes MaxKnownVer
    // with no value.
    if (!maxKnown.isNull())
        ini += "\r\n[Configuration]\r\nMaxKnownVer=" + maxKnown.toLatin1() + "\r\n";
    Write("Mirtex.ini", ini);
}

void ConvFolder::Step(const QString& fromKey, const QString& toKey, const QByteArray& sections) const
{
    Write(fromKey + "to" + toKey + ".ini", sections);
}

void ConvFolder::Default(const QString& key, const QByteArray& data, int panelType) const
{
    ParamFileSpec spec;
    spec.panelType = panelType;
    spec.texts = HeaderTexts("S" + key.toLatin1());
    spec.data = data;
    Write(key + "Def.zqe", BuildParamFile(spec));
}

void ConvFolder::Default(const QString& key, char fill, int size) const
{
    Default(key, QByteArray(size, fill));
}

CheckOutcome Check(const QByteArray& folder, const char* source, const char* target)
{
    // The caller's buffer is 10 bytes; the guard behind it shows any write past them.
    char buffer[16];
    std::memset(buffer, 0x7E, sizeof buffer);
    // The order matters: the fill covers all 16 bytes, then the first 10 are cleared. With at most
    // 9 characters copied, byte 9 stays zero and ends the text.
    std::memset(buffer, 0, 10);
    std::strncpy(buffer, target, 9);
    int32_t maxKnown = -1;
    CheckOutcome out;
    out.result = _Mirtex_Check(source, buffer, folder.constData(), &maxKnown);
    out.target = std::string(buffer, strnlen(buffer, 10));
    out.maxKnown = maxKnown;
    for (std::size_t i = 10; i < sizeof buffer; ++i)
        out.bufferIntact = out.bufferIntact && buffer[i] == 0x7E;
    return out;
}

ConvertOutcome Convert(const QByteArray& folder, const QByteArray& image, const char* source, const char* target)
{
    ConvertOutcome out;
    const CheckOutcome check = Check(folder, source, target);
    if (check.result != 0) {
        // The offset keeps a failed check apart from a failed conversion: a check result of 3
        // comes back as 103, with an empty image.
        out.result = 100 + check.result;
        return out;
    }
    unsigned char* result = nullptr;
    int32_t size = -1;
    out.result = _Mirtex_BufToBuf(reinterpret_cast<const unsigned char*>(image.constData()), int32_t(image.size()),
                                  &result, &size, source, check.target.c_str());
    if (out.result == 0 && result)
        out.image = QByteArray(reinterpret_cast<const char*>(result), size);
    return out;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

OwnedBy::OwnedBy(const QString& path, unsigned user) : path_(QFile::encodeName(path))
{
    struct stat st {};
    EXPECT_EQ(::stat(path_.constData(), &st), 0) << path_.constData();
    user_ = st.st_uid;
    group_ = st.st_gid;
    mode_ = st.st_mode & 07777;
    EXPECT_EQ(::chown(path_.constData(), user, user), 0) << path_.constData();
}

OwnedBy::~OwnedBy()
{
    // A change of owner may clear the set-id bits, so the rights go back after the owner.
    EXPECT_EQ(::chown(path_.constData(), user_, group_), 0);
    ::chmod(path_.constData(), mode_);
}

ActingAs::ActingAs(unsigned user)
{
    // The file-system ids belong to this thread alone and can be set back, unlike the user id.
    ::setfsgid(user);
    ::setfsuid(user);
    // setfsuid reports no error and returns the id that was in force before the call, so a second
    // call with the same id shows whether the first took effect.
    EXPECT_EQ(unsigned(::setfsuid(user)), user) << "cannot act as another user";
}

ActingAs::~ActingAs()
{
    ::setfsuid(::geteuid());
    ::setfsgid(::getegid());
}

InstalledHook::InstalledHook()
{
    // The library takes the hook only from the program's folder, and only when no one but its
    // owner may change the file or the folder.
    folder_ = QCoreApplication::applicationDirPath();
    path_ = QDir(folder_).filePath("libMirtexExt.so");
    struct stat st {};
    ::stat(QFile::encodeName(folder_).constData(), &st);
    folderMode_ = st.st_mode & 07777;
    ::chmod(QFile::encodeName(folder_).constData(), folderMode_ & ~unsigned(S_IWGRP | S_IWOTH));
    // QFile::copy does not overwrite, so a library left by an earlier run has to go first.
    QFile::remove(path_);
    EXPECT_TRUE(QFile::copy(BuildFile(QStringLiteral(MIRTEX_TEST_HOOK_FROM_TESTS)), path_));
    ::chmod(QFile::encodeName(path_).constData(), 0755);
    qputenv("MIRTEX_TEST_HOOK_LOG", QFile::encodeName(logDir_.filePath("calls.txt")));
    qunsetenv("MIRTEX_TEST_HOOK_MARK");
}

InstalledHook::~InstalledHook()
{
    QFile::remove(path_);
    ::chmod(QFile::encodeName(folder_).constData(), folderMode_);
    qunsetenv("MIRTEX_TEST_HOOK_LOG");
    qunsetenv("MIRTEX_TEST_HOOK_MARK");
}

QStringList InstalledHook::Calls()
{
    // The hook opens its log for appending and creates it when needed, so it can be deleted after
    // each reading. With no call since then the list is empty.
    const QString log = logDir_.filePath("calls.txt");
    const QStringList lines = QString::fromLatin1(ReadFile(log)).split('\n', Qt::SkipEmptyParts);
    QFile::remove(log);
    return lines;
}

void InstalledHook::SetMarking(bool on)
{
    // The hook tests only whether the variable exists, so switching off must remove it; a value of
    // "0" would still mark.
    if (on)
        qputenv("MIRTEX_TEST_HOOK_MARK", "1");
    else
        qunsetenv("MIRTEX_TEST_HOOK_MARK");
}

}  // namespace pravel::test
