#pragma once
// Dialog templates: controls, their ids, kinds, rectangles in dialog units,
// texts and styles.

#include "platform/WindowTemplate.h"

namespace res {

// "Export IQ Data to a File": the output name with Browse, the Agilent
// layout switch, all time or a start and stop time with their units, and
// Export and Cancel.
const plat::DialogTemplate& ExportDlgTemplate();

// "About Lumivra": icon, picture, the product-and-version line (set at run
// time), a three-line notice and OK.
const plat::DialogTemplate& AboutBoxTemplate();

} // namespace res
