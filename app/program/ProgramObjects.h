#pragma once

#include "app/Startup.h"

namespace pravel {

// Provides the factories of every permanent object that the program has.
void ProvideProgramObjects(StartupSequence& sequence);

}  // namespace pravel
