#pragma once
#include <string>

// Arms the tour of every window and dialog: see tour.cpp.
void ArmTour(const std::string& folder, const std::string& recording);
