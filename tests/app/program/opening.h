#pragma once
#include <string>

// Arms the probe of opening recordings: see opening.cpp.
void ArmOpening(const std::string& folder, const std::string& recording, const std::string& garbage);
