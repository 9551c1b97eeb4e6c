// MAT-files: the element layout byte for byte, scipy.io.loadmat (and Octave,
// where installed) reading both layouts, blocks written in place, the point
// limits and the writers' errors.

#include "recording/CKMATFile.h"
#include "recording/CKFileStream.h"

#include "InteropTools.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using lvtest::RaisesError;

// Copies the bytes out instead of casting the pointer, since an offset need not be aligned for T.
// It does no range check, so callers check the size of the file first, and it reads in the byte
// order of the host.
template <typename T>
T At(const std::string& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Each value depends only on its index i, so a block cut out of a long run equals the same stretch
// made on its own. The imaginary part, -1 / (i + 3), is never zero, which tells a written point
// from the zero filling.
std::vector<CKComplex> Samples(int n, int from = 0)
{
    std::vector<CKComplex> samples;
    for (int i = from; i < from + n; ++i)
        samples.emplace_back(std::sin(0.7f * static_cast<float>(i + 1)) * 1e-6f, -1.0f / static_cast<float>(i + 3));
    return samples;
}

// Sets the current block only. The total of the matrix is separate and has to be set with
// SetTotalNumPoints before a file is created.
void Load(CKMATFile& mat, const std::vector<CKComplex>& samples, double rate)
{
    mat.Set(static_cast<int>(samples.size()), samples.data(), rate, 0.0);
}

// A complex64 value as read_back.py prints it ("re,im", each part's exact
// value as a Python float).
bool SameSample(const std::string& text, const CKComplex& z)
{
    // The comma is checked first, because npos + 1 wraps to 0 and the second number would be read
    // from the start of the text. Exact comparison is right here: every float converts to double
    // without loss, and Python prints enough digits to get the same double back.
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && std::stod(text.substr(0, comma)) == static_cast<double>(z.re) &&
           std::stod(text.substr(comma + 1)) == static_cast<double>(z.im);
}

TEST(CKMATFileTest, LayoutOfThePlainAndAgilentFiles)
{
    lvtest::TempFolder folder;
    CKMATFile plain;
    plain.SetTotalNumPoints(3);
    Load(plain, Samples(3), 1e6);
    std::string name = folder.File("plain.mat");
    plain.CreateFile(name.c_str());
    std::string bytes = lvtest::ReadWholeFile(name);
    // 392 = 128 for the header, 80 each for SampleRate and NumSamples, and 104 for IQData (an
    // 8-byte tag and 96 bytes). The assertion is fatal because the reads below rely on these
    // offsets existing.
    ASSERT_EQ(bytes.size(), 392u);
    EXPECT_EQ(bytes.substr(0, 74), "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Tue Mar 29 15:58:24 2011");
    // Spaces fill the text up to byte 124 (74 + 50), where the version and the byte-order mark
    // complete the 128 bytes.
    EXPECT_EQ(bytes.substr(74, 50), std::string(50, ' '));
    EXPECT_EQ(At<int16_t>(bytes, 124), 0x0100);
    // The mark reads "IM" in a file written in little-endian order, which tells a reader whether
    // to swap bytes.
    EXPECT_EQ(bytes.substr(126, 2), "IM");
    // "SampleRate": matrix tag, flags, dimensions, name, value.
    EXPECT_EQ(At<int32_t>(bytes, 128), 14);
    // 72 = 16 for the flags, 16 for the dimensions, 24 for the name and 16 for the value. The 8
    // bytes of the matrix's own tag are not counted, so the next matrix starts at 128 + 8 + 72 =
    // 208.
    EXPECT_EQ(At<int32_t>(bytes, 132), 72);
    EXPECT_EQ(At<uint32_t>(bytes, 144), 6u);
    EXPECT_EQ(At<int32_t>(bytes, 168), 1);
    EXPECT_EQ(At<int32_t>(bytes, 172), 10);
    // The length field holds the true 10 characters, while zeros fill the name up to 16 bytes so
    // that the next element starts on an 8-byte boundary.
    EXPECT_EQ(bytes.substr(176, 16), std::string("SampleRate\0\0\0\0\0\0", 16));
    EXPECT_EQ(At<int32_t>(bytes, 192), 9);
    EXPECT_EQ(At<double>(bytes, 200), 1e6);
    // The second matrix starts at 208 and repeats the layout of the first: its name lies 48 bytes
    // in (256) and its value 72 bytes in (280).
    EXPECT_EQ(bytes.substr(256, 10), "NumSamples");
    EXPECT_EQ(At<double>(bytes, 280), 3.0);
    // "IQData": size field 40 + 8 + 24 + 8 * 3, complex single class, 3 x 1.
    EXPECT_EQ(At<int32_t>(bytes, 288), 14);
    EXPECT_EQ(At<uint32_t>(bytes, 292), 96u);
    // The low byte is the class, 7 for single, and 0x08 in the next byte is the complex flag.
    // Without that flag a reader would not look for the imaginary part.
    EXPECT_EQ(At<uint32_t>(bytes, 304), 0x0807u);
    EXPECT_EQ(At<int32_t>(bytes, 320), 3);
    EXPECT_EQ(At<int32_t>(bytes, 324), 1);
    EXPECT_EQ(At<int32_t>(bytes, 344), 7);
    // The tag gives 3 * 4 = 12 bytes of data without the padding. The padded part ends at 368, and
    // the imaginary tag there puts its data at 376.
    EXPECT_EQ(At<int32_t>(bytes, 348), 12);
    // After creation the positions stand behind the points already written, not at the start of
    // the data: this is where the next block goes on.
    EXPECT_EQ(plain.iDataPos, 352 + 12);
    EXPECT_EQ(plain.qDataPos, 376 + 12);
    const std::vector<CKComplex> samples = Samples(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At<float>(bytes, 352 + 4 * static_cast<std::size_t>(i)), samples[static_cast<std::size_t>(i)].re);
        EXPECT_EQ(At<float>(bytes, 376 + 4 * static_cast<std::size_t>(i)), samples[static_cast<std::size_t>(i)].im);
    }
    EXPECT_EQ(At<int32_t>(bytes, 364), 0); // padding after odd data

    CKMATFile agilent;
    agilent.SetTotalNumPoints(2);
    Load(agilent, Samples(2), 4e6);
    name = folder.File("agilent.mat");
    agilent.CreateAgilentFile(name.c_str());
    bytes = lvtest::ReadWholeFile(name);
    // "XDelta" has more than 4 characters: the long name form.
    EXPECT_EQ(At<int32_t>(bytes, 168), 1);
    EXPECT_EQ(At<int32_t>(bytes, 172), 6);
    EXPECT_EQ(bytes.substr(176, 6), "XDelta");
    // This layout stores the time between samples instead of the rate: 1 / 4e6 = 0.25e-6. The
    // six-letter name takes 8 bytes instead of 16, so the value moves up to 192.
    EXPECT_EQ(At<double>(bytes, 192), 0.25e-6);
    EXPECT_EQ(At<int32_t>(bytes, 200), 14);
    EXPECT_EQ(At<uint32_t>(bytes, 204), 72u);
    // The small name form: int16 type, int16 length, "Y".
    EXPECT_EQ(At<int16_t>(bytes, 240), 1);
    // Type and length share the first 4 bytes and the name fills the other 4, so the whole name
    // element takes 8 bytes where the long form needs at least 16.
    EXPECT_EQ(At<int16_t>(bytes, 242), 1);
    EXPECT_EQ(bytes.substr(244, 4), std::string("Y\0\0\0", 4));
    EXPECT_EQ(agilent.iDataPos, 256 + 8);
    // From 256 on: 8 bytes of real data, the 8-byte imaginary tag and 8 bytes of imaginary data.
    // Two points fill 8 bytes exactly, so there is no padding.
    EXPECT_EQ(bytes.size(), 256u + 8 + 8 + 8);
}

