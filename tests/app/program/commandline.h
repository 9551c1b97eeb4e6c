#pragma once
#include <string>

// Arms the probe of the recording named on the command line: see
// commandline.cpp.
void ArmCommandLine(const std::string& folder);
