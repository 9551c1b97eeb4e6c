#pragma once
// Colour schemes of the spectrogram displays: a level 0..255 becomes a colour
// word 0x00RRGGBB (in memory blue, green, red, 0: the pixel layout of a 32-bit
// bottom-up raster, so rows go to the painter unconverted). Also draws the
// vertical colour-scale bar beside each spectrogram picture.
//
// Errors are heap CKErrors (code 0 with the texts below, code 1 for memory),
// each naming its method on the call stack. One thread uses a map.

#include "platform/Geometry.h"
#include "platform/Picture.h"

#include <cstdint>

enum ColorMapType : int32_t {
    ColorMapRainbow = 0,   // "Rainbow Color Scale"
    ColorMapGrayscale = 1, // "Grayscale Color Scale"
    ColorMapHot = 2,       // offered by no window
    ColorMapCool = 3,      // offered by no window
};

class CKColorMap {
public:
    static constexpr int kNumColors = 256;

    ColorMapType type = ColorMapRainbow;
    // kNumColors words, entry 0 the lowest level; null until CreateColorArray.
    plat::Rgb* colors = nullptr;

    CKColorMap() = default;
    ~CKColorMap();
    CKColorMap(const CKColorMap&) = delete;
    CKColorMap& operator=(const CKColorMap&) = delete;

    // Fills the table for the current type; the array is made on first use
    // and reused. "Invalid type of color map." for a type outside 0..3.
    void CreateColorArray();

    // The colour-scale bar: lowest colour at the bottom, highest at the top.
    // Its width is `width` rounded up to a multiple of 4 (the row alignment
    // of an 8-bit raster); row i from the bottom shows palette index
    // round(i * 255 / (height - 1)), and a bar one row high index 0. "Invalid
    // bitmap size." for a size not above 0, "Invalid color map type." for a
    // type outside 0..3, "Error creating Windows bitmap." when no picture can
    // be made.
    plat::Picture MakeColorScale(int width, int height) const;

    // Colour of a level (0..255) in a scheme; the table above is filled with
    // it. The type must be valid.
    static plat::Rgb LevelColor(ColorMapType type, int level);
};
