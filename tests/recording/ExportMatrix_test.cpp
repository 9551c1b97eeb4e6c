// Every input format exported to every output format through the real data
// manager and export threads. One complex signal is saved as a kiq pair, tiq,
// WARP, Agilent bin and CSV; each recording, as the data manager reads it, is
// the reference for its exports, which are read back by our readers (through
// the data manager) and by numpy, scipy.io.loadmat and ElementTree, and must
// agree with it within half a quantum of the output (plus the 7 significant
// digits of the scale factor its header carries).
#include "DataMgrRig.h"
#include "InteropTools.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKGetSetData.h"
#include "recording/CKAgilentBinFile.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKTIQFile.h"
#include "recording/CKWARPFile.h"
#include "recording/DataReadRequest.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

namespace {

using lvtest::DataMgrRig;

constexpr int kPoints = 120000; // two blocks, the second part full
constexpr double kRate = 390625.0; // a rate the tiq writer accepts

// The signal in units of its full scale: two tones on I, a stronger tone on Q.
double U(int k)
{
    const double t = k / kRate;
    return 0.6 * std::cos(2 * std::numbers::pi * 1234.5 * t + 0.3) + 0.3 * std::sin(2 * std::numbers::pi * 31e3 * t);
}
double V(int k)
{
    return 0.95 * std::sin(2 * std::numbers::pi * 1234.5 * (k / kRate) + 0.3);
}

struct Output {
    const char* suffix;  // appended to the input's name
    const char* kind;    // read_back.py's name for it; empty: no byte format
    bool agilent;
    bool binary;         // read back by our readers too
    bool realOnly;
};

const Output kOutputs[] = {
    {".kiq", "kiq", false, true, false},         {".tiq", "tiq", false, true, false},
    {".mat", "mat", false, false, false},        {"_agilent.mat", "mat-agilent", true, false, false},
    {".wdf", "warp", false, true, true},         {".bin", "bin", false, true, false},
    {"_vsa.txt", "vsa", true, false, false},     {"_tab.txt", "tab", false, false, false},
};

// What read_back.py opens for an output.
std::string CheckedPath(const std::string& name, const Output& o)
{
    if (std::string(o.kind) == "kiq")
        return name.substr(0, name.size() - 4) + "_I.kiq";
    if (std::string(o.kind) == "warp")
        return name.substr(0, name.size() - 4) + ".whr";
    if (std::string(o.kind) == "bin")
        return name + ".txt";
    return name;
}

// One step of the stored integers of a binary output, from its scale factor.
double Quantum(const Output& o, float scaleFactor)
{
    const std::string kind = o.kind;
    if (kind == "kiq")
        return scaleFactor * 65536.0;
    if (kind == "warp")
        return scaleFactor * CKWARPFile::kByteStep;
    return scaleFactor;
}

struct Input {
    const char* name;
    InputFileType type;
};

class ExportMatrixTest : public lvtest::ExportRigTest, public ::testing::WithParamInterface<Input> {
protected:
    // The input recordings, written by our writers from U and V.
    std::string WriteInput(InputFileType type)
    {
        std::vector<float> re(kPoints), im(kPoints);
        std::vector<CKComplex> c(kPoints);
        for (int k = 0; k < kPoints; ++k) {
            re[k] = static_cast<float>(U(k));
            im[k] = static_cast<float>(V(k));
            c[k] = {re[k], im[k]};
        }
        switch (type) {
        case InputFileType::KIQ: {
            // Each file gets its own SCF; Q's is the larger.
            for (int channel = 0; channel < 2; ++channel) {
                CKKIQFile f;
                f.Set(kPoints, channel == 0 ? re.data() : im.data(), kRate, 0.0);
                f.isIFile = channel == 0 ? 1 : 0;
                f.WriteToFile(dir.File(channel == 0 ? "in_I.kiq" : "in_Q.kiq").c_str());
            }
            return dir.File("in.kiq");
        }
        case InputFileType::TIQ: {
            CKTIQFile f;
            f.Set(kPoints, c.data(), kRate, 0.0);
            f.scaling = 1.0f / 2147483648.0f;
            f.centerFreq = 2.4e9;
            f.WriteToFile(dir.File("in.tiq").c_str());
            return dir.File("in.tiq");
        }
        case InputFileType::WARP: {
            CKWARPFile f;
            f.SetFileName(dir.File("in.whr").c_str());
            f.scaleFactor = 3.0f;
            f.sampleRate = kRate;
            f.span = kRate;
            f.WriteHeader();
            std::vector<CKComplex> w(kPoints);
            for (int k = 0; k < kPoints; ++k)
                w[k] = {static_cast<float>(U(k) * 127 * CKWARPFile::kByteStep * 3.0), 0.0f};
            CKCArrayTD block;
            block.Set(kPoints, w.data(), kRate, 0.0);
            f.WriteData(&block);
            return dir.File("in.whr");
        }
        case InputFileType::AgilentBin: {
            CKAgilentBinFile f;
            f.SetFileName(dir.File("in.bin").c_str());
            f.yScale = 1.0f / 32768.0f;
            f.sampleRate = kRate;
            f.centerFreq = 1e9;
            f.span = kRate;
            f.WriteHeader();
            CKCArrayTD block;
            block.Set(kPoints, c.data(), kRate, 0.0);
            f.WriteData(&block);
            return dir.File("in.bin");
        }
        default: {
            std::ofstream out(dir.File("in.csv"), std::ios::binary);
            out << "I,Q\r\n";
            char line[64];
            for (int k = 0; k < kPoints; ++k) {
                std::snprintf(line, sizeof line, "%.9g,%.9g\r\n", 0.7 * re[k], 0.8 * im[k]);
                out << line;
            }
            rig->Set(DataMgrParam::TextDataFormat, 3);
            rig->Set(DataMgrParam::TextSampleRate, kRate);
            return dir.File("in.csv");
        }
        }
    }

