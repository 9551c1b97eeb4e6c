// Every external symbol of the vector library and its transform code is
// defined in exactly one object. Two objects of one static library may both
// define a name without the library itself failing to build; the clash only
// breaks the first program whose link happens to need both objects (the level
// files of one level each holding a copy of a shared helper, say).

#include "common/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Strong external definitions (code, data, read-only data, bss) per symbol,
// from `nm -A` lines "object:address type name".
std::map<std::string, std::set<std::string>> StrongDefinitions(const std::string& nmOutput) {
    std::map<std::string, std::set<std::string>> defs;
    std::istringstream in(nmOutput);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.rfind(".o:");
        if (colon == std::string::npos) continue;
        std::istringstream fields(line.substr(colon + 3));
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        if (type == "T" || type == "D" || type == "R" || type == "B")
            defs[name].insert(line.substr(0, colon + 2));
    }
    return defs;
}

std::vector<std::string> Objects(const fs::path& root) {
    std::vector<std::string> objects;
    if (!fs::exists(root)) return objects;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.ends_with(".cpp.o")) objects.push_back(e.path().string());
    }
    return objects;
}

TEST(TransformSymbols, ReaderFindsDuplicates) {
    const auto defs = StrongDefinitions(
        "a/vlFftPlan_SSE3.cpp.o:0000000000000000 T vlAlignedAlloc_SSE3\n"
        "a/vlCorrelate_SSE3.cpp.o:0000000000000040 T vlAlignedAlloc_SSE3\n"
        "a/vlCorrelate_SSE3.cpp.o:0000000000000000 t helper\n"
        "a/vlFft.cpp.o:0000000000000000 W inlineCopy\n"
        "a/vlFft.cpp.o:0000000000000000 R vlFftSineTable\n"
        "a/vlFft.cpp.o:                 U vlAlignedAlloc\n");
    ASSERT_EQ(defs.count("vlAlignedAlloc_SSE3"), 1U);
    EXPECT_EQ(defs.at("vlAlignedAlloc_SSE3").size(), 2U);
    EXPECT_EQ(defs.count("helper"), 0U);
    EXPECT_EQ(defs.count("inlineCopy"), 0U);
    EXPECT_EQ(defs.count("vlAlignedAlloc"), 0U);
    EXPECT_EQ(defs.count("vlFftSineTable"), 1U);
}

TEST(TransformSymbols, EveryExternalNameHasOneDefinition) {
    const fs::path root = fs::path(LV_BINARY_DIR) / "vector";
    const std::vector<std::string> objects = Objects(root);
    ASSERT_FALSE(objects.empty()) << "no objects under " << root;
    ASSERT_FALSE(lvtest::OutputOf("nm --version").empty()) << "nm (binutils) is needed";
    bool transformSeen = false;
    std::string command = "nm --defined-only -A";
    for (const std::string& o : objects) {
        command += " '" + o + "'";
        transformSeen = transformSeen || o.find("/transform/") != std::string::npos;
    }
    EXPECT_TRUE(transformSeen) << "no objects of the transform code under " << root;
    const auto defs = StrongDefinitions(lvtest::OutputOf(command + " 2>&1"));
    // (Names are mangled: the library's functions have C++ linkage.)
    bool createSeen = false;
    for (const auto& d : defs) createSeen = createSeen || d.first.find("vlFftCreatePlan_CF32_SSE3") != std::string::npos;
    EXPECT_TRUE(createSeen) << "nm listed no definitions";
    for (const auto& [name, where] : defs) {
        std::string list;
        for (const std::string& o : where) list += "\n  " + o;
        EXPECT_EQ(where.size(), 1U) << name << " is defined in" << list;
    }
}

}  // namespace
