#pragma once

namespace pravel {

// Registers the forms of the main window subsystem that the form registry creates on demand,
// and puts the main window's file commands onto the program's Open and Find dialogs.
void RegisterMainWindowForms();

}  // namespace pravel
