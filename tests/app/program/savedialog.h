#pragma once
#include <string>

// Arms the probe of the settings file dialog held open: see savedialog.cpp.
void ArmSaveDialog(const std::string& folder);
