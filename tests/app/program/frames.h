#pragma once
#include <string>

// Arms the plot frames probe: see frames.cpp.
void ArmFrames(const std::string& folder);
