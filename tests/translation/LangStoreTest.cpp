// The language files: reading the current file, its older forms and the table, and writing it.

#include "tests/translation/TranslationFixture.h"

#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <stdexcept>

using namespace pravel;
using namespace pravel::test;

namespace {

// Joins default and alternative by position, as in "OK>Gut". value() gives an empty text where the
// second list is shorter, so a missing alternative shows as "OK>" and does not run past the end.
QStringList pairs(const LangStore& store)
{
    QStringList out;
    for (qsizetype i = 0; i < store.DefTexts.size(); ++i)
        out << store.DefTexts[i] + QLatin1Char('>') + store.AltTexts.value(i);
    return out;
}

}  // namespace

// Order ignores case first, so "apple" comes before "Zebra", but equality does not: "Cancel" and
// "CANCEL" both stay, while the second "Cancel" is dropped, which leaves five of six texts.
TEST(LangStoreOrder, TextsThatDifferOnlyInCaseAreSeparateEntries)
{
    QStringList list;
    for (const char* t : {"Zebra", "Cancel", "apple", "CANCEL", "Cancel", "banana"})
        InsertSorted(list, QString::fromLatin1(t));
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list.first(), "apple");
    EXPECT_EQ(list[1], "banana");
    EXPECT_EQ(list.last(), "Zebra");
    // FindExact sets the position in both cases: the place of the text when found, the place where
    // it would be inserted when not.
    int at = -1;
    EXPECT_TRUE(FindExact(list, "CANCEL", at));
    EXPECT_EQ(list[at], "CANCEL");
    EXPECT_TRUE(FindExact(list, "Cancel", at));
    EXPECT_EQ(list[at], "Cancel");
    EXPECT_FALSE(FindExact(list, "cancel", at));
    // "cancel" belongs beside the two spellings at 2 and 3, and its exact place among them depends
    // on the locale.
    EXPECT_TRUE(at == 2 || at == 3) << at;
    EXPECT_FALSE(FindExact(list, "Banane", at));
    // "Banane" sorts just behind "banana" at 1, so its place would be 2.
    EXPECT_EQ(at, 2);
}

// Adds nothing to the fixture; it gives the file tests a suite name of their own.
class LangFileTest : public TranslationTest {};

TEST_F(LangFileTest, ReadsTheDictionaryUpToItsEndAndTheWindowSectionsAsSettings)
{
    // An empty line before the first pair is skipped, but the one after the pairs ends the
    // dictionary, so "After" is not read. A line without a default or without a tab is dropped,
    // and of two equal defaults the first wins. The split is at the first tab, so "A\tB" keeps its
    // second one.
    WriteLang({"",
               "OK\tGut",
               "\tNo default",
               "No tab here",
               "OK\tSecond",
               "Cancel\tAbbrechen",
               "CANCEL\tABBRECHEN",
               "Long\t" + QString(1500, 'x'),
               "Tabbed\tA\tB",
               "",
               "After\tthe dictionary",
               "[frmA]",
               "OKBtn\\1\\0 = \"Quoted\" ",
               "okbtn\\1\\0=Second",
               "Big\\1\\0=" + QString(3000, 'y'),
               "",
               "[FRMB]",
               "X\\1\\0=Y"});
    LangStore& store = lang->Store();
    QString error;
    // The empty second argument means there is no table to read from.
    ASSERT_TRUE(store.Load(folder.Path(), {}, &error)) << error.toStdString();
    // Cancel and CANCEL stand side by side, in the order the locale gives texts differing in case.
    QStringList read = pairs(store);
    // Puts the two spellings into one fixed order, so that the comparison holds under either
    // locale order.
    if (read.size() > 1 && read[0] == "Cancel>Abbrechen")
        read.swapItemsAt(0, 1);
    // An alternative is cut at 1000 characters, here from 1500.
    EXPECT_EQ(read, QStringList({"CANCEL>ABBRECHEN", "Cancel>Abbrechen", "Long>" + QString(1000, 'x'), "OK>Gut",
                                 "Tabbed>A\tB"}));
    // Spaces around key and value and the enclosing quotes are removed. Keys match regardless of
    // case, so "okbtn" is a duplicate and the first entry stands. A value is cut at 2047
    // characters, here from 3000.
    EXPECT_EQ(store.ReadSection("frmA").Lines(),
              QStringList({"OKBtn\\1\\0=Quoted", "Big\\1\\0=" + QString(2047, 'y')}));
    // Section names match regardless of case too, and an unknown name gives an empty section, not
    // an error.
    EXPECT_EQ(store.ReadSection("frmb").Lines(), QStringList({"X\\1\\0=Y"}));
    EXPECT_TRUE(store.ReadSection("frmC").IsEmpty());
}

