/*
 * Checks a data block as a layout (length, record length, address text) joined to a byte buffer,
 * and that the two stay in step whichever of them changes. One test writes through a TParameter to
 * see the block's modified flag follow, and the last finds blocks by dotted name through the
 * module registry. A registration there is undone by an explicit call, so that test must
 * unregister its module before leaving.
 */
#include "params/DataInfo.h"

#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <gtest/gtest.h>

using namespace pravel;

namespace {

TEST(DataInfo, ANewBlockHasNoBufferAndTheDesignDefaults)
{
    TDataInfo block;
    EXPECT_FALSE(block.HasBuffer());
    EXPECT_EQ(block.Bytes(), nullptr);
    EXPECT_EQ(block.Length(), 0);
    EXPECT_EQ(block.RecordLength(), 4);
    EXPECT_FALSE(block.Record());
    EXPECT_FALSE(block.ReadOnly());
    EXPECT_FALSE(block.Modified());

    int address = -1;
    block.SetAddress(QStringLiteral("0x2000"));
    ASSERT_TRUE(block.TryAddressValue(address));
    EXPECT_EQ(address, 8192);
    block.SetAddress(QStringLiteral("864"));
    ASSERT_TRUE(block.TryAddressValue(address));
    EXPECT_EQ(address, 864);
    // Without the 0x prefix the text is not taken as hexadecimal, though each of its characters is
    // a hex digit. The failed conversion leaves the caller's variable at 864.
    block.SetAddress(QStringLiteral("B600"));
    EXPECT_FALSE(block.TryAddressValue(address));
    EXPECT_EQ(address, 864);
}

TEST(DataInfo, TheLengthAndTheBufferNeverDisagree)
{
    TDataInfo block;
    block.SetLength(10);
    EXPECT_FALSE(block.HasBuffer()) << "a layout alone allocates nothing";
    block.Allocate(4, char(0xFF));
    EXPECT_EQ(block.Buffer(), QByteArray(4, char(0xFF)));
    // Growing keeps the four 0xFF bytes and adds zeros, not the fill byte given to Allocate;
    // shrinking to 2 then cuts the tail.
    block.SetLength(6);
    EXPECT_EQ(block.Buffer(), QByteArray(4, char(0xFF)) + QByteArray(2, '\0'));
    block.SetLength(2);
    EXPECT_EQ(block.ByteCount(), 2);

    // A record block holds Length records of RecordLength bytes.
    TDataInfo log;
    log.SetRecord(true);
    log.SetRecordLength(5);
    log.Allocate(100);
    EXPECT_EQ(log.ByteCount(), 500);
    // The row count is kept and the existing buffer resized: 100 rows of 62 bytes are 6200.
    log.SetRecordLength(62);
    EXPECT_EQ(log.ByteCount(), 6200);
    EXPECT_FALSE(log.SetBuffer(QByteArray(61, 'x'))) << "not a whole number of rows";
    EXPECT_EQ(log.Length(), 100);
    ASSERT_TRUE(log.SetBuffer(QByteArray(124, 'x')));
    EXPECT_EQ(log.Length(), 2);

    // A plain block takes any buffer, and owns its bytes.
    QByteArray image(3, 'a');
    ASSERT_TRUE(block.SetBuffer(image));
    EXPECT_EQ(block.Length(), 3);
    // QByteArray shares its data between copies, so this raw write shows that the block has
    // detached from the caller's array.
    block.Bytes()[0] = 'z';
    EXPECT_EQ(image, "aaa");
    block.ReleaseBuffer();
    EXPECT_FALSE(block.HasBuffer());
    EXPECT_FALSE(block.Contains(0, 1));
}

TEST(DataInfo, EveryWriteThroughAParameterMarksTheBlock)
{
    TDataInfo block;
    block.Allocate(2);
    TParameter lookup(&block);
    lookup.SetDataInfo(&block);
    lookup.SetLookUpList(StringList{"a=1"});
    // Index -1 selects no line of the list, so the write has no value to store, yet it must still
    // set the flag.
    lookup.SetLookUpIndex(-1);
    QString text;
    EXPECT_EQ(lookup.UpdValues(text, 1, 'W'), UpdResult::Ok);
    EXPECT_TRUE(block.Modified()) << "also when the write leaves the byte alone";
    EXPECT_EQ(block.Buffer(), QByteArray(2, '\0'));
    block.SetModified(false);
    EXPECT_EQ(lookup.UpdValues(text, 1, 'R'), UpdResult::Ok);
    EXPECT_FALSE(block.Modified());
}

TEST(DataInfo, StandInBlocksServeTheMapsUntilTheCustomerModuleRegisters)
{
    auto* temp = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.Temp"), nullptr));
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->ByteCount(), 100);
    auto* log = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.Log"), nullptr));
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->Record());
    EXPECT_EQ(log->RecordLength(), 5);

    QObject mine;
    TDataInfo ownTemp(&mine);
    ownTemp.setObjectName(QStringLiteral("Temp"));
    RegisterParamModule(QStringLiteral("Data1"), &mine);
    EXPECT_EQ(ResolveParamReference(QStringLiteral("data1.temp"), nullptr), &ownTemp);
    UnregisterParamModule(&mine);
    EXPECT_EQ(ResolveParamReference(QStringLiteral("Data1.Temp"), nullptr), temp);
}

}  // namespace
