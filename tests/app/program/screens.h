#pragma once
#include <string>

// Arms the probe of what the screen shows after a change, run `run`
// ("axis", "preset" or "start"): see screens.cpp.
void ArmScreens(const std::string& folder, const std::string& run);
