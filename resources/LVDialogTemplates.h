#pragma once
// Dialog templates: controls, their ids, kinds, rectangles in dialog units,
// texts and styles.

#include "platform/WindowTemplate.h"

namespace res {

// "About Lumivra": icon, picture, the product-and-version line (set at run
// time), a three-line notice and OK.
const plat::DialogTemplate& AboutBoxTemplate();

// "Remote Connection": whether remote clients may connect, this computer's
// host name and first IPv4 address, the TCP port, and Apply.
const plat::DialogTemplate& RemoteDlgTemplate();

} // namespace res
