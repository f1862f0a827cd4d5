#pragma once

// The customer data module: the first permanent object. Its constructor is the program's
// start-up configuration; it holds the current customer, panel type and library, the user's
// access level and the memory blocks that the screens and the link share.

#include "foundation/StartupValues.h"

#include <QObject>
#include <QString>

namespace pravel {

class IniFile;

inline constexpr const char* kSiteIniName = "PravelCS.ini";

class TData1 : public QObject {
    Q_OBJECT
public:
    explicit TData1(QObject* parent = nullptr);
    ~TData1() override;

    // The user's access level (the entry passcode sets it).
    int AccessLevel = 3;
    int CurLibId = 0;
    int CurCustId = 0;

private:
    void ReadSiteSettings(const IniFile& site);
};

// The one instance; set when its construction begins, as the other permanent objects rely on.
extern TData1* Data1;

}  // namespace pravel
