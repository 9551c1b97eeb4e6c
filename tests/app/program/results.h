#pragma once
#include <string>

// Arms the probe of the search results when the recording changes: see
// results.cpp.
void ArmResults(const std::string& folder, const std::string& longRecording, const std::string& midRecording,
                const std::string& shortRecording);
