#pragma once
#include <functional>
#include <string>

// Arms the time-overview probe: see overview.cpp.
void ArmOverview(const std::string& folder, const std::string& recording);

// For other probes: whether a time-overview run has begun and ended, and what
// the overview shows on the screen, written through `write` as "<look> ..."
// lines (see overview.cpp) with a screenshot saved at `shot`.
bool TimeOverviewRunOver();
void MeasureTimeOverview(const std::string& look, const std::string& shot,
                         const std::function<void(const std::string&)>& write);
