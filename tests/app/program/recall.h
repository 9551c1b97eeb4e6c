#pragma once
#include <string>

// Arms the settings-recall probe: see recall.cpp.
void ArmRecall(const std::string& folder);
