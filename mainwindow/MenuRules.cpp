/*
 * Turns a snapshot of the main window's state into a table of item names, each with an optional
 * enabled and an optional visible answer. ComputeMenuRules runs from top to bottom, and later
 * rules read earlier answers back out of the table, so the order of the statements matters:
 * CommUpl builds on CommMon, CommDnl on CommUpl, and the transfer buttons and many menu items on
 * those. Some rules near the end deliberately replace an answer given before. Questions about
 * versions go to VersionFeature, with either the file's version or the connected panel's.
 */
#include "mainwindow/MenuRules.h"

#include "params/Versions.h"

namespace pravel {

namespace {

bool oneOf(int value, std::initializer_list<int> set)
{
    for (const int v : set) {
        if (v == value)
            return true;
    }
    return false;
}

// Versions of the older families beginning "H" or "A" compare as if they began "AE".
QString comparablePrefix(const QString& version)
{
    // Only texts longer than two characters are mapped: "H12" gives "AE", while a bare "H1" stays
    // "H1".
    if (version.size() > 2 && (version.startsWith(QLatin1Char('H')) || version.startsWith(QLatin1Char('A'))))
        return QStringLiteral("AE");
    return version.left(2);
}

}  // namespace

bool UsbCablePanel(int panelType, const QString& version)
{
    // Type 15 counts whatever its version is; type 10 needs feature 35 or 63, and other types
    // answer false.
    return panelType == 15 ||
           (panelType == 10 && (VersionFeature(version, 35, 10) || VersionFeature(version, 63, 10)));
}

MenuRuleSet ComputeMenuRules(const MenuState& s)
{
    MenuRuleSet r;
    const auto enable = [&r](const char* name, bool on) { r[QLatin1String(name)].enabled = on; };
    const auto show = [&r](const char* name, bool on) { r[QLatin1String(name)].visible = on; };
    // An item without an answer yet reads as disabled here and as visible in the next helper, so a
    // rule that asks too early silently gets that default.
    const auto enabled = [&r](const char* name) { return r.value(QLatin1String(name)).enabled.value_or(false); };
    const auto visible = [&r](const char* name) { return r.value(QLatin1String(name)).visible.value_or(true); };

    const bool editable = s.fileOpen && s.level != 4;
    const int t = s.custType;
    const bool sameType = t == s.connType;
    const auto fileHas = [&](int feature) { return VersionFeature(s.fileVersion, feature, t); };
    const auto connHas = [&](int feature) { return VersionFeature(s.connVersion, feature, t); };
    const bool wirelessType = oneOf(t, {6, 10, 11, 15});

    // --- the actions
    enable("FileNew", s.level != 4);
    enable("FileSave", editable && !s.defaultFile);
    enable("FileImport", s.librarySelected && editable);
    enable("FileExport", editable && !s.imageMissing && !s.untitled);
    enable("FilePrev", editable && !s.imageMissing && s.printReport);
    enable("FilePrint", editable && !s.imageMissing && s.printReport);
    enable("EditPaste", s.canPaste);
    enable("ModInit", !s.tickRunning && !s.connecting && !s.tcpMode);

    bool connect = false;
    if (!s.notifyRunning && !s.connected && s.fileOpen) {
        // Type 3 leaves the slow group when the GSM box is checked. It must then meet the second
        // half of fitsModem, which modem type 1 without bell103 does and modem type 2 does not,
        // because type 3 is not wireless.
        const bool slow = !oneOf(t, {5, 6, 10, 11, 12, 14, 15}) && !(t == 3 && s.dialGsmChecked);
        const bool line = s.portOpen || (s.modemType == 2 && UsbCablePanel(t, s.fileVersion));
        // Type 12 is neither slow nor admitted by the second half, so it never gets CommConn.
        const bool fitsModem =
            (slow && (s.bell103 || s.modemType != 2)) ||
            (!slow && t != 12 && s.modemType != 0 && !s.bell103 && (s.modemType != 2 || wirelessType));
        // A type-10 file with bell103 fails fitsModem, since type 10 is not slow. This choice
        // still lets it connect through the last branch below, which asks neither for an open port
        // nor for ModInit.
        const bool lowCostSelected = t == 10 && s.lowCostOption && s.lowCostBoxChecked &&
                                     !fileHas(29) && !s.dialGsmChecked;
        if (!s.tcpMode && line && enabled("ModInit") && fitsModem)
            connect = true;
        else if (s.tcpMode && (t == 10 || t == 15))
            connect = true;
        else
            connect = s.bell103 && lowCostSelected;
    }
    enable("CommConn", connect);
    enable("CommDisc", s.tickRunning && !s.connecting);
    enable("CommMon", s.connected && s.identified);
    enable("CommUpl", enabled("CommMon") && editable);
    bool levelsAgree = true;
    // A screen that does not exist has no say. One that exists must have derived the same level as
    // the connected panel: level 5 against a connLevel of 6 blocks CommDnl but leaves CommUpl as
    // it is.
    for (const std::optional<int>& level : {s.quimboLevel, s.veskoLevel, s.wless6Level, s.wless10Level}) {
        if (level && *level != s.connLevel)
            levelsAgree = false;
    }
    enable("CommDnl", enabled("CommUpl") && sameType && levelsAgree);

    // --- the File menu
    enable("NewCust", enabled("FileNew"));
    enable("NewLib", enabled("FileNew"));
    enable("New", enabled("FileNew") || enabled("NewLib"));
    // Two libraries are required so that one remains after the deletion.
    enable("DelLib", s.libraryCount >= 2 && !s.connected && enabled("NewCust"));
    enable("DelFile", !s.defaultFile && !s.notifyRunning && !s.connected && editable);
    enable("Delete", enabled("DelLib") || enabled("DelFile"));
    enable("SaveAs", editable);
    enable("Move", editable && !s.defaultFile && !s.untitled && s.otherLibraries);
    enable("RenFile", editable && !s.defaultFile);
    enable("RenLib", enabled("NewCust") && s.librarySelected && s.currentLibraryId != 1);
    enable("Rename", enabled("RenFile") || enabled("RenLib"));
    enable("ChangeLibCode", enabled("RenLib"));
    enable("RBackup", !s.connected && enabled("NewCust"));

    // --- transfer buttons of the wireless screens
    if (s.wless6Level) {
        const auto bothHave = [&](int feature) {
            // The two sides must agree, so this is also true when neither version has the feature.
            return VersionFeature(s.connVersion, feature, 6) == VersionFeature(s.fileVersion, feature, 6);
        };
        const bool uploadRn = enabled("CommUpl") && sameType && (t != 6 || (bothHave(15) && bothHave(18)));
        r[QStringLiteral("panWLess_6.UploadRN")].enabled = uploadRn;
        r[QStringLiteral("panWLess_6.UplProd")].enabled = enabled("CommDnl");
        r[QStringLiteral("panWLess_6.DnlProd")].enabled = enabled("CommDnl") && connHas(1);
        r[QStringLiteral("panWLess_6.DnlSMSCe")].enabled = uploadRn && connHas(3);
    }
    if (s.wless10Level) {
        const bool uploadRn = enabled("CommUpl") && sameType;
        r[QStringLiteral("panWLess_10.UploadRN")].enabled = uploadRn;
        r[QStringLiteral("panWLess_10.UplProd")].enabled = enabled("CommDnl");
        r[QStringLiteral("panWLess_10.DnlProd")].enabled = enabled("CommDnl") && s.factoryGroupEnabled;
        r[QStringLiteral("panWLess_10.DnlSMSCe")].enabled = uploadRn;
        r[QStringLiteral("panWLess_10.DnlLangDef")].enabled = uploadRn && s.curDefEnabled;
        // The block protocol gives the factory page back once its clear-log block is known.
        if (s.connected && !s.factoryGroupEnabled && s.factoryBlockReady)
            r[QStringLiteral("panWLess_10.FaGrpSettings")].enabled = true;
    }

    // --- the Communications menu
    show("UplLang", oneOf(t, {5, 12, 14}));
    enable("UplLang", enabled("CommUpl") && sameType);
    show("Log", s.paramFamily == 2);
    // Visibility follows the file's version and the enabled state the connected panel's, so for
    // types 6 and 11 the item can be shown but greyed.
    show("DnLoadChgs", visible("Log") && (!oneOf(t, {6, 11}) || fileHas(1)));
    enable("DnLoadChgs", enabled("CommDnl") && (!oneOf(t, {6, 11}) || connHas(1)));

    const int connVesko = VersionLevelVesko(s.connVersion, s.connType);
    const int fileVesko = VersionLevelVesko(s.fileVersion, t);
    // The levels must be equal as well as high enough: 202 against 203 is not comparable.
    const bool veskoComparable = s.fileOpen && sameType && (s.connType == 8 || s.connType == 9) &&
                                 connVesko >= 202 && connVesko == fileVesko;
    const bool veskoFileWithLog = s.fileOpen && (t == 8 || t == 9) && fileVesko >= 202;
    bool wirelessLevelsAgree = true;
    for (const std::optional<int>& level : {s.wless6Level, s.wless10Level}) {
        if (level && *level != s.connLevel)
            wirelessLevelsAgree = false;
    }
    // With a tarsel screen the version prefixes must match unless the type is 5; "H12" and "AE3"
    // match, as both compare as "AE".
    enable("UplLog", enabled("CommMon") && s.fileOpen && sameType &&
                         (!s.tarselExists || t == 5 || comparablePrefix(s.connVersion) == comparablePrefix(s.fileVersion)) &&
                         wirelessLevelsAgree && (!s.veskoLevel || veskoComparable));
    if (s.connType == 8 || s.connType == 9)
        enable("ClearLog", connVesko > 201);
    else
        // Types 1, 4 and 7 have no command that clears their log.
        enable("ClearLog", enabled("CommMon") && s.connType != 1 && s.connType != 4 && s.connType != 7 && s.level != 4);
    enable("ViewLog", s.fileOpen && s.level != 4 && (s.paramFamily == 2 || veskoFileWithLog));
    enable("Log", enabled("UplLog") || enabled("ClearLog") || enabled("ViewLog"));

    show("AutoAn", s.fileOpen && s.paramFamily == 2);

    if (s.usEdition) {
        // SLimCode gets no enabled answer in this edition, only the hidden one.
        show("SLimCode", false);
        show("SDefUserCodes", wirelessType);
        enable("SDefUserCodes", enabled("CommDnl") && (s.level == 1 || !s.restricted));
    } else {
        show("SDefUserCodes", false);
        enable("SDefUserCodes", false);
        show("SLimCode", wirelessType);
        // The slot comes from the type-10 screen when there is one, otherwise from the type-6
        // field; a slot of 0 keeps the command disabled.
        const int slot = s.wless10Level ? s.limitedCodeSlot10 : s.limitedCodeSlot6;
        enable("SLimCode", enabled("CommDnl") && slot > 0);
    }

    enable("EnAllGrpsMi", s.eventGroupFocused);

    show("OffHook", s.paramFamily == 2);
    enable("OffHook", enabled("CommConn") && visible("OffHook"));
    show("PeriphSN", wirelessType);
    // A file with feature 63 also needs feature 72; a file without 63 passes.
    enable("PeriphSN", visible("PeriphSN") && enabled("CommDnl") && (!fileHas(63) || fileHas(72)));
    show("Z2WRF", s.wless10Level.has_value() && s.isT10Zyb && !fileHas(72));
    enable("Z2WRF", visible("Z2WRF") && enabled("CommDnl") && s.uploadedThisConnection);
    show("SendAdvCmdMenu", s.wless10Level.has_value() && s.isT10Zyb);
    enable("SendAdvCmdMenu", visible("SendAdvCmdMenu") && enabled("CommMon") && connHas(72));
    show("ConverttoVersion", oneOf(t, {6, 11, 15}) || (t == 10 && (!fileHas(29) || fileHas(48))));
    enable("ConverttoVersion", visible("ConverttoVersion") && s.level != 4);
    enable("Config", !s.tickRunning);
    enable("Compare", editable && !s.imageMissing && s.comparison);
    enable("LangMenu", !s.translationUtilityShown);
    show("DialOnes", visible("Log"));
    // This comes after DnLoadChgs and DialOnes have read the visibility of Log. They stay hidden
    // for a parameter family other than 2 even though Log itself now appears; moved further up, it
    // would show them too.
    if (veskoComparable || veskoFileWithLog)
        show("Log", true);

    const bool lowCost = s.lowCostOption && t == 10 && !fileHas(29);
    show("LowCostPSTN", lowCost);
    // While the box is hidden, its enabled answer stays empty.
    if (lowCost)
        enable("LowCostPSTN", !s.dialGsmChecked);

    // This can only withdraw an answer already given. It comes last so that no rule above sees the
    // stricter value.
    if (enabled("DnLoadChgs") && s.wless10Level && s.isT10Zyb)
        enable("DnLoadChgs", s.uploadedThisConnection);
    return r;
}

}  // namespace pravel
