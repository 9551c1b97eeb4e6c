/*
 * Tests the text files in which the waveform and standard search result lists are saved: a tag
 * line, a line of column headings, then one record per line. Lists are written with WriteToFile
 * and compared byte for byte, or hand-made text is read with ReadFromFile. IsValidFile is checked
 * beside reading, since a file counts as valid only if it holds at least one readable record. The
 * two formats differ in their tag and in the standard's name that ends a standard record. Failures
 * are checked by message and by the method that raised them.
 */
#include "common/ExpectError.h"
#include "common/FileSizeLimit.h"
#include "common/TempFolder.h"

#include "search/CKStandardSearchResultList.h"
#include "search/CKWaveformSearchResultList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using lvtest::RaisesError;
using lvtest::ReadWholeFile;
using lvtest::WriteWholeFile;

WaveformSearchResult Wave(double shift, double time, float confidence)
{
    WaveformSearchResult r;
    r.shiftFrequency = shift;
    r.correlationTime = time;
    r.confidence = confidence;
    return r;
}

StandardSearchResult Std(double freq, double time, float confidence, int standard)
{
    StandardSearchResult r;
    r.carrierFrequency = freq;
    r.correlationTime = time;
    r.confidence = confidence;
    r.standard = standard;
    return r;
}

// The lines as C's printf writes "%le\t%le\t%.2f" of them (worked out with
// Python's % operator, which formats as printf does).
const char* const kWaveText =
    "wavsrch v1\nShift Frequency (Hz)\tCorrelation Time (sec)\tConfidence (%)\n"
    "1.500000e+06\t1.234000e-03\t87.12\n"
    "-2.500000e+03\t1.200000e+01\t-200.00\n"
    "0.000000e+00\t1.000000e-09\t100.00\n";

// Writing rounds to the printed digits, so the values read back are those of the text and not the
// originals. A second write must therefore reproduce the text exactly.
TEST(WaveformResultFileTest, WritesTheTextFormByteForByteAndReadsItBack)
{
    lvtest::TempFolder dir;
    CKWaveformSearchResultList list;
    // 87.125 is exact in binary and lies halfway between two printed values; printf rounds it to
    // the even digit, giving 87.12.
    list.AddItem(Wave(1.5e6, 0.001234, 87.125f));
    list.AddItem(Wave(-2.5e3, 12.0, -200.0f));
    // The float nearest to 99.995 lies slightly above it, so two decimals give 100.00.
    list.AddItem(Wave(0.0, 1e-9, 99.995f));
    const std::string file = dir.File("a.wavsrch");
    list.WriteToFile(file.c_str());
    EXPECT_EQ(ReadWholeFile(file), kWaveText);

    EXPECT_TRUE(CKWaveformSearchResultList::IsValidFile(file.c_str()));
    // The columns alone would pass, as a standard record also starts with three numbers; it is the
    // tag in the first line that tells the formats apart.
    EXPECT_FALSE(CKStandardSearchResultList::IsValidFile(file.c_str()));
    CKWaveformSearchResultList back;
    back.AddItem(Wave(9, 9, 9)); // replaced
    back.ReadFromFile(file.c_str());
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetItem(0)->shiftFrequency, 1.5e6);
    EXPECT_EQ(back.GetItem(0)->correlationTime, 0.001234);
    // The third decimal was lost in writing, so this is 87.12 and not 87.125.
    EXPECT_EQ(back.GetItem(0)->confidence, 87.12f);
    EXPECT_EQ(back.GetItem(1)->confidence, -200.0f);
    EXPECT_EQ(back.GetItem(2)->confidence, 100.0f);
    // Written again, the text is the same.
    const std::string again = dir.File("b.wavsrch");
    back.WriteToFile(again.c_str());
    EXPECT_EQ(ReadWholeFile(again), kWaveText);
}