TEST(CKMATFileTest, ScipyReadsBothLayouts)
{
    LV_REQUIRE_TOOL(lvtest::HavePythonModule("scipy.io"), "scipy for /usr/bin/python3 (python3-scipy, from scripts/deps)");
    lvtest::TempFolder folder;
    // Odd counts need 4 bytes of padding after each part and even counts need none, so a padding
    // mistake shows up in one of the two groups.
    for (int n : {1, 2, 3, 4, 7}) {
        for (bool agilent : {false, true}) {
            const std::string what = std::to_string(n) + (agilent ? " Agilent" : " plain");
            CKMATFile mat;
            mat.SetTotalNumPoints(n);
            const std::vector<CKComplex> samples = Samples(n);
            Load(mat, samples, 3125000.0);
            // Both layouts of a count use the same name, so the Agilent file also has to replace
            // the longer plain file left by the pass before it.
            std::string name = folder.File("n" + std::to_string(n) + ".mat");
            if (agilent)
                mat.CreateAgilentFile(name.c_str());
            else
                mat.CreateFile(name.c_str());
            lvtest::Facts facts;
            std::string output;
            // Fatal, because the lines below index into the facts that this call fills.
            ASSERT_TRUE(lvtest::ReadBack({"mat", name}, facts, output)) << what << ": " << output;
            const auto& matrices = facts["matrix"];
            ASSERT_EQ(matrices.size(), agilent ? 2u : 3u) << what << ": " << output;
            // loadmat lists the matrices by name.
            const std::vector<std::string>& iq = agilent ? matrices[1] : matrices[0];
            // An entry holds the name, the class and the dimensions, followed by one text per
            // point. The IQ matrix is first in the plain file, as "IQData" sorts before
            // "NumSamples", and second in the other, as "XDelta" sorts before "Y".
            ASSERT_EQ(iq.size(), 3u + static_cast<std::size_t>(n)) << what;
            EXPECT_EQ(iq[0], agilent ? "Y" : "IQData") << what;
            EXPECT_EQ(iq[1], "complex64") << what;
            EXPECT_EQ(iq[2], std::to_string(n) + "x1") << what;
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE(SameSample(iq[3 + static_cast<std::size_t>(i)], samples[static_cast<std::size_t>(i)]))
                    << what << " point " << i << ": " << iq[3 + static_cast<std::size_t>(i)];
            if (agilent) {
                // 1 / 3,125,000 = 3.2e-07, the sample interval.
                EXPECT_EQ(matrices[0], (std::vector<std::string>{"XDelta", "float64", "1x1", "3.2e-07"})) << what;
            } else {
                EXPECT_EQ(matrices[1], (std::vector<std::string>{"NumSamples", "float64", "1x1",
                                                                 std::to_string(n) + ".0"}))
                    << what;
                EXPECT_EQ(matrices[2], (std::vector<std::string>{"SampleRate", "float64", "1x1", "3125000.0"}))
                    << what;
            }
        }
    }
}

