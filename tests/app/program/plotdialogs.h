#pragma once
#include <string>

// Arms the probe of a plot's own dialogs and where they open: see
// plotdialogs.cpp.
void ArmPlotDialogs(const std::string& folder);
