#pragma once
#include <string>

// Arms the time-overview probe: see overview.cpp.
void ArmOverview(const std::string& folder, const std::string& recording);
