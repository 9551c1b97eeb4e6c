// Recordings whose names hold points, blanks and more than one extension, in
// every format that comes as a pair of files (Agilent bin, WARP, kiq): the
// files lie on disk under the user's names (written elsewhere and renamed, so
// no naming rule of ours chose them), each opens through the real data
// manager by every name of its pair, exports through the real export session
// to names of the same kind, and every export opens again by every name of
// its pair.
#include "DataMgrRig.h"
#include "common/ShellHarness.h"
#include "common/TempFolder.h"

#include "framework/CKGetSetData.h"
#include "recording/CKAgilentBinFile.h"
#include "recording/CKFileInfo.h"
#include "recording/CKKIQFile.h"
#include "recording/CKLVExportSession.h"
#include "recording/CKLVExportSessionThread.h"
#include "recording/CKWARPFile.h"
#include "recording/DataReadRequest.h"
#include "recording/InputFileType.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <thread>

namespace {

using lvtest::DataMgrRig;

constexpr int kPoints = 5000;
constexpr double kRate = 2.5e6;

TEST(RecordingNamesTest, APairsBaseIsItsNameWithoutTheExtensionOfThePair)
{
    struct Case {
        const char* name;
        const char* base;
    };
    const Case cases[] = {
        {"/d/gsm_2.5M.bin", "/d/gsm_2.5M"},
        {"/d/gsm_2.5M.bin.txt", "/d/gsm_2.5M"},
        {"/d/span.2.BIN", "/d/span.2"},
        {"/d/span.2.Bin.Txt", "/d/span.2"},
        {"/d/capture.bin.2.bin", "/d/capture.bin.2"},
        {"/d/capture.bin.2.bin.txt", "/d/capture.bin.2"},
        {"/d/my rec. v1.2.wdf", "/d/my rec. v1.2"},
        {"/d/my rec. v1.2.whr", "/d/my rec. v1.2"},
        {"/d/run.wdf.1.WDF", "/d/run.wdf.1"},
        {"/d/run.v2/rec.x.whr", "/d/run.v2/rec.x"},
        {"/d/tone 1.5 MHz_I.kiq", "/d/tone 1.5 MHz"},
        {"/d/tone 1.5 MHz_q.KIQ", "/d/tone 1.5 MHz"},
        {"/d/tone 1.5 MHz.kiq", "/d/tone 1.5 MHz"},
        {"/d/run.kiq.v2.bin", "/d/run.kiq.v2"},
        {"/d/UPPER.v1.BIN.TXT", "/d/UPPER.v1"},
        {"/d/UPPER.v1.WDF", "/d/UPPER.v1"},
        {"/d/cap.kiq_I.kiq", "/d/cap.kiq"},
        // No ending of a pair: the last extension goes, and a mark inside a
        // word ("binary") or further in ("rec.2.bin.bak") cuts nothing.
        {"/d/rec.2.bin.bak", "/d/rec.2.bin"},
        {"/d/rec.bin.txt.old", "/d/rec.bin.txt"},
        {"/d/my.binary.file.dat", "/d/my.binary.file"},
        {"/d/rec.anything", "/d/rec"},
        {"rec.a.b", "rec.a"},
        // No point, or only one that begins the name: the base itself.
        {"/d/rec", "/d/rec"},
        {"/d/run.v2/rec", "/d/run.v2/rec"},
        {"/d/.hidden", "/d/.hidden"},
        {"/d/.bin", "/d/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKRecordingName::PairBaseName(c.name), c.base) << c.name;
}

// The signal in units of its full scale: a tone on I, a stronger one on Q.
CKComplex Sample(int k)
{
    const double t = k / kRate;
    return {static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 12.5e3 * t)),
            static_cast<float>(0.9 * std::sin(2 * std::numbers::pi * 31e3 * t + 0.4))};
}

struct Recording {
    const char* label;
    InputFileType type;
    const char* base; // the files are base + the pair's endings
    std::vector<std::string> opened; // the names it is opened by, after base
};

void PrintTo(const Recording& r, std::ostream* out)
{
    *out << r.label;
}

// The endings of the two files of a pair.
std::vector<std::string> Endings(InputFileType type)
{
    switch (type) {
    case InputFileType::AgilentBin: return {".bin.txt", ".bin"};
    case InputFileType::WARP: return {".whr", ".wdf"};
    default: return {"_I.kiq", "_Q.kiq"};
    }
}

const Recording kRecordings[] = {
    {"AgilentRate", InputFileType::AgilentBin, "gsm_2.5M", {".bin", ".bin.txt"}},
    {"AgilentBlanks", InputFileType::AgilentBin, "my span. 2.0 MHz", {".bin", ".bin.txt"}},
    {"AgilentTwoExtensions", InputFileType::AgilentBin, "capture.bin.2", {".bin", ".bin.txt"}},
    {"WarpBlanks", InputFileType::WARP, "warp 10.5 kHz", {".wdf", ".whr"}},
    {"WarpTwoExtensions", InputFileType::WARP, "run.wdf.v1.2", {".wdf", ".whr"}},
    {"KiqBlanks", InputFileType::KIQ, "tone 1.5 MHz", {".kiq", "_I.kiq", "_Q.kiq"}},
    {"KiqPoints", InputFileType::KIQ, "a.b.c", {".kiq", "_I.kiq", "_Q.kiq"}},
};

struct Export {
    const char* name;                // the output name given
    std::vector<std::string> files;  // what it writes
    double (*quantum)(float scale);  // one step of its stored integers
    bool realOnly;
};

const Export kExports[] = {
    {"out span.2.bin", {"out span.2.bin.txt", "out span.2.bin"}, [](float s) { return double(s); }, false},
    {"out 3.0 MHz.bin.txt", {"out 3.0 MHz.bin.txt", "out 3.0 MHz.bin"}, [](float s) { return double(s); }, false},
    {"out span.2.wdf", {"out span.2.whr", "out span.2.wdf"},
     [](float s) { return s * CKWARPFile::kByteStep; }, true},
    {"out.v2 b.whr", {"out.v2 b.whr", "out.v2 b.wdf"}, [](float s) { return s * CKWARPFile::kByteStep; }, true},
    {"out span.2.kiq", {"out span.2_I.kiq", "out span.2_Q.kiq"}, [](float s) { return s * 65536.0; }, false},
    {"out 3.0 I.kiq", {"out 3.0 I.kiq", "out 3.0 Q.kiq"}, [](float s) { return s * 65536.0; }, false},
};

class RecordingNamesRoundTrip : public lvtest::ExportRigTest, public ::testing::WithParamInterface<Recording> {
protected:
    // The recording written by our writers under plain names, then renamed
    // to base + the pair's endings.
    void WriteRecording(InputFileType type, const std::string& base)
    {
        std::vector<CKComplex> c(kPoints);
        for (int k = 0; k < kPoints; ++k)
            c[k] = Sample(k);
        const std::string plain = dir.File("plain");
        switch (type) {
        case InputFileType::AgilentBin: {
            CKAgilentBinFile f;
            f.SetFileName((plain + ".bin").c_str());
            f.yScale = 1.0f / 32768.0f;
            f.sampleRate = kRate;
            f.centerFreq = 1e9;
            f.span = kRate;
            f.WriteHeader();
            CKCArrayTD block;
            block.Set(kPoints, c.data(), kRate, 0.0);
            f.WriteData(&block);
            break;
        }
        case InputFileType::WARP: {
            CKWARPFile f;
            f.SetFileName((plain + ".whr").c_str());
            f.scaleFactor = 4.0f;
            f.sampleRate = kRate;
            f.span = kRate;
            f.WriteHeader();
            for (CKComplex& v : c)
                v = {static_cast<float>(v.re * 120 * CKWARPFile::kByteStep * 4.0), 0.0f};
            CKCArrayTD block;
            block.Set(kPoints, c.data(), kRate, 0.0);
            f.WriteData(&block);
            break;
        }
        default:
            for (int channel = 0; channel < 2; ++channel) {
                std::vector<float> v(kPoints);
                for (int k = 0; k < kPoints; ++k)
                    v[k] = channel == 0 ? c[k].re : c[k].im;
                CKKIQFile f;
                f.Set(kPoints, v.data(), kRate, 0.0);
                f.isIFile = channel == 0 ? 1 : 0;
                f.centerFreq = 1e9;
                f.WriteToFile((plain + (channel == 0 ? "_I.kiq" : "_Q.kiq")).c_str());
            }
            break;
        }
        for (const std::string& ending : Endings(type))
            std::filesystem::rename(plain + ending, dir.File(base + ending));
    }

