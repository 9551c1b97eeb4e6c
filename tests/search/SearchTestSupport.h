#pragma once
// Shared by the search tests: records with chosen values and a runner for
// small Python scripts that check files the way an outside reader does.

#include "common/RunCommand.h"
#include "common/TempFolder.h"

#include "search/CKSearchResults.h"

#include <gtest/gtest.h>

#include <string>

namespace searchtest {

inline PulseSearchResult Pulse(float peak, double start, double width = 1e-6)
{
    PulseSearchResult r;
    r.peakPower = peak;
    r.averagePower = peak - 3.0f;
    r.startTime = start;
    r.width = width;
    r.riseTime = width / 10;
    r.fallTime = width / 5;
    r.pri = start / 2;
    return r;
}

inline CarrierSearchResult Carrier(double frequency, double start, float power = -50.0f)
{
    CarrierSearchResult r;
    r.frequency = frequency;
    r.bandwidth = 1000.0 + start;
    r.startTime = start;
    r.duration = 0.5;
    r.power = power;
    return r;
}

// What /usr/bin/python3 printed for the script with the arguments (each one
// shell-quoted); a failing script fails the test.
inline std::string Python(const lvtest::TempFolder& dir, const std::string& script, const std::string& args = "")
{
    const std::string path = dir.File("check.py");
    lvtest::WriteWholeFile(path, script);
    std::string output;
    const int status = lvtest::RunCommand("/usr/bin/python3 " + lvtest::ShellQuote(path) + " " + args, output);
    EXPECT_EQ(status, 0) << output;
    return output;
}

} // namespace searchtest
