#pragma once
// Descriptions of rasters in the desktop's device-independent bitmap layout:
// the 40-byte information header (also the header of a BMP file after its
// file header) and, for 8-bit rasters, the 256-entry palette that follows it.
// Little-endian, no padding, so a description is written or handed on as it
// lies in memory.

#include "plots/CKColorMap.h"

#include <cstdint>
#include <memory>

struct CKBitmapInfoHeader {
    uint32_t biSize = 40;          // size of this header
    int32_t biWidth = 0;
    int32_t biHeight = 0;          // positive: rows run bottom-up
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;    // 0: uncompressed RGB
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(CKBitmapInfoHeader) == 40);

inline constexpr uint32_t kBitmapRgb = 0; // biCompression of an uncompressed raster

// A palette entry: blue, green, red, 0.
struct CKPaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

// The header of an 8-bit raster followed by its palette.
struct CKPaletteBitmapInfo {
    CKBitmapInfoHeader header;
    CKPaletteEntry palette[CKColorMap::kNumColors];
};
static_assert(sizeof(CKPaletteBitmapInfo) == 40 + 4 * 256);

class CKWinBitmap {
public:
    // An 8-bit bottom-up header: planes 1, no compression, 10000 pixels per
    // metre both ways. "Invalid image size." for a size not above 0.
    static std::unique_ptr<CKBitmapInfoHeader> MakeBITMAPINFOHEADER(int width, int height);
    // That header followed by the 256 colours of a colour scheme. "Invalid
    // image size.", "Invalid color map type." for a type outside 0..3.
    static std::unique_ptr<CKPaletteBitmapInfo> MakeBITMAPINFO(int height, int width, int type);
};
