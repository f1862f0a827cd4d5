// The wireless panels' device signatures and language tables: what the link read of the
// connected panel goes into the file's names block after an Upload, the block's records are shown
// in the wireless screen's grid and the header, and a Download first asks whether the panel
// carries the file's language.

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "foundation/ColGrid.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/Utils.h"
#include "link/DeviceSignature.h"
#include "link/Identify.h"
#include "link/WirelessSignatures.h"
#include "mainwindow/DevSignatures.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/WirelessScreenApi.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QAction>
#include <QLabel>

#include <functional>
#include <vector>

namespace pravel {

namespace {

constexpr int kHeaderLabels = 12;
constexpr int kCmDevice = 0xF2;  // the communication module: its label names the GSM engine
constexpr int kTuDevice = 0xF7;  // the TU interface

bool signatureType(int type)
{
    return type == 10 || type == 11 || type == 15;
}

bool newestType(int type)
{
    return type == 10 || type == 15;
}

// The hardware information the link read of a panel of that type.
TDataInfo* hardwareInfo(int type)
{
    const QString map = newestType(type) ? QStringLiteral("ParamWLe10") : QStringLiteral("ParamWLess");
    return qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(map), QStringLiteral("HWVerInfo")));
}

// The panel's language codes, the marker 255 and three further bytes, as the identification
// found them.
QByteArray panelLanguageRecord()
{
    return ConnectedPanelInfo().mid(cpi::InfoBytes + 4, devsign::kLanguageRecordSize);
}

QByteArray namesBytes()
{
    return Data1 && Data1->Names ? Data1->Names->Buffer() : QByteArray();
}

// Applies a copy from the hardware information of the connected panel to the file's names
// block, which is marked modified when the copy changed it.
void syncNames(bool applies, const std::function<bool(QByteArray&, const TDataInfo&)>& copy)
{
    const TDataInfo* hw = hardwareInfo(Link().LinkPanelType);
    if (!applies || !hw || !Data1 || !Data1->Names)
        return;
    QByteArray names = namesBytes();
    if (copy(names, *hw)) {
        Data1->Names->SetBuffer(names);
        Data1->Names->SetModified(true);
    }
}

// The image byte of the language the file selects; -1 when the map or the image has none.
int selectedLanguage()
{
    const auto* p = qobject_cast<const TParameter*>(
        FindModuleComponent(FindParamModule(QStringLiteral("ParamWLe10")), QStringLiteral("SyLangNew")));
    const QByteArray image = Data1 && Data1->ParData ? Data1->ParData->Buffer() : QByteArray();
    return p && p->Address() >= 0 && p->Address() < image.size() ? uchar(image[p->Address()]) : -1;
}

}  // namespace

void TMainForm::PeriphSNClick(QObject* sender)
{
    QAction* item = Item(QStringLiteral("PeriphSN"));
    // A click on the item has turned it over already: it is a checkable item.
    if (item && sender != item)
        item->setChecked(!item->isChecked());
}

void TMainForm::SyncDevInfoToNames()
{
    syncNames(signatureType(Link().LinkPanelType), [](QByteArray& names, const TDataInfo& hw) {
        return devsign::SyncDevInfoToNames(names, hw.Buffer(), hw.Modified());
    });
}

void TMainForm::SyncLangTablesToNames()
{
    syncNames(newestType(Link().LinkPanelType), [](QByteArray& names, const TDataInfo& hw) {
        return devsign::SyncLangTablesToNames(names, hw.Buffer(), hw.Modified(), panelLanguageRecord());
    });
}

bool TMainForm::LanguageMatchesPanel()
{
    const LinkState& l = Link();
    const int type = l.LinkPanelType;
    if (type == 6 || type == 11) {
        auto* screen = DynFormAs<PanelScreenApi>(QStringLiteral("panWLess_6"));
        auto* wireless = DynFormAs<WirelessScreenApi>(QStringLiteral("panWLess_6"));
        // The firmware of the first levels has one language only.
        if (!screen || !wireless || screen->VerLevel() <= 1)
            return true;
        return devsign::OlderLanguageMatches(type, wireless->GetLanguageClass(), namesBytes(), panelLanguageRecord());
    }
    if (newestType(type)) {
        if (!NewestWirelessScreenExists())
            return true;
        const bool f64 = VersionFeature(QString::fromLatin1(l.FirmwareVersionText.Get()), 64, type);
        const TDataInfo* hw = hardwareInfo(type);
        return devsign::NewestLanguageMatches(type, f64, selectedLanguage(), namesBytes(), hw ? hw->Buffer() : QByteArray(),
                                              panelLanguageRecord());
    }
    return true;
}

