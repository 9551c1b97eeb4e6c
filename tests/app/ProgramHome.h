#pragma once
// A folder of its own for the probed program, with the factory settings
// beside it (Preset reads them) and, as its startup settings, the factory
// settings too: a start there is a start with the factory settings, whatever
// another test or a user left beside the built program.
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lvtest {

struct ProgramHome {
    TempFolder dir;

    ProgramHome()
    {
        namespace fs = std::filesystem;
        const std::string build = LV_BINARY_DIR;
        std::error_code ec;
        fs::create_hard_link(build + "/app/lumivra_probed", dir.path + "/lumivra_probed", ec);
        if (ec)
            fs::copy_file(build + "/app/lumivra_probed", dir.path + "/lumivra_probed", ec);
        EXPECT_FALSE(ec) << ec.message();
        for (const char* name : {"Lumivra Factory Settings.config", "Lumivra Startup Settings.config"}) {
            fs::copy_file(build + "/app/Lumivra Factory Settings.config", dir.path + "/" + name,
                          fs::copy_options::overwrite_existing, ec);
            EXPECT_FALSE(ec) << ec.message();
        }
    }
};

} // namespace lvtest