TEST(CKMATFileTest, BlocksFillTheZeroMatrixInPlace)
{
    lvtest::TempFolder folder;
    const int total = 100000;
    const std::vector<CKComplex> all = Samples(total);
    CKMATFile mat;
    mat.SetTotalNumPoints(total);
    // The block holds 40,000 of the 100,000 points. CreateFile lays out the whole matrix and
    // leaves the other points zero for later blocks.
    mat.Set(40000, all.data(), 1e6, 0.0);
    std::string name = folder.File("blocks.mat");
    mat.CreateFile(name.c_str());
    std::string bytes = lvtest::ReadWholeFile(name);
    // The real part takes 4 * 100,000 bytes, a multiple of 8, so only the 8-byte tag of the
    // imaginary part lies between the two. An odd total would add 4 bytes of padding.
    const std::size_t re = 352, im = 352 + 4 * total + 8;
    EXPECT_EQ(At<float>(bytes, re + 4 * 39999), all[39999].re);
    EXPECT_EQ(At<float>(bytes, im + 4 * 39999), all[39999].im);
    for (std::size_t i : {40000u, 70000u, 99999u}) {
        EXPECT_EQ(At<float>(bytes, re + 4 * i), 0.0f) << i;
        EXPECT_EQ(At<float>(bytes, im + 4 * i), 0.0f) << i;
    }
    // The block goes on at point 40,000 because the object remembers its positions from the call
    // before. The same object therefore has to create the file and add to it, with the blocks in
    // order.
    mat.Set(60000, all.data() + 40000, 1e6, 0.04);
    mat.AddToFile(name.c_str());
    bytes = lvtest::ReadWholeFile(name);
    // The size is exactly that of the full matrix: the block was written over the zeros, not
    // appended.
    ASSERT_EQ(bytes.size(), im + 4 * total);
    for (std::size_t i = 0; i < static_cast<std::size_t>(total); i += 1111) {
        EXPECT_EQ(At<float>(bytes, re + 4 * i), all[i].re) << i;
        EXPECT_EQ(At<float>(bytes, im + 4 * i), all[i].im) << i;
    }
    // Steps of 1111 end at 99,990, so the last point is checked on its own.
    EXPECT_EQ(At<float>(bytes, im + 4 * 99999), all[99999].im);

    // One point more than the matrix holds would overwrite the next tag.
    mat.Set(1, all.data(), 1e6, 0.0);
    EXPECT_TRUE(RaisesError([&] { mat.AddToFile(name.c_str()); },
                            "The points to add exceed the total number of points of the mat file.",
                            "CKMATFile::AddToFile"));
    // The refusal comes before any write: the file is byte for byte as it was.
    EXPECT_EQ(lvtest::ReadWholeFile(name), bytes);
}