    // The whole current input as the data manager reads it.
    std::vector<CKComplex> ReadInput(float* scaleFactor = nullptr)
    {
        std::unique_ptr<CKFileInfo> info = rig->FileInfo();
        EXPECT_TRUE(info);
        if (!info)
            return {};
        if (scaleFactor)
            *scaleFactor = info->scaleFactor;
        DataReadRequest request;
        CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData));
        const CKCArrayTD& d = *request.data;
        return std::vector<CKComplex>(d.data, d.data + d.numPoints);
    }

    // Exports the whole input; the messages of the error boxes it raised.
    std::vector<std::string> Export(const std::string& name, bool agilent)
    {
        const std::size_t before = Reported().size();
        lvtest::ExportWholeInput(exporter, name, agilent, 120000);
        std::vector<std::string> all = Reported();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    lvtest::TempFolder dir;
};

TEST_P(ExportMatrixTest, EveryOutputReadsBackAsTheInputWithinHalfAQuantum)
{
    const Input in = GetParam();
    const std::string input = WriteInput(in.type);
    rig->SelectFile(input);
    const std::vector<CKComplex> ref = ReadInput();
    ASSERT_EQ(ref.size(), static_cast<std::size_t>(kPoints));
    {
        std::ofstream out(dir.File("reference.f32"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(ref.data()), static_cast<std::streamsize>(ref.size() * 8));
    }

    std::vector<std::string> checkArgs = {"export-check", dir.File("reference.f32")};
    std::vector<const Output*> written;
    for (const Output& o : kOutputs) {
        SCOPED_TRACE(o.suffix);
        const std::string name = dir.File(std::string("out") + o.suffix);
        const std::vector<std::string> errors = Export(name, o.agilent);
        if (in.type == InputFileType::Text && (std::string(o.kind) == "warp" || std::string(o.kind) == "bin")) {
            // A text recording has no integer scale for the byte formats.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind("Exporting data to a", 0), 0u) << errors[0];
            EXPECT_NE(errors[0].find("from a text input file is not supported."), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(name));
            continue;
        }
        ASSERT_TRUE(errors.empty()) << errors.front();
        written.push_back(&o);
        checkArgs.push_back(o.kind);
        checkArgs.push_back(CheckedPath(name, o));
        if (!o.binary)
            continue;
        // Our readers: the output becomes the data manager's input.
        rig->SelectFile(name);
        float scale = 0.0f;
        const std::vector<CKComplex> back = ReadInput(&scale);
        ASSERT_EQ(back.size(), ref.size());
        const double q = Quantum(o, scale);
        double worst = 0.0;
        for (std::size_t k = 0; k < ref.size(); ++k) {
            worst = std::max(worst, std::fabs(back[k].re - ref[k].re) / (q / 2 + 1e-6 * std::fabs(ref[k].re)));
            if (o.realOnly)
                EXPECT_EQ(back[k].im, 0.0f);
            else
                worst = std::max(worst, std::fabs(back[k].im - ref[k].im) / (q / 2 + 1e-6 * std::fabs(ref[k].im)));
        }
        EXPECT_LE(worst, 1.0) << "share of the bound";
        // Full scale in gives full scale out: the largest stored integer is
        // near the largest the format holds.
        float peak = 0.0f;
        for (const CKComplex& v : ref)
            peak = std::max({peak, std::fabs(v.re), o.realOnly ? 0.0f : std::fabs(v.im)});
        const double fullScale = std::string(o.kind) == "tiq" ? 2147483648.0 : std::string(o.kind) == "warp" ? 127.0
                                                                                                              : 32767.0;
        EXPECT_GT(peak / q, 0.6 * fullScale) << "the output uses its range";
        EXPECT_LE(peak / q, fullScale + 0.5) << "no clipping";
        rig->SelectFile(input);
    }

    LV_REQUIRE_TOOL(lvtest::HavePythonModule("scipy"), "python3-scipy");
    lvtest::Facts facts;
    std::string output;
    ASSERT_TRUE(lvtest::ReadBack(checkArgs, facts, output)) << output;
    ASSERT_EQ(facts["check"].size(), written.size()) << output;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::vector<std::string>& c = facts["check"][i];
        SCOPED_TRACE(c[0]);
        ASSERT_GE(c.size(), 5u);
        EXPECT_EQ(std::stoll(c[1]), kPoints);
        const double worstAbs = std::stod(c[3]);
        const double share = std::stod(c[4]);
        const std::string kind = c[0];
        if (kind == "mat" || kind == "mat-agilent") {
            EXPECT_EQ(worstAbs, 0.0) << "MAT-files hold the float samples themselves";
            EXPECT_DOUBLE_EQ(std::stod(c[5]), kRate);
        } else {
            EXPECT_LE(share, 1.0) << "largest error " << worstAbs << " with quantum " << c[2];
        }
        if (kind == "warp") {
            EXPECT_EQ(c[5], "imag_zero=1");
            EXPECT_EQ(c[6], "390625");
        }
        if (kind == "vsa") {
            EXPECT_NEAR(std::stod(c[5]), kRate, kRate * 1e-6);
        }
        if (kind == "tab") {
            EXPECT_LT(std::stod(c[5]), 1e-9) << "the time column runs on across the blocks";
            EXPECT_EQ(std::stod(c[6]), 0.0);
            EXPECT_NEAR(std::stod(c[7]), 1.0 / kRate, 1e-12);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ExportMatrixTest,
                         ::testing::Values(Input{"KiqPair", InputFileType::KIQ}, Input{"Tiq", InputFileType::TIQ},
                                           Input{"Warp", InputFileType::WARP},
                                           Input{"AgilentBin", InputFileType::AgilentBin},
                                           Input{"Csv", InputFileType::Text}),
                         [](const ::testing::TestParamInfo<Input>& info) { return std::string(info.param.name); });

} // namespace
