#pragma once

namespace pravel {

// Registers the panel screens with the form registry.
void RegisterScreenForms();

}  // namespace pravel
