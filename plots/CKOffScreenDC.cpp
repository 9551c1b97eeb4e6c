/*
 * Keeps a picture as the surface on which a frame is composed, and copies it to a target painter.
 * The width and height fields change together with the picture, and a replaced surface starts out
 * cleared.
 */
#include "plots/CKOffScreenDC.h"

#include "framework/CKError.h"

#include <utility>

void CKOffScreenDC::Initialize()
{
    try {
        // The new picture is made aside and moved in only once it is known to exist, so a failure
        // leaves the old surface and sizes intact.
        plat::Picture fresh(10, 10);
        if (fresh.IsNull())
            throw new CKError(ErrorCode::AllocatingMemory);
        bitmap = std::move(fresh);
        width = 10;
        height = 10;
        Clear();
    } catch (CKError* e) {
        e->AddFunctionName("CKOffScreenDC::Initialize");
        throw;
    }
}

// The height comes before the width, the reverse of plat::Picture's order.
void CKOffScreenDC::SetSize(int newHeight, int newWidth)
{
    try {
        if (newWidth <= 0)
            throw new CKError("Invalid width.");
        if (newHeight <= 0)
            throw new CKError("Invalid height.");
        // An equal size is not enough: without a picture the surface must still be made.
        if (newWidth == width && newHeight == height && !bitmap.IsNull())
            return;
        plat::Picture fresh(newWidth, newHeight);
        if (fresh.IsNull())
            throw new CKError(ErrorCode::AllocatingMemory);
        bitmap = std::move(fresh);
        width = newWidth;
        height = newHeight;
        Clear();
    } catch (CKError* e) {
        e->AddFunctionName("CKOffScreenDC::SetSize");
        throw;
    }
}

void CKOffScreenDC::Clear()
{
    bitmap.Fill(kColor3DLight);
}

void CKOffScreenDC::BlitTo(plat::Painter& target, int x, int y, int w, int h) const
{
    if (width <= 0 || height <= 0 || bitmap.IsNull())
        return;
    target.DrawPicture({x, y}, bitmap, {0, 0, w == 0 ? width : w, h == 0 ? height : h});
}