TEST(CKMATFileTest, StoredPartsWrittenBehindFillTheMatrixAsAddToFileDoes)
{
    // The same blocks after the first: added one call each, stored and
    // written one call each, and stored and written through one open file.
    lvtest::TempFolder folder;
    const int total = 100000;
    const std::vector<CKComplex> all = Samples(total);
    const std::string added = folder.File("added.mat"), each = folder.File("each.mat"),
                      kept = folder.File("kept.mat");
    CKMATFile adder, eachStore, keptStore;
    // All three objects start from the same first block of 30,000 points, so any later difference
    // between the files comes from the way of writing.
    for (auto [mat, name] : {std::pair{&adder, &added}, {&eachStore, &each}, {&keptStore, &kept}}) {
        mat->SetTotalNumPoints(total);
        mat->Set(30000, all.data(), 1e6, 0.0);
        mat->CreateFile(name->c_str());
    }
    CKMATPartsWriter writer(kept);
    // Sized for the largest block, 50,000 points, and used again for the second one of 20,000.
    // StoreParts gets bare pointers without a length, so the caller has to provide enough room.
    std::vector<float> real(50000), imag(50000);
    // 30,000 + 50,000 = 80,000 and 80,000 + 20,000 = 100,000: the two blocks fill the matrix
    // exactly.
    for (const auto& [from, n] : {std::pair{30000, 50000}, {80000, 20000}}) {
        adder.Set(n, all.data() + from, 1e6, 0.0);
        adder.AddToFile(added.c_str());
        for (CKMATFile* mat : {&eachStore, &keptStore})
            mat->Set(n, all.data() + from, 1e6, 0.0);
        // Storing splits the samples into the two arrays, returns where they belong in the file
        // and moves the object's positions on. The file itself is not touched until the write.
        const CKMATFile::Placement at = eachStore.StoreParts(real.data(), imag.data());
        // The write is static and gets all it needs as arguments. It no longer depends on the
        // object, which may take its next block in the meantime.
        CKMATFile::WriteStoredToFile(each.c_str(), real.data(), imag.data(), at);
        // Fills the same two arrays again, which is possible because the write before has already
        // finished with them.
        const CKMATFile::Placement keptAt = keptStore.StoreParts(real.data(), imag.data());
        EXPECT_EQ(keptAt.iPos, at.iPos);
        EXPECT_EQ(keptAt.qPos, at.qPos);
        EXPECT_EQ(keptAt.points, n);
        writer.Write(real.data(), imag.data(), keptAt);
        // Each write is in the file while it stays open.
        EXPECT_EQ(lvtest::ReadWholeFile(each), lvtest::ReadWholeFile(added)) << from;
        EXPECT_EQ(lvtest::ReadWholeFile(kept), lvtest::ReadWholeFile(added)) << from;
    }
    writer.Close();
    const std::string bytes = lvtest::ReadWholeFile(kept);
    const std::size_t re = 352, im = 352 + 4 * total + 8;
    // Steps of 999 end at 99,900, so the last point again has a check of its own.
    for (std::size_t i = 0; i < static_cast<std::size_t>(total); i += 999) {
        EXPECT_EQ(At<float>(bytes, re + 4 * i), all[i].re) << i;
        EXPECT_EQ(At<float>(bytes, im + 4 * i), all[i].im) << i;
    }
    EXPECT_EQ(At<float>(bytes, im + 4 * 99999), all[99999].im);

    // A full matrix takes no more: the positions stay where they are.
    keptStore.Set(1, all.data(), 1e6, 0.0);
    EXPECT_TRUE(RaisesError([&] { keptStore.StoreParts(real.data(), imag.data()); },
                            "The points to add exceed the total number of points of the mat file.",
                            "CKMATFile::StoreParts"));
    // The real position stands at the end of the real part, 352 + 400,000. Had the refused call
    // moved it, this object would no longer know where its data ends.
    EXPECT_EQ(keptStore.iDataPos, static_cast<int64_t>(re) + 4 * total);

    // Constructing the writer for a file that does not exist raises nothing; the error comes with
    // the first Write, which does not create the file either.
    CKMATPartsWriter missing(folder.File("missing.mat"));
    const CKMATFile::Placement somewhere{352, 800360, 1};
    EXPECT_TRUE(RaisesError([&] { missing.Write(real.data(), imag.data(), somewhere); },
                            "Error opening output file \"" + folder.File("missing.mat") +
                                "\": No such file or directory.",
                            "CKMATPartsWriter::Write"));
    missing.Close(); // nothing was opened: nothing to report
    // Linux offers /dev/full, a device that opens normally and fails each write with "No space
    // left on device". The error for a single point has to come out of Write itself, not only when
    // the file is closed.
    if (std::filesystem::exists("/dev/full")) {
        CKMATPartsWriter full("/dev/full");
        EXPECT_TRUE(RaisesError([&] { full.Write(real.data(), imag.data(), somewhere); },
                                "Error writing value to mat file \"/dev/full\": No space left on device.",
                                "CKMATPartsWriter::Write"));
    }
}

