#pragma once

// A customer data module of the tests' own: the blocks the maps name as "Data1.X", with
// buffers sized for a panel type, registered for the time of a test.

#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamModule.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Texts in test messages as text, not as arrays of characters.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pravel::test {

class TestData1 {
public:
    // Image and names sizes of the Tarsel family: 500 and 653 bytes (type 5), 742 and 1248
    // bytes (type 14).
    explicit TestData1(int imageSize = 742, int namesSize = 1248)
    {
        module_.setObjectName(QStringLiteral("Data1"));
        ParData = add("ParData", imageSize);
        Names = add("Names", namesSize);
        Status = add("Status", 79);
        Temp = add("Temp", 100);
        Log = add("Log", 100);
        RegisterParamModule(QStringLiteral("Data1"), &module_);
    }
    ~TestData1() { UnregisterParamModule(&module_); }

    QObject* Module() { return &module_; }

    TDataInfo* ParData;
    TDataInfo* Names;
    TDataInfo* Status;
    TDataInfo* Temp;
    TDataInfo* Log;

private:
    TDataInfo* add(const char* name, int size)
    {
        auto* b = new TDataInfo(&module_);
        b->setObjectName(QLatin1String(name));
        b->Allocate(size);
        return b;
    }

    QObject module_;
};

// The Tarsel maps as the program creates them (base, restore overlay, type-14 overlay).
struct TarselMaps {
    TarselMaps()
        : base(std::make_unique<TParameterTarsel>()),
          orig(std::make_unique<TParameterTarselOrig>()),
          xl(std::make_unique<TParameterTarselXL>())
    {
    }
    std::unique_ptr<TParameterTarsel> base;
    std::unique_ptr<TParameterTarselOrig> orig;
    std::unique_ptr<TParameterTarselXL> xl;
};

// Every definition of a parameter as text, so that two states of a map can be compared.
inline QString ParameterDefinition(const TParameter* p)
{
    const auto name = [](const QObject* o) { return o ? o->objectName() : QStringLiteral("-"); };
    return QStringLiteral("%1 a=%2 m=%3 n=%4 o=%5 t=%6 c=%7 l=%8 inc=%9 min=%10 max=%11 minl=%12 var=%13 "
                          "blk=%14 get=%15 next=%16 name=%17 tag=%18 list=%19 chars=%20 range=%21")
        .arg(p->objectName())
        .arg(p->Address())
        .arg(p->BoolinMask())
        .arg(p->ItemCount())
        .arg(p->ItemOffset())
        .arg(int(p->DataType()))
        .arg(int(p->CharLength()))
        .arg(p->MaxLength())
        .arg(p->Increment())
        .arg(p->MinValue())
        .arg(p->MaxValue())
        .arg(p->MinLength())
        .arg(p->LookUpVar())
        .arg(name(p->DataInfo()))
        .arg(name(p->LookUpGet()))
        .arg(name(p->NextColParam()))
        .arg(p->ParamName())
        .arg(p->Tag())
        .arg(p->LookUpList().Text(), p->CharConvert().Text(), p->Range().Text());
}

inline QStringList MapDefinitions(const TDataModule& map)
{
    QStringList out;
    for (const TParameter* p : map.Parameters())
        out.append(ParameterDefinition(p));
    return out;
}

}  // namespace pravel::test
