#pragma once
#include <string>

// Arms the probe of opening recordings: see opening.cpp.
void ArmOpening(const std::string& folder, const std::string& recording, const std::string& garbage);
// Arms the probe of a new recording while playback is paused: see opening.cpp.
void ArmReplay(const std::string& folder, const std::string& recording, const std::string& copy,
               const std::string& shortRecording);
