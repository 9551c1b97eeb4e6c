#pragma once
// A printed document: pages drawn with a Painter on a printer or into a PDF
// file, as the print dialog chose (Prompter::PrintDialog). Any thread; the
// job belongs to the thread that started it.
//
// The painter's units are device pixels of the printable area, its origin
// that area's top-left corner. To print a drawing made for the screen, map
// it with Painter::SetMapping onto a viewport (CentredViewport), so the same
// drawing code serves the screen, image files and paper.

#include "platform/Geometry.h"
#include "platform/Prompter.h"

#include <memory>
#include <string>

namespace plat {

class Painter;

class PrintJob {
public:
    // Starts the document `documentName`; null with the reason in `why` when
    // the printer or file cannot take it.
    static std::unique_ptr<PrintJob> Start(const PrintSetup& setup, const std::string& documentName,
                                           std::string* why = nullptr);
    // Ends the document if End was not called.
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Device pixels: the printable area, the whole sheet, and where the
    // printable area lies on the sheet (the physical offsets).
    int PrintableWidth() const { return printable_.Width(); }
    int PrintableHeight() const { return printable_.Height(); }
    int PaperWidth() const { return paperWidth_; }
    int PaperHeight() const { return paperHeight_; }
    int OffsetX() const { return printable_.left; }
    int OffsetY() const { return printable_.top; }
    // Device pixels per inch.
    int DpiX() const { return dpiX_; }
    int DpiY() const { return dpiY_; }

    Painter& GetPainter() { return *painter_; }
    // Ends the page and starts the next one.
    bool NewPage();
    // Ends the document; false with the reason in `why` when the output
    // failed. The painter paints nothing afterwards.
    bool End(std::string* why = nullptr);

private:
    struct Impl;
    PrintJob();

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Painter> painter_;
    Rect printable_;
    int paperWidth_ = 0;
    int paperHeight_ = 0;
    int dpiX_ = 0;
    int dpiY_ = 0;
    bool ended_ = false;
};

// Where a drawing of width x height units goes when each unit becomes `scale`
// device pixels (sizes truncated to whole pixels), centred on a printable
// area of pageWidth x pageHeight.
Rect CentredViewport(int width, int height, double scale, int pageWidth, int pageHeight);

} // namespace plat
