#pragma once

// What the main window's menu rules read of the two wireless programming screens beyond the
// interface of every screen. The screens implement it next to PanelScreenApi; the transfer
// buttons the rules enable (UploadRN, UplProd, DnlProd, DnlSMSCe, DnlLangDef) and the factory
// group FaGrpSettings are found on the screen by name.

#include <QString>

namespace pravel {

class WirelessScreenApi {
public:
    virtual ~WirelessScreenApi() = default;
    // The screen shows a type-10 panel of the Zyb variant.
    virtual bool IsT10Zyb() const { return false; }
    // The slot of the limited user code, 0 when the panel has none.
    virtual int LimitedCodeSlot() const { return 0; }
    // The event-group grid has the focus.
    virtual bool EventGroupGridFocused() const { return false; }
    // The panel's production serial number as ten digits; empty when the image holds none.
    virtual QString GetProdSerialText() const { return QString(); }
};

}  // namespace pravel
