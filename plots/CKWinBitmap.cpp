/*
 * Builds the header and the 256-entry palette that describe an 8-bit raster, each in a fresh
 * object the caller owns, and reports bad arguments as heap CKErrors that collect the name of each
 * method they pass through.
 */
#include "plots/CKWinBitmap.h"

#include "framework/CKError.h"
#include "signal/CKSignalAlloc.h"

std::unique_ptr<CKBitmapInfoHeader> CKWinBitmap::MakeBITMAPINFOHEADER(int width, int height)
{
    try {
        if (width <= 0 || height <= 0)
            throw new CKError("Invalid image size.");
        std::unique_ptr<CKBitmapInfoHeader> h(cksignal::NewObject<CKBitmapInfoHeader>());
        h->biWidth = width;
        h->biHeight = height;
        h->biPlanes = 1;
        h->biBitCount = 8;
        h->biCompression = kBitmapRgb;
        h->biXPelsPerMeter = 10000;
        h->biYPelsPerMeter = 10000;
        return h;
    } catch (CKError* e) {
        e->AddFunctionName("CKWinBitmap::MakeBITMAPINFOHEADER");
        throw;
    }
}

// Height comes before width here, while MakeBITMAPINFOHEADER takes width first; swapped arguments
// would compile and describe a transposed raster.
std::unique_ptr<CKPaletteBitmapInfo> CKWinBitmap::MakeBITMAPINFO(int height, int width, int type)
{
    try {
        if (width <= 0 || height <= 0)
            throw new CKError("Invalid image size.");
        if (type < ColorMapRainbow || type > ColorMapCool)
            throw new CKError("Invalid color map type.");
        std::unique_ptr<CKPaletteBitmapInfo> info(cksignal::NewObject<CKPaletteBitmapInfo>());
        info->header = *MakeBITMAPINFOHEADER(width, height);
        for (int i = 0; i < CKColorMap::kNumColors; ++i) {
            const plat::Rgb c = CKColorMap::LevelColor(static_cast<ColorMapType>(type), i);
            // The entry is blue first, the reverse of the usual red, green, blue order, so pure
            // red is stored as 0, 0, 255, 0.
            info->palette[i] = {static_cast<uint8_t>(plat::BlueOf(c)),
                                static_cast<uint8_t>(plat::GreenOf(c)),
                                static_cast<uint8_t>(plat::RedOf(c)), 0};
        }
        return info;
    } catch (CKError* e) {
        e->AddFunctionName("CKWinBitmap::MakeBITMAPINFO");
        throw;
    }
}
