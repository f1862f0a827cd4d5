#pragma once

// The library's own notes. It has no window of its own, so what the user must learn (a damaged
// parameter file, a hook library that is not loaded) goes to the process's standard error,
// one line each, beginning "Mirtex: ".

#include <string>

namespace mirtex {

void LogNote(const std::string& text) noexcept;
// Allocates nothing, so it serves where memory ran out.
void LogFailure(const char* call, const char* what) noexcept;

}  // namespace mirtex
