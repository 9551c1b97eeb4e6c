#pragma once
// Helpers of the plot tests: the platform's application object that text
// drawing needs, pictures read back as text, and runs of /usr/bin/python3.

#include "common/Fonts.h"
#include "platform/Geometry.h"
#include "platform/Picture.h"

#include <string>
#include <vector>

namespace lvtest {

// Whether any pixel of the rectangle (clipped to the picture) has the colour.
bool AnyPixel(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour);
// How many pixels of the rectangle have the colour.
int CountPixels(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour);
// Whether every pixel of the rectangle has the colour.
bool AllPixels(const plat::Picture& picture, const plat::Rect& r, plat::Rgb colour);

// The folder of the build tree where tests leave pictures for a person to look at.
std::string PictureFolder();

// Runs /usr/bin/python3 with a script given as text and arguments; the exit
// status, and what it printed in `output`. -1 when Python cannot run.
int RunPython(const std::string& script, const std::string& args, std::string& output);
// Whether /usr/bin/python3 with numpy is there.
bool HavePythonNumpy();

// A 1 kHz tone sampled at 100 kHz: 1001 samples (10 ms) of I and Q,
// amplitude 0.5, times as doubles.
struct Tone {
    static constexpr int kN = 1001;
    std::vector<double> t;
    std::vector<float> i, q;
    Tone();
};

// The spectrum of a 1 kHz tone of amplitude 0.5 with a little noise: 1024
// complex samples at 8192 Hz (the tone on bin 125 of 8 Hz), by a direct DFT,
// in dBm (the power of the normalised DFT + 10) from -4096 Hz up.
struct ToneSpectrum {
    std::vector<double> freq;
    std::vector<float> dbm;
    ToneSpectrum();
};

} // namespace lvtest