TEST(CKMATFileTest, PointCountsTheFormatCannotHoldAreRefused)
{
    lvtest::TempFolder folder;
    CKMATFile mat;
    // 2^30 points of 4 bytes make 2^32 bytes for one part, one more than a 32-bit size field can
    // hold. One point fewer gives 4,294,967,292, which fits.
    EXPECT_TRUE(RaisesError([&] { mat.SetTotalNumPoints(1073741824); },
                            "The number of points is too large for a mat file.", "CKMATFile::SetTotalNumPoints"));
    mat.SetTotalNumPoints(1073741823);
    EXPECT_EQ(mat.totalNumPoints, 1073741823);

    // The largest counts whose matrix tag still holds the size.
    EXPECT_EQ(CKMATFile::ComplexMatrixSize(536870902, 6), 4294967280u);
    EXPECT_GT(CKMATFile::ComplexMatrixSize(536870903, 6), 4294967295u);
    // A one-letter name uses the small form and saves 8 bytes, leaving 56 of overhead: 8 *
    // 536,870,904 + 56 = 4,294,967,288.
    EXPECT_EQ(CKMATFile::ComplexMatrixSize(536870904, 1), 4294967288u);
    EXPECT_GT(CKMATFile::ComplexMatrixSize(536870905, 1), 4294967295u);
    EXPECT_EQ(CKMATFile::ComplexMatrixSize(3, 6), 96u);
    EXPECT_EQ(CKMATFile::ComplexMatrixSize(2, 1), 72u);

    struct Case {
        int32_t total;
        bool agilent;
    };
    // The first two are the smallest refused totals of the two layouts. The third passes
    // SetTotalNumPoints, which looks at one part alone, so creating the file has to check the
    // whole matrix again.
    for (const Case& c : {Case{536870903, false}, Case{536870905, true}, Case{1073741823, false}}) {
        CKMATFile big;
        big.SetTotalNumPoints(c.total);
        std::string name = folder.File("big.mat");
        EXPECT_TRUE(RaisesError([&] { c.agilent ? big.CreateAgilentFile(name.c_str()) : big.CreateFile(name.c_str()); },
                                "The number of points is too large for a mat file."))
            << c.total;
        // The size is checked before the file is opened, so a refusal leaves nothing on the disk.
        EXPECT_FALSE(std::filesystem::exists(name)) << c.total;
    }
}