// The sources are tried in order: the current file, the older file, then the table. Each step
// below takes away or adds a file and looks at which source supplied the pairs.
TEST_F(LangFileTest, TheOlderFormsAreReadOnlyWhereTheCurrentFileIsMissing)
{
    // "Größe" in the system code page, as the older program wrote it.
    folder.Write(QString::fromLatin1(kOldLangFileName), FromUnicode("Größe\tSize\r\nFarbe\tColour\r\n", 1252));
    LangStore& store = lang->Store();
    QString error;
    // The reader hands its pairs to the function it receives. Its "Table" entry would appear in
    // the results if the table were consulted while a file exists.
    const LangStore::TableReader table = [](const auto& pair) { pair("Table", "Tabelle"); };
    ASSERT_TRUE(store.Load(folder.Path(), table, &error));
    EXPECT_EQ(pairs(store), QStringList({"Farbe>Colour", "Größe>Size"}));
    EXPECT_TRUE(store.HasSectionFile());

    WriteLang({"Farbe\tCouleur"});
    ASSERT_TRUE(store.Load(folder.Path(), table, &error));
    // The older file is still in the folder, yet "Größe" is gone: the sources are not merged, and
    // a new load replaces the earlier pairs.
    EXPECT_EQ(pairs(store), QStringList({"Farbe>Couleur"}));

    // Without either file the table gives what it can before it fails.
    QFile::remove(folder.File(kLangFileName));
    QFile::remove(folder.File(kOldLangFileName));
    const LangStore::TableReader failing = [](const auto& pair) {
        pair("Yes", "Ja");
        pair("Empty", "");
        throw std::runtime_error("table damaged");
    };
    // The load succeeds although the reader throws: the pair delivered before the exception is
    // kept, and the one with an empty alternative is dropped.
    ASSERT_TRUE(store.Load(folder.Path(), failing, &error));
    EXPECT_EQ(pairs(store), QStringList({"Yes>Ja"}));
    EXPECT_FALSE(store.HasSectionFile());
}

TEST_F(LangFileTest, ADamagedLanguageFileIsRefusedWithItsReason)
{
    // The lengths are given because the UTF-16 texts contain zero bytes, at which a plain string
    // would end. The first has 9 bytes, so the last character has one byte of two; in the second,
    // D800 is followed by "B" and not by the other half; in the third, C3 needs a continuation
    // byte and 28 is none.
    const struct {
        const char* what;
        QByteArray bytes;
    } damaged[] = {
        {"cut in the middle of a character", QByteArray("\xFF\xFEO\0K\0\t\0G", 9)},
        {"a lone half of a surrogate pair", QByteArray("\xFF\xFE" "A\0\x00\xD8" "B\0", 8)},
        {"no UTF-8 after a UTF-8 mark", QByteArray("\xEF\xBB\xBFOK\t\xC3\x28\r\n")},
    };
    for (const auto& d : damaged) {
        folder.Write(QString::fromLatin1(kLangFileName), d.bytes);
        QString error;
        EXPECT_FALSE(lang->Store().Load(folder.Path(), {}, &error)) << d.what;
        EXPECT_TRUE(error.contains(kLangFileName)) << error.toStdString();
        // Nothing from before the damage is kept either, such as the readable "OK" of the first
        // case.
        EXPECT_TRUE(lang->Store().DefTexts.isEmpty()) << d.what;
    }
}