// Of the seven values only 1, 2, 4 and 8 have a name. 0 has no bit set, 3 has two and 16 is
// unknown, and their records are dropped without an error.
TEST(StandardResultFileTest, RecordsWithoutANamedStandardAreLeftOut)
{
    lvtest::TempFolder dir;
    CKStandardSearchResultList list;
    const int standards[] = {1, 0, 2, 3, 4, 8, 16};
    // The index is coded into each field to show which records survive. The frequencies differ by
    // too little for six decimals and all print as 9.000000e+08, so the times tell them apart: 0,
    // 1, 2 and 2.5 s are indices 0, 2, 4 and 5.
    for (int i = 0; i < 7; ++i)
        list.AddItem(Std(9e8 + i, i * 0.5, 50.0f + static_cast<float>(i), standards[i]));
    const std::string file = dir.File("a.stdsrch");
    list.WriteToFile(file.c_str());
    EXPECT_EQ(ReadWholeFile(file),
              "stdsrch v1\nCarrier Frequency (Hz)\tCorrelation Time (sec)\tConfidence (%)\tStandard\n"
              "9.000000e+08\t0.000000e+00\t50.00\tGSM\n"
              "9.000000e+08\t1.000000e+00\t52.00\tEDGE\n"
              "9.000000e+08\t2.000000e+00\t54.00\t802.11a/g\n"
              "9.000000e+08\t2.500000e+00\t55.00\tLTE\n");
    CKStandardSearchResultList back;
    back.ReadFromFile(file.c_str());
    ASSERT_EQ(back.GetCount(), 4);
    const int want[] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.GetItem(i)->standard, want[i]);
    EXPECT_EQ(back.GetItem(3)->correlationTime, 2.5);
}

// The names are tried in a fixed order, not by their place in the line: "EDGE and GSM" is read as
// GSM.
TEST(StandardResultFileTest, TheStandardIsTheFirstNameFoundInTheLine)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("s.stdsrch");
    // The second line is passed over whatever it says. The carriage return after 802.11a/g must
    // not spoil the name.
    WriteWholeFile(file, "stdsrch v1\nanything\n"
                         "1 2 3 802.11a/g\r\n"
                         "1 2 3 no name\n"
                         "1 2 3 EDGE and GSM\n"
                         "4 5 6 LTE\n"
                         "7 8 9\tEDGE\n"
                         "7 8 9EDGE\n");
    CKStandardSearchResultList list;
    list.ReadFromFile(file.c_str());
    // A name glued to the confidence makes that no number: its line is no record.
    ASSERT_EQ(list.GetCount(), 5);
    // The 0 is the line without a name: reading keeps such a record, although writing would leave
    // it out.
    const int want[] = {4, 0, 1, 8, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetItem(i)->standard, want[i]) << i;
    EXPECT_EQ(list.GetItem(3)->carrierFrequency, 4.0);
    EXPECT_EQ(list.GetItem(3)->confidence, 6.0f);
}

TEST(WaveformResultFileTest, LinesThatDoNotParseAreSkippedAndTheVersionTextIsNotTested)
{
    lvtest::TempFolder dir;
    const std::string file = dir.File("w.wavsrch");
    // The tag may stand anywhere in the first line, with any version after it. The blank second
    // line takes the place of the headings. Of the rest, "not a record" and "1 2" lack three
    // numbers, text after the third number does no harm, and the last record needs no line end.
    WriteWholeFile(file, "xx wavsrch v7 yy\n\n1 2 3\nnot a record\n1 2\n\n4\t5\t6 trailing text\n7e0 8e0 9e0");
    CKWaveformSearchResultList list;
    list.ReadFromFile(file.c_str());
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetItem(0)->shiftFrequency, 1.0);
    EXPECT_EQ(list.GetItem(1)->correlationTime, 5.0);
    EXPECT_EQ(list.GetItem(2)->confidence, 9.0f);
    EXPECT_TRUE(CKWaveformSearchResultList::IsValidFile(file.c_str()));
}