TEST(CKMATFileTest, OctaveReadsBothLayouts)
{
    LV_REQUIRE_TOOL(lvtest::HaveCommand("octave"), "Octave (Debian package octave; scripts/deps leaves it out)");
    lvtest::TempFolder folder;
    CKMATFile mat;
    mat.SetTotalNumPoints(3);
    // These values are exact in binary, so the short %g output can be compared as text.
    Load(mat, {{0.5f, -0.25f}, {1.0f, 2.0f}, {-3.0f, 0.0f}}, 2e6);
    mat.CreateFile(folder.File("plain.mat").c_str());
    // One object writes both files from the same block: creating a file does not use up the
    // samples.
    mat.CreateAgilentFile(folder.File("agilent.mat").c_str());
    std::string output;
    // Octave counts from 1, so the script prints the real part of the first point (0.5) and the
    // imaginary part of the second (2). XDelta is 1 / 2e6 = 5e-7, printed as 5, and the final 1
    // says that both files hold equal samples.
    const std::string script =
        "p = load('" + folder.File("plain.mat") + "'); a = load('" + folder.File("agilent.mat") +
        "'); printf('%g %g %s %d %d %g %g %g %d\\n', p.SampleRate, p.NumSamples, class(p.IQData), rows(p.IQData), "
        "columns(p.IQData), real(p.IQData(1)), imag(p.IQData(2)), a.XDelta * 1e7, isequal(p.IQData, a.Y))";
    ASSERT_EQ(lvtest::RunCommand("octave --no-gui --quiet --eval " + lvtest::ShellQuote(script), output), 0)
        << output;
    // Searches instead of comparing the whole output, which leaves room for other text that Octave
    // may print.
    EXPECT_NE(output.find("2e+06 3 single 3 1 0.5 2 5 1"), std::string::npos) << output;
}

