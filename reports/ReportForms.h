#pragma once

namespace pravel {

// Puts the report forms and the report components into the form registry and the loader.
void RegisterReportForms();

}  // namespace pravel
