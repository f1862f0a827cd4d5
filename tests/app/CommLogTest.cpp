/*
 * Drives the communication log through its global functions and compares the bytes that reach the
 * file. The fixture gives each test a folder of its own and a fixed clock, so every time stamp is
 * the constant kStamp. The switches CommDebugLog and RawReceiveDump and the limit CommLogCap are
 * process-wide, so the fixture resets them around each test. A log must be opened before anything
 * is dumped, but it may be read while still open.
 */
#include "app/CommLog.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QFile>
#include <QThread>

#include <sys/stat.h>

using namespace pravel;

namespace {

// Has to equal the time FixedClock supplies, with the trailing space that separates it from the
// text.
const QByteArray kStamp = "14:03:07.045 16.12.2026 ";

class CommLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CommDebugLog = true;
        RawReceiveDump = false;
    }
    void TearDown() override
    {
        // The log is closed first, while its switch is still on; then the globals return to their
        // defaults, so that a small cap set by one test does not rotate the next one's file.
        CommLogEnd();
        CommDebugLog = false;
        RawReceiveDump = false;
        CommLogCap = 8 * 1024 * 1024;
    }
    QList<QByteArray> lines() const
    {
        // The file starts with an empty line and ends in a line feed. Index 0 is therefore empty,
        // 1 is the start line and 2 the first dump; the empty piece after the last line feed is
        // dropped. Each entry keeps its carriage return.
        QList<QByteArray> out = folder.Read(kCommLogName).split('\n');
        if (!out.isEmpty() && out.back().isEmpty())
            out.removeLast();
        return out;
    }
    test::TempProgramFolder folder;
    test::FixedClock clock;
};

TEST_F(CommLogTest, OpensAndClosesWithItsStartAndEndLines)
{
    ASSERT_TRUE(CommLogOpen(folder.Path(), "0.1.0.0"));
    CommLog("Connecting to %s\n", "COM2");
    CommLogEnd();
    CommLog("after the end\n");  // the log counts as closed
    EXPECT_EQ(folder.Read(kCommLogName),
              "\r\n" + kStamp + "Pravel version 0.1.0.0 started\r\n" + kStamp + "Connecting to COM2\r\n" + kStamp +
                  "Pravel ended\r\n");
    // Each run appends.
    ASSERT_TRUE(CommLogOpen(folder.Path(), QString()));
    CommLogEnd();
    EXPECT_TRUE(folder.Read(kCommLogName).endsWith(kStamp + "Pravel started\r\n" + kStamp + "Pravel ended\r\n"));
}

TEST_F(CommLogTest, OffMeansNoFileAtAll)
{
    CommDebugLog = false;
    RawReceiveDump = true;
    EXPECT_FALSE(CommLogOpen(folder.Path(), "1"));
    CommLogSending("abc");
    CommLogRawReceived("abc");
    CommLogEnd();
    EXPECT_FALSE(QFile::exists(folder.File(kCommLogName)));
}

TEST_F(CommLogTest, DumpsAreByteExact)
{
    ASSERT_TRUE(CommLogOpen(folder.Path(), "1"));
    // The hex field is 72 characters wide: 3 bytes take 9 and leave 63 spaces before the text
    // column, where 0D and 80 appear as dots. The 30-byte dump fills 90 and is padded by 18 more.
    CommLogSending(QByteArray("\x41\x0D\x80", 3));
    CommLogSending(QByteArray(30, 'z'));
    CommLogSending(QByteArray());
    const unsigned char buf[] = {0x52, 0x44, 0x7F};
    // The second argument is the index of the last byte, not a count: 1 dumps 52 44 and leaves out
    // 7F.
    CommLogReceivedBuf(buf, 1);
    CommLogReceived("OK\r");
    const QList<QByteArray> l = lines();
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(l[2], kStamp + "Sending:  (    3 bytes): 41 0d 80 " + QByteArray(63, ' ') + "A..\r");
    EXPECT_EQ(l[3], kStamp + "Sending:  (   30 bytes): " + QByteArray("7a ").repeated(30) + QByteArray(18, ' ') +
                        QByteArray(30, 'z') + "\r");
    EXPECT_EQ(l[4], kStamp + "Sending:  (    0 bytes): " + QByteArray(72, ' ') + "\r");
    EXPECT_EQ(l[5], kStamp + "Received: (    2 bytes): 52 44 " + QByteArray(66, ' ') + "RD\r");
    EXPECT_EQ(l[6], kStamp + "Received: (    3 bytes): 4f 4b 0d \r");
}

TEST_F(CommLogTest, RawDumpsOnlyWhenAskedFor)
{
    ASSERT_TRUE(CommLogOpen(folder.Path(), "1"));
    CommLogRawReceived("x");
    // The switch is looked at on each call, so it takes effect on an open log: "x" is dropped, "y"
    // written.
    RawReceiveDump = true;
    CommLogRawReceived("y");
    const QList<QByteArray> l = lines();
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[2].startsWith(kStamp + "Raw received: (    1 bytes): 79 "));
}

