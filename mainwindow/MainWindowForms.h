#pragma once

namespace pravel {

// Registers the forms of the main window subsystem that the form registry creates on demand.
void RegisterMainWindowForms();

}  // namespace pravel
