// Every object of the vector library holds only the instructions of its level:
// the disassembly of the generic, SSE and SSE2 objects (and of the dispatch and
// core objects, built like the generic level) has no SSE3 or later instruction.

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

const std::set<std::string> kSse3 = {"addsubps", "addsubpd", "haddps", "haddpd", "hsubps",
                                     "hsubpd", "lddqu", "movddup", "movshdup", "movsldup",
                                     "fisttp", "fisttps", "fisttpl", "fisttpll", "monitor", "mwait"};
const std::set<std::string> kSsse3 = {"pabsb", "pabsw", "pabsd", "palignr", "phaddw", "phaddd",
                                      "phaddsw", "phsubw", "phsubd", "phsubsw", "pmaddubsw",
                                      "pmulhrsw", "pshufb", "psignb", "psignw", "psignd"};
const std::set<std::string> kLater = {
    // SSE4.1, SSE4.2, SSE4a
    "blendpd", "blendps", "blendvpd", "blendvps", "dppd", "dpps", "extractps", "insertps",
    "movntdqa", "mpsadbw", "packusdw", "pblendvb", "pblendw", "pcmpeqq", "pextrb", "pextrd",
    "pextrq", "phminposuw", "pinsrb", "pinsrd", "pinsrq", "pmaxsb", "pmaxsd", "pmaxud", "pmaxuw",
    "pminsb", "pminsd", "pminud", "pminuw", "pmovsxbw", "pmovsxbd", "pmovsxbq", "pmovsxwd",
    "pmovsxwq", "pmovsxdq", "pmovzxbw", "pmovzxbd", "pmovzxbq", "pmovzxwd", "pmovzxwq",
    "pmovzxdq", "pmuldq", "pmulld", "ptest", "roundpd", "roundps", "roundsd", "roundss",
    "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm", "pcmpgtq", "crc32", "extrq", "insertq",
    "movntsd", "movntss"};

// The level an object was built for, from its source name; non-level sources of
// the library are built like the generic level.
int LevelOfObject(const std::string& name) {
    const std::string stem = name.substr(0, name.find(".cpp.o"));
    auto ends = [&](const char* s) {
        const std::string suffix = s;
        return stem.size() >= suffix.size() &&
               stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends("_SSSE3")) return 4;
    if (ends("_SSE3")) return 3;
    if (ends("_SSE2")) return 2;
    if (ends("_SSE")) return 1;
    return 0;
}

// Mnemonics that a level-`level` object must not contain, found in objdump text.
std::vector<std::string> ForbiddenInstructions(const std::string& disassembly, int level) {
    std::vector<std::string> found;
    std::istringstream in(disassembly);
    std::string line;
    while (std::getline(in, line)) {
        // "  4f:\tmovdqu (%rsi),%xmm0" (address, tab, instruction)
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || line.find(':') > tab) continue;
        std::istringstream insn(line.substr(tab + 1));
        std::string word;
        for (int i = 0; i < 2 && insn >> word; ++i) {  // allow one prefix word
            const bool avx = word.size() > 1 && word[0] == 'v' && word != "verr" && word != "verw";
            const bool bad = avx || kLater.count(word) || (level < 4 && kSsse3.count(word)) ||
                             (level < 3 && kSse3.count(word)) ||
                             line.find("%ymm") != std::string::npos ||
                             line.find("%zmm") != std::string::npos;
            if (bad) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

// Functions (objdump's "<name>:" headers) that issue a non-temporal store
// (movnt*) but no store fence (sfence or mfence) anywhere in their body.
std::vector<std::string> StreamingWithoutFence(const std::string& disassembly) {
    std::vector<std::string> found;
    std::istringstream in(disassembly);
    std::string line, function;
    bool streams = false, fences = false;
    auto finish = [&] {
        if (streams && !fences) found.push_back(function);
        streams = fences = false;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == ':' && line.find('<') != std::string::npos && line.find('\t') == std::string::npos) {
            finish();
            function = line;
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::istringstream insn(line.substr(tab + 1));
        std::string word;
        if (!(insn >> word)) continue;
        if (word.rfind("movnt", 0) == 0) streams = true;
        if (word == "sfence" || word == "mfence") fences = true;
    }
    finish();
    return found;
}

std::map<std::string, int> VectorObjects() {
    std::map<std::string, int> objects;
    const fs::path root = fs::path(LV_BINARY_DIR) / "vector";
    if (!fs::exists(root)) return objects;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 6 && name.ends_with(".cpp.o"))
            objects[e.path().string()] = LevelOfObject(name);
    }
    return objects;
}

