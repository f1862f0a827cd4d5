#pragma once

// The dialogs of the customer files in the form registry (frmDelLib, frmExpTFile, frmImpCode,
// frmMove, frmNewFile, frmNewLib, frmRenameLi, frmRename, frmSaveAs), and the passcode
// questions of the customer data module answered by the Entry Passcode and Change Passcode
// dialogs. The permanent dialogs (frmEnter, frmFind, frmOpen, frmChange, frmCreFldr) are made
// by the program entry in its order.

namespace pravel {

void RegisterCustomerForms();

}  // namespace pravel
