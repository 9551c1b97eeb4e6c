#pragma once
#include <string>

// Arms the whole-session probe: see session.cpp.
void ArmSession(const std::string& folder, const std::string& recording);