// A number of a result line is read whole: one that runs on into anything
// but a blank or the line's end makes the line no record, as a line that
// does not parse; a file of such lines only holds no results.
TEST(TextResultFileTest, ANumberThatIsNotWholeMakesItsLineNoRecord)
{
    lvtest::TempFolder dir;
    struct Case {
        const char* what;
        // Chooses the list class, the file extension, the tag and the expected message.
        bool standard;
        // Placed as the only line after the tag and headings, so whether it is a record decides
        // whether the whole file is valid.
        const char* line;
        bool record;
        double time;      // the correlation time read, when it is a record
        float confidence;
    };
    const Case cases[] = {
        {"confidence with a decimal comma", false, "1.500000e+06\t1.234000e-03\t87,12", false, 0, 0},
        {"confidence with two points", false, "1.500000e+06\t1.234000e-03\t87.12.5", false, 0, 0},
        {"time with two points", false, "1.5e6 1e-3.5 87", false, 0, 0},
        {"confidence with its unit", false, "1.5e6 1e-3 87%", false, 0, 0},
        {"shift in hexadecimal", false, "0x10 1e-3 87", false, 0, 0},
        {"standard confidence with a decimal comma", true, "9.000000e+08\t0.000000e+00\t50,50\tGSM", false, 0, 0},
        {"standard confidence with the name glued", true, "9.000000e+08\t2.5\t50.00GSM", false, 0, 0},
        {"standard time with letters", true, "9e8 2.5s 50 GSM", false, 0, 0},
        // Their neighbours that read, as the writers write them and with text
        // apart from the numbers.
        {"waveform as written", false, "1.500000e+06\t1.234000e-03\t87.12", true, 1.234e-3, 87.12f},
        {"waveform with a note", false, "1.5e6 2.5 -200.00 dB,x\r", true, 2.5, -200.0f},
        {"standard as written", true, "9.000000e+08\t2.500000e+00\t55.00\tLTE", true, 2.5, 55.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same two file names serve all the cases, each case replacing the text of the one
        // before.
        const std::string file = dir.File(c.standard ? "s.stdsrch" : "w.wavsrch");
        WriteWholeFile(file, std::string(c.standard ? "stdsrch v1" : "wavsrch v1") + "\nheader\n" + c.line + "\n");
        const bool valid = c.standard ? CKStandardSearchResultList::IsValidFile(file.c_str())
                                      : CKWaveformSearchResultList::IsValidFile(file.c_str());
        // IsValidFile and ReadFromFile have to agree on what a record is; the branches below check
        // the reading side of the same file.
        EXPECT_EQ(valid, c.record);
        const std::string none = std::string("No valid data found in ") + (c.standard ? "standard" : "waveform") +
                                 " search file.";
        if (c.standard) {
            CKStandardSearchResultList list;
            if (!c.record) {
                EXPECT_TRUE(RaisesError([&] { list.ReadFromFile(file.c_str()); }, none,
                                        "CKStandardSearchResultList::ReadFromFile"));
                // A refused line has no values to compare, so the time and confidence in its table
                // row are mere fillers.
                continue;
            }
            list.ReadFromFile(file.c_str());
            ASSERT_EQ(list.GetCount(), 1);
            EXPECT_EQ(list.GetItem(0)->correlationTime, c.time);
            EXPECT_EQ(list.GetItem(0)->confidence, c.confidence);
            // 8 is LTE, the name in the table's only readable standard line. Another such case
            // with a different name would need its own expected value in Case.
            EXPECT_EQ(list.GetItem(0)->standard, 8);
        } else {
            CKWaveformSearchResultList list;
            if (!c.record) {
                EXPECT_TRUE(RaisesError([&] { list.ReadFromFile(file.c_str()); }, none,
                                        "CKWaveformSearchResultList::ReadFromFile"));
                continue;
            }
            list.ReadFromFile(file.c_str());
            ASSERT_EQ(list.GetCount(), 1);
            EXPECT_EQ(list.GetItem(0)->correlationTime, c.time);
            EXPECT_EQ(list.GetItem(0)->confidence, c.confidence);
        }
    }
}

TEST(TextResultFileTest, FilesWithoutRecordsAreNotValidAndLeaveTheListEmpty)
{
    lvtest::TempFolder dir;
    struct Case {
        const char* name;
        // Null where the two formats need different text because of their tags; the loop then
        // builds it from the case's name.
        const char* text;
        const char* waveMessage;
        const char* stdMessage;
    } cases[] = {
        {"headers", nullptr, "No valid data found in waveform search file.",
         "No valid data found in standard search file."},
        {"empty", "", "No valid data found in waveform search file.", "No valid data found in standard search file."},
        {"tagless", "results v1\nx\n1 2 3\n", "File is not a correctly formatted waveform search file.",
         "File is not a correctly formatted standard search file."},
        {"oneline", nullptr, "No valid data found in waveform search file.",
         "No valid data found in standard search file."},
    };
    for (const Case& c : cases) {
        const std::string wave = dir.File(std::string(c.name) + ".wavsrch");
        const std::string standard = dir.File(std::string(c.name) + ".stdsrch");
        const std::string name = c.name;
        // Takes the literal text if there is one, else the tag with a heading line for "headers",
        // and the tag alone for "oneline".
        WriteWholeFile(wave, c.text ? c.text : name == "headers" ? "wavsrch v1\nheader\n" : "wavsrch v1\n");
        WriteWholeFile(standard, c.text ? c.text : name == "headers" ? "stdsrch v1\nheader\n" : "stdsrch v1\n");
        EXPECT_FALSE(CKWaveformSearchResultList::IsValidFile(wave.c_str())) << name;
        EXPECT_FALSE(CKStandardSearchResultList::IsValidFile(standard.c_str())) << name;
        CKWaveformSearchResultList w;
        // One item beforehand, so that the count of 0 afterwards shows that a failed read has
        // emptied the list.
        w.AddItem(Wave(1, 1, 1));
        EXPECT_TRUE(RaisesError([&] { w.ReadFromFile(wave.c_str()); }, c.waveMessage,
                                "CKWaveformSearchResultList::ReadFromFile"))
            << name;
        EXPECT_EQ(w.GetCount(), 0);
        CKStandardSearchResultList s;
        s.AddItem(Std(1, 1, 1, 1));
        EXPECT_TRUE(RaisesError([&] { s.ReadFromFile(standard.c_str()); }, c.stdMessage,
                                "CKStandardSearchResultList::ReadFromFile"))
            << name;
        EXPECT_EQ(s.GetCount(), 0);
    }
}

TEST(TextResultFileTest, FilesThatCannotBeOpenedOrCreated)
{
    lvtest::TempFolder dir;
    // The folder "none" does not exist, so creating the file fails for the same reason as opening
    // it and one path serves all six calls.
    const std::string missing = dir.File("none/x.wavsrch");
    // Begins with the quote that closes the file name in the message.
    const std::string noFile = "\": No such file or directory.";
    CKWaveformSearchResultList w;
    w.AddItem(Wave(1, 2, 3));
    CKStandardSearchResultList s;
    s.AddItem(Std(1, 2, 3, 1));
    struct Case {
        // The calls hold w, s, dir and missing by reference, so those have to be declared before
        // the table and outlive it.
        std::function<void()> call;
        std::string message;
        // The method expected to be named as the origin of the error, which tells apart calls that
        // share a message, such as ReadFromFile and IsValidFile.
        const char* method;
    } cases[] = {
        {[&] { w.ReadFromFile(missing.c_str()); }, "Error opening waveform search file\n \"" + missing + noFile,
         "CKWaveformSearchResultList::ReadFromFile"},
        {[&] { CKWaveformSearchResultList::IsValidFile(missing.c_str()); },
         "Error opening waveform search file\n \"" + missing + noFile, "CKWaveformSearchResultList::IsValidFile"},
        {[&] { w.WriteToFile(missing.c_str()); }, "Error creating waveform search file\n \"" + missing + noFile,
         "CKWaveformSearchResultList::WriteToFile"},
        {[&] { s.ReadFromFile(missing.c_str()); }, "Error opening standard search file\n \"" + missing + noFile,
         "CKStandardSearchResultList::ReadFromFile"},
        {[&] { CKStandardSearchResultList::IsValidFile(missing.c_str()); },
         "Error opening standard search file\n \"" + missing + noFile, "CKStandardSearchResultList::IsValidFile"},
        {[&] { s.WriteToFile(missing.c_str()); }, "Error creating standard search file\n \"" + missing + noFile,
         "CKStandardSearchResultList::WriteToFile"},
        // A full disk is an error, not a short file (a save goes only to a
        // regular file: its disk is full when the file may grow no further).
        {[&] {
             // With a limit of 0 bytes the file can be created but not filled, so the error comes
             // from writing. The limit is local to the call and so ends before the next case runs.
             lvtest::FileSizeLimit none(0);
             w.WriteToFile(dir.File("full.wavsrch").c_str());
         },
         "Error writing to waveform search file \"" + dir.File("full.wavsrch") + "\": File too large.",
         "CKWaveformSearchResultList::WriteToFile"},
        {[&] { CKWaveformSearchResultList::IsValidFile(nullptr); }, "Null pointer to file name.",
         "CKWaveformSearchResultList::IsValidFile"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(RaisesError(c.call, c.message, c.method)) << c.message;
}

} // namespace
