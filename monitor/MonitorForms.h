#pragma once

namespace pravel {

// Puts the live monitors into the form registry.
void RegisterMonitorForms();

}  // namespace pravel