TEST(CKMATFileTest, Errors)
{
    lvtest::TempFolder folder;
    CKMATFile mat;
    // The block is set without a total, which is the state the first check needs.
    Load(mat, Samples(5), 1e6);
    std::string name = folder.File("e.mat");
    const char* invalidTotal =
        "Invalid total number of points.\nThe total number of points must be set before calling this function.";
    EXPECT_TRUE(RaisesError([&] { mat.CreateFile(name.c_str()); }, invalidTotal, "CKMATFile::CreateFile"));
    EXPECT_FALSE(std::filesystem::exists(name));
    mat.SetTotalNumPoints(4); // fewer than the first block
    EXPECT_TRUE(RaisesError([&] { mat.CreateAgilentFile(name.c_str()); }, invalidTotal,
                            "CKMATFile::CreateAgilentFile"));
    EXPECT_FALSE(std::filesystem::exists(name));
    // A valid total again, so that the calls below get past that check and reach their own errors.
    mat.SetTotalNumPoints(5);
    EXPECT_TRUE(RaisesError([&] { mat.CreateFile(nullptr); }, "Null pointer to output file name."));
    EXPECT_TRUE(RaisesError([&] { mat.AddToFile(nullptr); }, "Null pointer to file name for appending."));
    const std::string missing = "\": No such file or directory.";
    EXPECT_TRUE(RaisesError([&] { mat.CreateFile(folder.File("no/folder.mat").c_str()); },
                            "Error opening output file \"" + folder.File("no/folder.mat") + missing,
                            "CKMATFile::CreateFile"));
    // Adding does not create a missing file: it would lack the header and the matrices that the
    // positions refer to.
    EXPECT_TRUE(RaisesError([&] { mat.AddToFile(folder.File("missing.mat").c_str()); },
                            "Error opening output file \"" + folder.File("missing.mat") + missing,
                            "CKMATFile::AddToFile"));

    // The element writers on their own.
    const double one = 1.0;
    // The zero matrix writer takes these by pointer to hand back the two data positions; the calls
    // below are refused for other arguments.
    int64_t a = 0, b = 0;
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteHeader(nullptr); }, "Null pointer to output file.",
                            "CKMATFile::WriteHeader"));
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteMatrix(nullptr, &one, "x"); }, "Null pointer to output file."));
    CKFileStream file;
    ASSERT_TRUE(file.Open(folder.File("elements.mat").c_str(), "wb"));
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteMatrix(&file, nullptr, "x"); }, "Null pointer to output matrix."));
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteMatrix(&file, &one, nullptr); }, "Null pointer to output matrix."));
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteMatrix(&file, &one, ""); }, "Invalid matrix name.",
                            "CKMATFile::WriteMatrix"));
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteZeroComplexMatrix(&file, &a, &b, 0, "x"); },
                            "Invalid number of output points.", "CKMATFile::WriteZeroComplexMatrix"));
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteZeroComplexMatrix(&file, &a, &b, 2, nullptr); },
                            "Null pointer to output matrix."));
    EXPECT_TRUE(RaisesError([&] { CKMATFile::WriteZeroComplexMatrix(&file, &a, &b, 2, ""); },
                            "Invalid matrix name."));
    // A data element after 3 bytes starts on the next 8-byte boundary.
    ASSERT_TRUE(file.Write("abc", 3));
    CKMATFile::WriteDataElement(&file, CKMATFile::miDOUBLE, 8);
    ASSERT_TRUE(file.Close());
    const std::string bytes = lvtest::ReadWholeFile(folder.File("elements.mat"));
    // Five zeros take the 3 bytes up to 8, then come type 9 and length 8 as little-endian 32-bit
    // numbers. The length 16 is given explicitly, because the text would otherwise end at its
    // first zero byte.
    EXPECT_EQ(bytes, std::string("abc\0\0\0\0\0\x09\0\0\0\x08\0\0\0", 16));
}

TEST(CKMATFileTest, FullDiskRaisesTheWritersErrors)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    // Three points are few enough to wait in a stream buffer until it is flushed, while 100,000
    // overflow it during the writing, so the failure can surface at different steps.
    for (int n : {3, 100000}) {
        CKMATFile mat;
        mat.SetTotalNumPoints(n);
        const std::vector<CKComplex> samples = Samples(n);
        Load(mat, samples, 1e6);
        // A plain catch instead of RaisesError, because the message depends on which write meets
        // the full disk first; four are accepted.
        try {
            mat.CreateFile("/dev/full");
            ADD_FAILURE() << "a write to a full disk succeeded";
        } catch (CKError* e) {
            const std::string message = e->GetMessage();
            const std::string where = " mat file \"/dev/full\": No space left on device.";
            EXPECT_TRUE(message == "Error writing matrix data to" + where ||
                        message == "Error writing value to" + where || message == "Error writing header to" + where ||
                        message == "Error writing data element to" + where)
                << message;
            // The error is thrown as a pointer, so whoever catches it has to delete it.
            delete e;
        }
        EXPECT_TRUE(RaisesError([&] { mat.AddToFile("/dev/full"); },
                                "Error writing value to mat file \"/dev/full\": No space left on device.",
                                "CKMATFile::AddToFile"));
    }
}

} // namespace
