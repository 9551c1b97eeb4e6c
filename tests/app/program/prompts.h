#pragma once
#include <string>

// Arms the probe of the prompts the program raises: see prompts.cpp.
void ArmPrompts(const std::string& logPath, const std::string& open);