    // Opens `name` as the user does and reads it whole; the message of what
    // failed on the way, else empty.
    std::string Open(const std::string& name, std::vector<CKComplex>& samples, float& scale)
    {
        samples.clear();
        std::pair<std::string, std::string> raised = lvtest::Raised([&] { rig->SelectFile(name); });
        if (raised.first != "(none)")
            return "select: " + raised.first;
        CKFileInfo* info = nullptr;
        raised = lvtest::Raised([&] { CKUIThread::GetParam(info); });
        std::unique_ptr<CKFileInfo> owned(info);
        if (!info)
            return "file information: " + raised.first;
        scale = info->scaleFactor;
        DataReadRequest request;
        raised = lvtest::Raised(
            [&] { CKUIThread::SetParam(&request, static_cast<int>(DataMgrParam::ReadData)); });
        if (raised.first != "(none)")
            return "read: " + raised.first;
        if (info->numPoints != kPoints || !request.data || request.data->numPoints != kPoints)
            return "points: " + std::to_string(info->numPoints);
        samples.assign(request.data->data, request.data->data + kPoints);
        return {};
    }

    // Exports the whole input to `name`; the messages of the error boxes it
    // raised.
    std::vector<std::string> ExportTo(const std::string& name)
    {
        const std::size_t before = Reported().size();
        lvtest::ExportWholeInput(exporter, name, false, 60000);
        std::vector<std::string> all = Reported();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    lvtest::TempFolder dir;
};

TEST_P(RecordingNamesRoundTrip, OpensByEveryNameExportsAndOpensAgain)
{
    const Recording& r = GetParam();
    WriteRecording(r.type, r.base);

    std::vector<CKComplex> reference;
    float scale = 0.0f;
    for (const std::string& ending : r.opened) {
        const std::string name = dir.File(r.base + ending);
        std::vector<CKComplex> samples;
        const std::string failed = Open(name, samples, scale);
        ASSERT_EQ(failed, "") << name;
        if (reference.empty())
            reference = samples;
        else
            EXPECT_TRUE(std::equal(samples.begin(), samples.end(), reference.begin(), reference.end(),
                                   [](const CKComplex& a, const CKComplex& b) { return a.re == b.re && a.im == b.im; }))
                << name << ": the same recording by each of its names";
    }
    // What our writers stored, within half a step of the format's integers.
    for (int k = 0; k < kPoints; k += 97) {
        const CKComplex v = Sample(k);
        if (r.type == InputFileType::WARP) {
            EXPECT_EQ(reference[k].im, 0.0f);
        } else {
            EXPECT_NEAR(reference[k].re, v.re, 1e-4) << k;
            EXPECT_NEAR(reference[k].im, v.im, 1e-4) << k;
        }
    }

    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(Open(dir.File(r.base + r.opened[0]), reference, scale), "");
        const std::vector<std::string> errors = ExportTo(dir.File(e.name));
        ASSERT_TRUE(errors.empty()) << errors.front();
        // The files are named after the whole name given, its points kept.
        for (const std::string& file : e.files)
            EXPECT_TRUE(std::filesystem::exists(dir.File(file))) << file;
        for (const std::string& file : e.files) {
            std::vector<CKComplex> back;
            float outScale = 0.0f;
            ASSERT_EQ(Open(dir.File(file), back, outScale), "") << file;
            const double bound = e.quantum(outScale) / 2 + 1e-6;
            double worst = 0.0;
            for (int k = 0; k < kPoints; ++k) {
                worst = std::max(worst, std::fabs(back[k].re - reference[k].re) / bound);
                if (e.realOnly)
                    EXPECT_EQ(back[k].im, 0.0f);
                else
                    worst = std::max(worst, std::fabs(back[k].im - reference[k].im) / bound);
            }
            EXPECT_LE(worst, 1.0) << file << ": share of half a step";
        }
        for (const std::string& file : e.files)
            std::filesystem::remove(dir.File(file));
    }
    // Nothing was written under a name cut at its first point.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        const std::string file = entry.path().filename().string();
        EXPECT_TRUE(file.rfind(r.base, 0) == 0) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, RecordingNamesRoundTrip, ::testing::ValuesIn(kRecordings),
                         [](const ::testing::TestParamInfo<Recording>& info) { return std::string(info.param.label); });

} // namespace