TEST(VectorInstructionSets, CheckerRecognisesLaterInstructions) {
    const std::string sample =
        "0000000000000000 <f>:\n"
        "   0:\tmovdqu (%rsi),%xmm0\n"
        "   4:\tlddqu (%rsi),%xmm1\n"
        "   8:\tpalignr $0x4,%xmm1,%xmm0\n"
        "   e:\tpmulld %xmm1,%xmm0\n"
        "  13:\tvmovdqu %xmm0,(%rdi)\n"
        "  17:\trep stos %rax,%es:(%rdi)\n";
    EXPECT_EQ(ForbiddenInstructions(sample, 2).size(), 4U);
    EXPECT_EQ(ForbiddenInstructions(sample, 3).size(), 3U);
    EXPECT_EQ(ForbiddenInstructions(sample, 4).size(), 2U);
    EXPECT_EQ(LevelOfObject("vlBlock_SSSE3.cpp.o"), 4);
    EXPECT_EQ(LevelOfObject("vlBlock_SSE3.cpp.o"), 3);
    EXPECT_EQ(LevelOfObject("vlBlock_SSE2.cpp.o"), 2);
    EXPECT_EQ(LevelOfObject("vlBlock_SSE.cpp.o"), 1);
    EXPECT_EQ(LevelOfObject("vlBlock_Generic.cpp.o"), 0);
    EXPECT_EQ(LevelOfObject("vlCore.cpp.o"), 0);
}

TEST(VectorInstructionSets, ObjectsHoldNoInstructionOfALaterLevel) {
    const auto objects = VectorObjects();
    ASSERT_FALSE(objects.empty()) << "no objects under " << LV_BINARY_DIR << "/vector";
    ASSERT_FALSE(lvtest::OutputOf("objdump --version").empty()) << "objdump (binutils) is needed";
    int perLevel[5] = {};
    int laterLevelObjectsWithTheirOwnInstructions = 0;
    for (const auto& [path, level] : objects) {
        ++perLevel[level];
        const std::string text = lvtest::OutputOf("objdump -d --no-show-raw-insn '" + path + "' 2>&1");
        ASSERT_NE(text.find("file format"), std::string::npos) << path << ": " << text.substr(0, 200);
        const auto bad = ForbiddenInstructions(text, level);
        EXPECT_TRUE(bad.empty()) << path << " (level " << level << ") holds " << bad.size()
                                 << " later instructions, first: " << (bad.empty() ? "" : bad[0]);
        // The SSE3 and SSSE3 objects do use their instructions, so the scan sees them.
        if (level >= 3 && !ForbiddenInstructions(text, level - 1).empty())
            ++laterLevelObjectsWithTheirOwnInstructions;
    }
    for (int level = 0; level < 5; ++level) EXPECT_GT(perLevel[level], 0) << level;
    EXPECT_GE(laterLevelObjectsWithTheirOwnInstructions, 2);
}

// A weak (COMDAT) definition in a level object could be the copy the linker keeps
// for every other object too, bringing one level's instructions into another.
// Weak data objects ("V") carry no instructions: clang's undefined-behaviour
// checker emits the type information of each called function type as one.
TEST(VectorInstructionSets, LevelObjectsDefineNoSharedInlineCode) {
    std::string command = "nm --defined-only -A";
    int count = 0;
    for (const auto& [path, level] : VectorObjects())
        if (level > 0) {
            command += " '" + path + "'";
            ++count;
        }
    ASSERT_GT(count, 0);
    // "path:address type name"
    std::istringstream in(lvtest::OutputOf(command + " 2>&1"));
    std::string line;
    int symbols = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(line.rfind(".o:") == std::string::npos ? 0 : line.rfind(".o:") + 3));
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        ++symbols;
        EXPECT_TRUE(type != "W" && type != "u" && type != "w") << "weak code: " << line;
    }
    EXPECT_GT(symbols, count) << "nm listed nothing";
}

}  // namespace

namespace {

TEST(VectorInstructionSets, FenceCheckerRecognisesUnfencedStreams) {
    const std::string sample =
        "0000000000000000 <fenced>:\n"
        "   0:\tmovntps %xmm0,(%rdi)\n"
        "   3:\tsfence\n"
        "   6:\tret\n"
        "\n"
        "0000000000000010 <unfenced(unsigned char const*)>:\n"
        "  10:\tmovntdq %xmm0,(%rdi)\n"
        "  14:\tret\n"
        "\n"
        "0000000000000020 <ordinary>:\n"
        "  20:\tmovaps %xmm0,(%rdi)\n"
        "  23:\tret\n";
    const auto found = StreamingWithoutFence(sample);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_NE(found[0].find("unfenced"), std::string::npos);
}

// Non-temporal stores are weakly ordered: every function of the library that
// issues them also issues a store fence before it returns, so what it wrote is
// ordered before anything its caller does next, as seen from any thread.
TEST(VectorInstructionSets, EveryStreamingFunctionFences) {
    int streamingObjects = 0;
    for (const auto& [path, level] : VectorObjects()) {
        if (path.find("lv_vector.dir") == std::string::npos) continue;  // the library's own objects
        const std::string text = lvtest::OutputOf("objdump -d --no-show-raw-insn -C '" + path + "' 2>&1");
        ASSERT_NE(text.find("file format"), std::string::npos) << path;
        if (text.find("\tmovnt") != std::string::npos) ++streamingObjects;
        for (const std::string& f : StreamingWithoutFence(text)) ADD_FAILURE() << path << ": " << f;
    }
    EXPECT_GE(streamingObjects, 4) << "the block kernels, the conversions and the arithmetic stream";
}

}  // namespace