// Sections handed to Save replace those of the same name as a whole, so "Gone" disappears from
// frmA. An empty section removes its namesake, and a section not handed over, like frmOther, is
// carried over behind the others.
TEST_F(LangFileTest, SavingWritesThePairsAndSectionsAndKeepsWhatThisRunDidNotCollect)
{
    WriteLang({"Old\tAlt", "", "[frmA]", "Gone\\1\\0=x", "", "[frmOther]", "Key\\1\\0=Kept", "[frmEmptied]",
               "K\\1\\0=v"});
    LangStore& store = lang->Store();
    QString error;
    ASSERT_TRUE(store.Load(folder.Path(), {}, &error));
    // The two lists belong together by position, so they must have the same length and order.
    store.EditDefTexts = {"Apply", "Old", "Untranslated", "Zone 33"};
    store.EditAltTexts = {"Anwenden", "Alt", "", "Zone 33 (v5)"};
    const QList<QPair<QString, WindowSection>> sections = {
        {"MainForm", WindowSection({"File1\\1\\0=&Datei"})},
        {"frmA", WindowSection({"OKBtn\\1\\0=Gut", "Title\\1\\0=Titel"})},
        {"frmEmptied", WindowSection()},
    };
    ASSERT_TRUE(store.Save(folder.Path(), sections, &error)) << error.toStdString();
    EXPECT_EQ(ReadLangFile(folder.File(kLangFileName)),
              QStringList({"Apply\tAnwenden", "Old\tAlt", "Zone 33\tZone 33 (v5)", "", "[MainForm]",
                           "File1\\1\\0=&Datei", "", "[frmA]", "OKBtn\\1\\0=Gut", "Title\\1\\0=Titel", "",
                           "[frmOther]", "Key\\1\\0=Kept"}));
    // "Untranslated" has no alternative and is left out of the file, but the store in memory keeps
    // it. A fresh load therefore gives three pairs and not four.
    EXPECT_EQ(pairs(store), QStringList({"Apply>Anwenden", "Old>Alt", "Untranslated>", "Zone 33>Zone 33 (v5)"}));

    // Read back as written.
    LangStore again;
    ASSERT_TRUE(again.Load(folder.Path(), {}, &error));
    EXPECT_EQ(pairs(again), QStringList({"Apply>Anwenden", "Old>Alt", "Zone 33>Zone 33 (v5)"}));
    EXPECT_EQ(again.ReadSection("frmA").Lines(), QStringList({"OKBtn\\1\\0=Gut", "Title\\1\\0=Titel"}));
    EXPECT_EQ(again.ReadSection("frmOther").Lines(), QStringList({"Key\\1\\0=Kept"}));
}

TEST_F(LangFileTest, AFailedSaveLeavesTheFileAndTheDictionaryAsTheyWere)
{
    WriteLang({"Old\tAlt"});
    const QByteArray before = folder.Read(kLangFileName);
    LangStore& store = lang->Store();
    QString error;
    ASSERT_TRUE(store.Load(folder.Path(), {}, &error));
    store.EditDefTexts = {"Old", "New"};
    // 4000 characters cannot fit under the limit of 1024 bytes set below, so the save has to fail
    // while writing.
    store.EditAltTexts = {"Alt", QString(4000, 'n')};
    {
        // The limit lasts for this block, so the checks afterwards run without it.
        FileSizeLimit full(1024);
        EXPECT_FALSE(store.Save(folder.Path(), {}, &error));
    }
    EXPECT_TRUE(error.contains(kLangFileName));
    EXPECT_EQ(folder.Read(kLangFileName), before);
    // The edited lists must not become the dictionary until the file has been written.
    EXPECT_EQ(pairs(store), QStringList({"Old>Alt"}));
    // No partly written helper file may stay behind in the folder.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({kLangFileName}));
}

