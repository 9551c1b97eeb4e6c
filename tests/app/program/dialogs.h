#pragma once
#include <string>

// Arms the probe of the dialogs opened again and again: see dialogs.cpp.
void ArmDialogs(const std::string& folder);
