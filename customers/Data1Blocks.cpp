// The panel type of the current file and the layout of the memory blocks it decides.

#include "customers/Data1.h"

#include "params/ImageLayout.h"
#include "params/Versions.h"

#include <optional>

namespace pravel {

namespace {

// The screens' families: a file of another family never keeps the previous file's code page.
int screenFamily(int type)
{
    switch (type) {
    case 1:
        return 1;
    case 2:
    case 5:
    case 12:
    case 14:
        return 2;
    case 3:
        return 3;
    case 4:
    case 7:
    case 8:
    case 9:
        return 4;
    case 6:
    case 11:
        return 6;
    case 10:
    case 15:
        return 10;
    default:
        return 0;
    }
}

bool wireless(int type)
{
    return screenFamily(type) == 6 || screenFamily(type) == 10;
}

struct TypeRow {
    const char* map;      // parameter map holding the access-code parameter
    const char* address;  // panel address of the image
    int namesLength;
    int family;
};

std::optional<TypeRow> typeRow(int type)
{
    switch (type) {
    case 1:
        return TypeRow{"ParameterData", "0", 140, 1};
    case 2:
        return TypeRow{"ParameterTarsel", "0xB600", 525, 2};
    case 3:
        return TypeRow{"ParameterTarsel", "0xB600", 700, 2};
    // Type 12 belongs to the Tarsel family with the layout of type 5.
    case 5:
    case 12:
        return TypeRow{"ParameterTarsel", "0xB600", 653, 2};
    case 14:
        return TypeRow{"ParameterTarsel", "0xB600", 1248, 2};
    case 4:
    case 7:
    case 8:
    case 9:
        return TypeRow{"ParamVesko", "0", 140, 1};
    case 6:
        return TypeRow{"ParamWLess", "0", 15, 2};
    case 11:
        return TypeRow{"ParamWLess", "0", 9444, 2};
    case 10:
    case 15:
        return TypeRow{"ParamWLe10", "0", 9444, 2};
    default:
        return std::nullopt;
    }
}

// Types 8 and 9 keep 8-byte log records from firmware 24 on: a five-character version whose
// characters 3 to 5 are a decimal number above 23. The firmware whose log is read as a circular
// log (level 202 on) gives 8-byte records as well, whatever the length of the version text the
// panel identified itself with. Anything else keeps 5-byte records.
bool longVeskoLog(const QString& version, int panelType)
{
    if (VersionLevelVesko(version, panelType) >= 202)
        return true;
    if (version.size() != 5)
        return false;
    int value = 0;
    for (int i = 2; i < 5; ++i) {
        if (!version[i].isDigit())
            return false;
        value = value * 10 + version[i].digitValue();
    }
    return value > 23;
}

}  // namespace

bool TData1::SelectCPType()
{
    QVariant type;
    QString version;
    if (Customer && Customer->Active() && (Customer->State() != db::DataSetState::Browse || !Customer->IsEmpty())) {
        type = Customer->Value(QStringLiteral("id_s_type"));
        version = Customer->FieldByName(QStringLiteral("Version")).AsString();
    }
    return SelectCPType(type, version);
}

bool TData1::PanelTypeKnown(const QVariant& panelType)
{
    if (!panelType.isValid() || panelType.isNull())
        return true;
    bool number = false;
    const int type = panelType.toInt(&number);
    return number && type >= 0 && type <= 15;
}

bool TData1::SelectCPType(const QVariant& panelType, const QString& version)
{
    // An unknown type would leave the blocks in the layout of the previous one.
    if (!PanelTypeKnown(panelType))
        return false;
    const int previous = CPType;
    CPType = panelType.isValid() && !panelType.isNull() ? panelType.toInt() : 1;

    int logRecord = 5;
    if (((CPType == 8 || CPType == 9) && longVeskoLog(version, CPType)) || wireless(CPType))
        logRecord = 8;
    if (Log->RecordLength() != logRecord) {
        // The log bytes stay as they are; they are counted in records of the new length.
        const QByteArray bytes = Log->Buffer();
        const bool had = Log->HasBuffer();
        Log->ReleaseBuffer();
        Log->SetRecordLength(logRecord);
        if (had)
            Log->SetBuffer(bytes.left(bytes.size() / logRecord * logRecord));
    }

    if (const std::optional<TypeRow> row = typeRow(CPType)) {
        AccessCodeParam = qobject_cast<TParameter*>(
            FindModuleComponent(FindParamModule(QLatin1String(row->map)), QStringLiteral("AccCodePravel")));
        ParData->SetAddress(QLatin1String(row->address));
        Names->SetLength(row->namesLength);
        ParamFamily = row->family;
    }
    ParData->SetLength(CPBlockSize(CPType, CPType == 1 ? QuimboVersionLevel(version) : 0));

    if (TParameter* code = AccessCodeParam.data()) {
        Pravel_PCode->SetCharConvert(code->CharConvert());
        Pravel_PCode->SetCharLength(code->CharLength());
        Pravel_PCode->SetDataType(code->DataType());
        Pravel_PCode->SetMaxLength(code->MaxLength());
        Pravel_PCode->SetMinLength(code->MinLength());
        Pravel_PCode->SetRange(code->Range());
    }

    // Only the wireless families have a language of their own; their screens set its code
    // page. Any other file, or one of another family, starts from the system code page.
    if (!wireless(CPType) || screenFamily(CPType) != screenFamily(previous))
        ResetParamCodePage();
    return true;
}

void TData1::TakeSnapshot(const QByteArray& bytes)
{
    if (!TrackChanges)
        return;
    QByteArray copy = bytes;
    copy.detach();
    SnapshotBuf = std::move(copy);
}

bool TData1::IsModified() const
{
    if (ParData->Modified() || Names->Modified() || Log->Modified())
        return true;
    return Customer && Customer->Active() && Customer->State() != db::DataSetState::Browse;
}

void TData1::SetParDataLayout(int linkPanelType, int panelVersionLevel)
{
    pravel::SetParDataLayout(*ParData, linkPanelType, panelVersionLevel);
}

}  // namespace pravel