// One thread reads the file over and over while this one saves two versions in turn. Every read
// must equal one of the two versions byte for byte; a mixture or a shortened file is counted.
TEST_F(LangFileTest, AReaderNeverSeesAHalfWrittenFileWhileSavesFollowEachOther)
{
    LangStore& store = lang->Store();
    QString error;
    ASSERT_TRUE(store.Load(folder.Path(), {}, &error));
    // Two versions of different sizes, written in turn as two workstations would.
    const QByteArray shortFile = LangFile({"A\tB"});
    const QByteArray longFile = LangFile({"A\t" + QString(20000, 'b'), "C\t" + QString(20000, 'd')});
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> mixed{0};
    const QString path = folder.File(kLangFileName);
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (!done.load()) {
            QFile f(path);
            // A failed open is tried again and counts neither as a read nor as a mixture.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            ++reads;
            if (bytes != shortFile && bytes != longFile)
                ++mixed;
        }
    }));
    store.EditDefTexts = {"A"};
    store.EditAltTexts = {"B"};
    // The short version is in place before the reader starts, so its first read already meets one
    // of the two expected files.
    ASSERT_TRUE(store.Save(folder.Path(), {}, &error));
    reader->start();
    // Saves go on until the reader has read many times while they ran.
    QElapsedTimer limit;
    limit.start();
    int saves = 0;
    // Goes on until there have been both 60 saves and 200 reads, but ends after 60 seconds in any
    // case.
    while ((saves < 60 || reads.load() < 200) && limit.elapsed() < 60000) {
        // Counting from 0, the even saves write the long version and the odd ones the short, so
        // each save changes the file's size.
        const bool big = saves++ % 2 == 0;
        store.EditDefTexts = big ? QStringList{"A", "C"} : QStringList{"A"};
        store.EditAltTexts = big ? QStringList{QString(20000, 'b'), QString(20000, 'd')} : QStringList{"B"};
        ASSERT_TRUE(store.Save(folder.Path(), {}, &error));
    }
    // The flag must be set before the wait, since the reader's loop ends on nothing else.
    done = true;
    reader->wait();
    // Without a single read, the count of mixtures would be zero and prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}

// Without any pair with an alternative the file begins with the empty line before its first
// section; that section is read and kept like every other.
TEST_F(LangFileTest, AFileWithoutDictionaryPairsKeepsEveryWindowSection)
{
    LangStore& store = lang->Store();
    QString error;
    ASSERT_TRUE(store.Load(folder.Path(), {}, &error));
    // The one pair has no alternative, so the dictionary part of the file comes out empty.
    store.EditDefTexts = {"Untranslated"};
    store.EditAltTexts = {""};
    ASSERT_TRUE(store.Save(folder.Path(),
                           {{"frmA", WindowSection({"OKBtn\\1\\0=Gut"})}, {"frmB", WindowSection({"X\\1\\0=Y"})}},
                           &error));
    // The leading empty line stands for the end of the empty dictionary, and the first section
    // header follows it at once.
    const QStringList written = {"", "[frmA]", "OKBtn\\1\\0=Gut", "", "[frmB]", "X\\1\\0=Y"};
    ASSERT_EQ(ReadLangFile(folder.File(kLangFileName)), written);

    LangStore again;
    ASSERT_TRUE(again.Load(folder.Path(), {}, &error));
    EXPECT_EQ(again.ReadSection("frmA").Lines(), QStringList({"OKBtn\\1\\0=Gut"}));
    EXPECT_EQ(again.ReadSection("frmB").Lines(), QStringList({"X\\1\\0=Y"}));
    // A run that knows neither window writes both back.
    ASSERT_TRUE(again.Save(folder.Path(), {}, &error));
    EXPECT_EQ(ReadLangFile(folder.File(kLangFileName)), written);
}

// The older 8-bit files are text of the installation's code page, whichever it is.
TEST_F(LangFileTest, TheOlderFilesAreReadAndWrittenInTheInstallationsCodePage)
{
    // The code page is a setting of the whole process, so the old value is kept and put back at
    // the end. The checks between are EXPECT and not ASSERT, so a failed one does not skip that
    // step.
    const int codePage = SystemCodePage();
    SetSystemCodePage(1251);
    const QString cancel = QString::fromUtf8("Отмена");
    folder.Write(QString::fromLatin1(kOldLangFileName), FromUnicode("Cancel\t" + cancel + "\r\n", 1251));
    LangStore& store = lang->Store();
    QString error;
    EXPECT_TRUE(store.Load(folder.Path(), {}, &error));
    EXPECT_EQ(pairs(store), QStringList({"Cancel>" + cancel}));
    EXPECT_TRUE(LangStore::WriteAppTexts(folder.Path(), {cancel, "OK"}, &error));
    // The texts are written in the order given, one to a line, each ended by a carriage return and
    // line feed.
    EXPECT_EQ(folder.Read(kAppTextsFileName), FromUnicode(cancel + "\r\nOK\r\n", 1251));
    SetSystemCodePage(codePage);
}