QString TMainForm::DevSignText(int index) const
{
    return DevSignMsgs ? DevSignMsgs->GetLookUpName(index) : QString();
}

QLabel* TMainForm::SetDevSignLabel(int n, const QString& text, bool name)
{
    if (!form_)
        return nullptr;
    auto* label = qobject_cast<QLabel*>(form_->Find((name ? QStringLiteral("DevSignLabel") : QStringLiteral("DevSignVerLabel")) +
                                                    QString::number(n)));
    if (!label)
        return nullptr;
    label->setText(text);
    label->setVisible(!text.isEmpty());
    label->setToolTip(QString());
    return label;
}

void TMainForm::clearDevSignLabels()
{
    for (int n = 1; n <= kHeaderLabels; ++n) {
        SetDevSignLabel(n, QString(), true);
        SetDevSignLabel(n, QString(), false);
    }
}

void TMainForm::ShowDevSignatures()
{
    if (!Data1 || !signatureType(Data1->CPType))
        return;
    const int type = Data1->CPType;
    CurDevSignVerCPLabel->setText(FVersion->text());
    auto* grid = qobject_cast<TColGrid*>(
        DynFormControl(type == 11 ? QStringLiteral("panWLess_6") : QStringLiteral("panWLess_10"), QStringLiteral("HWDevSignatures")));
    WirelessScreenApi* newest = newestType(type) ? DynFormAs<WirelessScreenApi>(QStringLiteral("panWLess_10")) : nullptr;
    if (grid) {
        grid->setToolTip(QString());
        grid->setStatusTip(QString());
        for (int c = 0; c < grid->ColumnCount(); ++c)
            grid->SetColumnCaption(c, DevSignText(c < 8 ? c : 31));
        grid->Rows()->Clear();
    }
    clearDevSignLabels();

    const QByteArray names = namesBytes();
    if (names.size() < devsign::kNamesTables)
        return;
    const auto& groups = DeviceSignatureTable();
    std::vector<ListRow> rows;
    int r = 1;
    for (int slot = 0; slot < kSignatureGroups; ++slot) {
        const QByteArray record = names.mid(devsign::kNamesSignatures + kSignatureRecordSize * slot, kSignatureRecordSize);
        if (IsEmptySignature(record))
            continue;
        const int device = groups[size_t(slot)].address;
        const bool controlPanel = slot == 0;
        const bool notAvailable = record.count('\0') == kSignatureRecordSize;
        const QString label = DevSignText(groups[size_t(slot)].key);
        if (newest && device == kTuDevice && !notAvailable)
            newest->SetSigDevFlag(true);
        if (r > 1)
            SetDevSignLabel(r - 1, label, true);
        if (notAvailable) {
            if (r > 1)
                SetDevSignLabel(r - 1, DevSignText(8), false);
        } else {
            const QString version = devsign::HeaderVersionText(record, controlPanel);
            if (r == 1) {
                CurDevSignVerCPLabel->setText(version);
            } else if (QLabel* versionLabel = SetDevSignLabel(r - 1, version, false); versionLabel && device == kCmDevice) {
                const QString engine = GsmEngineText(record);
                if (!engine.isEmpty())
                    versionLabel->setToolTip(engine);
            }
            // The hardware code of the control panel goes to the status bar.
            if (controlPanel && grid)
                grid->setStatusTip(DevSignText(32) + QLatin1Char(' ') + devsign::HardwareCodeText(record));
        }
        ListRow row;
        row.texts = QStringList{label} + devsign::SignatureCells(record, controlPanel, newestType(type), DevSignText(8));
        rows.push_back(std::move(row));
        ++r;
    }
    if (grid)
        grid->Rows()->ResetRows(std::move(rows));
}

}  // namespace pravel
