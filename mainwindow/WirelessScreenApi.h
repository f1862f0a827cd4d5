#pragma once

// What the main window's menu rules, its device-signature display and its language test before a
// Download need of the two wireless programming screens beyond the interface of every screen. The
// screens implement it next to PanelScreenApi; the transfer buttons the rules enable (UploadRN,
// UplProd, DnlProd, DnlSMSCe, DnlLangDef), the factory group FaGrpSettings and the signature grid
// HWDevSignatures are found on the screen by name.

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
    // Enables every group of a line of the event-group grid (0: the line the grid stands on).
    virtual void ClearEventGroupRow(int line) { (void)line; }
    // The panel's production serial number as ten digits; empty when the image holds none.
    virtual QString GetProdSerialText() const { return QString(); }
    // The class of the language the file selects (1 Latin, 4 Hebrew, 14 Chinese, 16 Cyrillic;
    // 20 Chinese on the newest screen).
    virtual int GetLanguageClass() const { return 1; }
    // The file's signatures name a TU interface: the newest screen offers it among the
    // interfaces. The main window's signature display sets it after the screen cleared it.
    virtual void SetSigDevFlag(bool) {}
};

}  // namespace pravel
