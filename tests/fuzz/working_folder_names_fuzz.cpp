// The names found in the temporary folder, which any user may write in: the
// start reads a process number out of those named as the program names its
// working folders, and only out of those.

#include "FuzzSupport.h"

#include "framework/CKWorkingFolder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const int pid = CKWorkingFolder::ProcessOfFolderName(name);
    LV_FUZZ_CHECK(pid >= 0);
    if (pid > 0) {
        // Exactly the program's own form: the number written back as it was
        // read, then "-" and six letters or digits.
        const std::string head = "lumivra-" + std::to_string(pid) + "-";
        LV_FUZZ_CHECK(name.size() == head.size() + 6 && name.compare(0, head.size(), head) == 0);
        for (std::size_t i = head.size(); i < name.size(); ++i) {
            const char c = name[i];
            LV_FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        }
    }
    return 0;
}
