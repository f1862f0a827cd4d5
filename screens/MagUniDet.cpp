/*
 * Runs a dialog in which the selected kind decides what else can be edited. Showing it loads the
 * bound editors and records kind and zone; a change of kind adjusts the zone list and the shutter
 * fields; closing it settles which kind and zone the caller reads.
 */
#include "screens/MagUniDet.h"

#include "foundation/FormLoader.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QLabel>

namespace pravel {

namespace {

// Kinds 2 and 4 combine two sensors: the second reports on an additional zone.
bool combined(int kind)
{
    return kind == 2 || kind == 4;
}

}  // namespace

TfrmMagUniDet::TfrmMagUniDet(QWidget* parent) : QDialog(parent)
{
    HandlerTable handlers;
    handlers.Add(QStringLiteral("TypePeSetText"), this, &TfrmMagUniDet::TypePeSetText);
    const LoadedForm form = FormLoader::Load(this, QStringLiteral(":/forms/frmMagUniDet.form"), handlers);
    TypePe = form.Get<TParEdit>(QStringLiteral("TypePe"));
    ZoPCou = form.Get<TParEdit>(QStringLiteral("ZoPCou"));
    ZoInpProt = form.Get<TParEdit>(QStringLiteral("ZoInpProt"));
    ZoneCbo = form.Get<QComboBox>(QStringLiteral("ZoneCbo"));
    PulsLbl = form.Get<QLabel>(QStringLiteral("PulsLbl"));
    InpProtLbl = form.Get<QLabel>(QStringLiteral("InpProtLbl"));
}

void TfrmMagUniDet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmMagUniDet::FormShow()
{
    for (TParEdit* e : {TypePe, ZoPCou, ZoInpProt}) {
        if (e && e->Parameter())
            e->SetText();
    }
    // Must precede the snapshot below: ZoneAtShow is then -1 only when the zone list is empty.
    if (ZoneCbo->currentIndex() < 0 && ZoneCbo->count() > 0)
        ZoneCbo->setCurrentIndex(0);
    TypeAtShow = TypePe->CurrentIndex();
    ZoneAtShow = ZoneCbo->currentIndex();
    chosenType_ = TypeAtShow;
}

void TfrmMagUniDet::TypePeSetText(QObject*)
{
    const int kind = TypePe->CurrentIndex();
    ZoneCbo->setEnabled(combined(kind));
    if (!combined(kind) && OwnZoneIndex < ZoneCbo->count())
        ZoneCbo->setCurrentIndex(OwnZoneIndex);
    // Kind 2 frees the zone list only, kind 3 shows the shutter fields only, kind 4 does both.
    const bool shutter = kind > 2;
    ZoPCou->SetVisible(shutter);
    PulsLbl->setVisible(shutter);
    ZoInpProt->SetVisible(shutter);
    InpProtLbl->setVisible(shutter);
}

void TfrmMagUniDet::done(int result)
{
    // A count hidden for kinds up to 2 is not checked. The early return skips QDialog::done, which
    // would close the dialog.
    if (!ZoPCou->isHidden() && ZoPCou->Parameter() && ZoPCou->ErrorCheck()) {
        ZoPCou->ErrSFocus();
        return;
    }
    if (result != mrOk) {
        // The caller reads the choices as they were shown; what the editors wrote stays.
        if (ZoneAtShow < ZoneCbo->count())
            ZoneCbo->setCurrentIndex(ZoneAtShow);
        // TypePe itself is not set back, so after a cancel only ChosenType() gives the kind shown
        // at first.
        chosenType_ = TypeAtShow;
    } else {
        chosenType_ = TypePe->CurrentIndex();
    }
    QDialog::done(result);
}

}  // namespace pravel