// The bytes that carry a code are shown as "**" and ".": the columns stay where they are. A
// run that reaches past the frame ends with it.
TEST_F(CommLogTest, HiddenBytesKeepTheDumpsWidths)
{
    ASSERT_TRUE(CommLogOpen(folder.Path(), "1"));
    const QByteArray frame("\xC5XDP\x41\x42\x43\x06", 8);
    // Each pair is a start and a length: {4, 3} hides bytes 4 to 6, and {7, 5} hides only byte 7,
    // the last of the eight.
    CommLogSending(frame, {{4, 3}, {7, 5}});
    CommLogSendingBytewise(frame, {{4, 3}});
    CommLogSending(frame, {});
    const QList<QByteArray> l = lines();
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[2], kStamp + "Sending:  (    8 bytes): c5 58 44 50 ** ** ** ** " + QByteArray(48, ' ') + ".XDP....\r");
    EXPECT_EQ(l[3], kStamp + "Sending:  (    8 bytes): c5 58 44 50 ** ** ** 06 \r");
    EXPECT_EQ(l[4], kStamp + "Sending:  (    8 bytes): c5 58 44 50 41 42 43 06 " + QByteArray(48, ' ') + ".XDPABC.\r");
}

TEST_F(CommLogTest, TheFileIsCappedByRotation)
{
    CommLogCap = 2000;
    ASSERT_TRUE(CommLogOpen(folder.Path(), "1"));
    // A line takes 143 bytes here (24 stamp, 25 heading, 72 hex, 20 text, 2 line end), so 100
    // lines make 14300 and force several rotations. The bound of 2200 leaves room for one line
    // beyond the cap, and holds for the old file only if each rotation replaces it.
    for (int i = 0; i < 100; ++i)
        CommLogSending(QByteArray(20, char(i)));
    CommLogEnd();
    EXPECT_LT(QFileInfo(folder.File(kCommLogName)).size(), 2200);
    EXPECT_TRUE(QFile::exists(folder.File(kCommLogOldName)));
    EXPECT_LT(QFileInfo(folder.File(kCommLogOldName)).size(), 2200);
}

// The log shows what goes over the link: only the user may read it, also a file an older
// run left open to others, and the new file that a full log starts.
TEST_F(CommLogTest, OnlyItsOwnerMayReadTheFile)
{
    // Under this mask an ordinary new file would get 0644, so 0600 can only come from the log
    // itself. The mask belongs to the whole process and is put back below.
    const mode_t savedMask = ::umask(022);
    const auto mode = [this](const char* name) {
        struct stat st {};
        return ::stat(QFile::encodeName(folder.File(name)).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    ASSERT_TRUE(CommLogOpen(folder.Path(), "1"));
    CommLogEnd();
    EXPECT_EQ(mode(kCommLogName), 0600);

    ASSERT_TRUE(QFile::setPermissions(folder.File(kCommLogName), QFile::ReadOwner | QFile::WriteOwner |
                                                                     QFile::ReadGroup | QFile::ReadOther));
    CommLogCap = 2000;
    ASSERT_TRUE(CommLogOpen(folder.Path(), "1"));
    EXPECT_EQ(mode(kCommLogName), 0600);
    // 30 lines of 143 bytes are 4290, enough to pass the cap of 2000 and start a new file.
    for (int i = 0; i < 30; ++i)
        CommLogSending(QByteArray(20, char(i)));
    CommLogEnd();
    ::umask(savedMask);
    ASSERT_TRUE(QFile::exists(folder.File(kCommLogOldName)));
    EXPECT_EQ(mode(kCommLogOldName), 0600);
    EXPECT_EQ(mode(kCommLogName), 0600);
}

TEST_F(CommLogTest, LinesOfTwoThreadsNeverInterleave)
{
    ASSERT_TRUE(CommLogOpen(folder.Path(), "1"));
    std::unique_ptr<QThread> a(QThread::create([] {
        for (int i = 0; i < 200; ++i)
            CommLogSending(QByteArray(10, 'a'));
    }));
    std::unique_ptr<QThread> b(QThread::create([] {
        for (int i = 0; i < 200; ++i)
            CommLogSending(QByteArray(10, 'b'));
    }));
    a->start();
    b->start();
    a->wait();
    b->wait();
    const QList<QByteArray> l = lines();
    // The empty first line, the start line and 2 x 200 dumps. The text column ends each line, so a
    // line mixed from both threads would not end in ten equal letters.
    ASSERT_EQ(l.size(), 402);
    for (int i = 2; i < l.size(); ++i)
        EXPECT_TRUE(l[i].endsWith(QByteArray(10, 'a') + "\r") || l[i].endsWith(QByteArray(10, 'b') + "\r")) << i;
}

}  // namespace
