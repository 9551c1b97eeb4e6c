#pragma once
#include <functional>
#include <string>

// Arms the probe of what the screen shows after a change, run `run`
// ("axis", "preset" or "start"): see screens.cpp.
void ArmScreens(const std::string& folder, const std::string& run);

// Calls `then` on the GUI thread once the frames, the plot windows and their
// pictures have stood still, as the "start" run takes the start's screen.
void AfterTheStartStandsStill(std::function<void()> then);
