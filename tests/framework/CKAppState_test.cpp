/*
 * Exercises a settings store that keeps settings as text lines of the form "key = value", entirely
 * through its static calls. The fixtures point the process-wide current file name at an empty file
 * in a temporary folder; tests then write with SetValue or lay down raw text, and read back
 * through GetValue, FindValueString or HoldsKeyWithPrefix. A ScopedFile overrides the current name
 * for its own thread while it lives, and the name comes back into force afterwards. Because that
 * name outlives a test, the tests that use no fixture either set it themselves or skip when it is
 * already set. Failures are checked by their exact message and by the call that raised them.
 */
#include "framework/CKAppState.h"

#include "common/CommaLocale.h"
#include "common/ExpectError.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using lvtest::RaisesError;
using lvtest::ReadWholeFile;
using lvtest::WriteWholeFile;

// Gives a test its own settings file. The store's state is static, so the name set here replaces
// whatever an earlier test in the same process left behind.
class CKAppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
        // path built from an empty folder name.
        ASSERT_FALSE(folder.path.empty());
        fileName = folder.File("settings.config");
        // The name has to be set before ResetContents, which works on the current file.
        // ResetContents then creates the file empty, so a test may read it before writing
        // anything.
        CKAppState::SetFileName(fileName.c_str());
        CKAppState::ResetContents();
    }

    // Writes the text as the whole settings file.
    void UseFileText(const std::string& text) { WriteWholeFile(fileName, text); }

    lvtest::TempFolder folder;
    std::string fileName;
};

template <typename T>
bool SameBits(const T& a, const T& b)
{
    // Comparing bytes tells -0.0f from 0.0f, which == would call equal, so a lost sign on zero
    // shows up as a failure.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Writes the value, then reads it back into a variable that starts from a
// different value, and compares.
template <typename T>
void ExpectRoundTrip(const char* key, const T& value, const T& start)
{
    // The key should be new to the file: reading takes the first matching line, so an earlier line
    // with the same key could hide this one.
    CKAppState::SetValue(key, value);
    // The start value has to differ from the expected one. Otherwise a GetValue that returned true
    // without storing anything would pass.
    T back = start;
    // ASSERT_TRUE leaves this helper only, so after a failed key the calling test still goes on to
    // the next one.
    ASSERT_TRUE(CKAppState::GetValue(key, back)) << key;
    // The floating branch has to be chosen at compile time, since std::isnan and the bit
    // comparison make no sense for strings or rectangles.
    if constexpr (std::is_floating_point_v<T>) {
        // NaN compares unequal to itself and its bits may change on the way through text, so it is
        // enough that a NaN comes back as some NaN.
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(back)) << key;
        else
            EXPECT_TRUE(SameBits(back, value)) << key << ": " << back;
    } else {
        EXPECT_EQ(back, value) << key;
    }
}

TEST_F(CKAppStateTest, EveryKindRoundTrips)
{
    // Both values are written, each read into a variable holding the opposite, so neither result
    // can come from the starting value.
    ExpectRoundTrip("Test:bool true", true, false);
    ExpectRoundTrip("Test:bool false", false, true);
    ExpectRoundTrip("RemoteManager:TCP port number", 5025, 0);
    ExpectRoundTrip("Test:negative int", -90, 0);
    ExpectRoundTrip("Test:int max", INT_MAX, 0);
    ExpectRoundTrip("Test:int min", INT_MIN, 0);

    // The list covers the places where text conversion tends to lose something: values with no
    // exact binary form, the smallest normal and subnormal numbers, the largest, negative zero,
    // infinity and NaN.
    const float floats[] = {0.1f, -73.456f, 3.14159274f, FLT_MIN, FLT_MAX, FLT_TRUE_MIN, -0.0f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // The counter runs on through both loops: the nine floats take the keys "Test:float 0" to
    // "Test:float 8", and the doubles begin at "Test:double 9".
    int i = 0;
    for (float f : floats) {
        std::string key = "Test:float " + std::to_string(i++);
        ExpectRoundTrip(key.c_str(), f, 12345.0f);
    }
    const double doubles[] = {2412345678.9, 0.1, 1.0 / 3.0, -174.0, 1e-300, DBL_MAX,
                              DBL_TRUE_MIN, -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double d : doubles) {
        std::string key = "Test:double " + std::to_string(i++);
        ExpectRoundTrip(key.c_str(), d, 12345.0);
    }

    // The type is spelled out because two literals of different lengths would give T two
    // conflicting array types, and because the value must be read back into a std::string.
    ExpectRoundTrip<std::string>("DataManager:Input file", "/data/rec ordings/a b.tiq", "x");
    ExpectRoundTrip<std::string>("Test:empty text", "", "x");
    // The text has quotes of its own, which must survive inside the outer pair that marks where a
    // text value begins and ends.
    ExpectRoundTrip<std::string>("Test:quoted text", "say \"hi\" twice", "x");
    ExpectRoundTrip<std::string>("Test:long text", std::string(5000, 'p'), "x");
    ExpectRoundTrip("Test:rectangle", CKRect{10, 20, 30, 40}, CKRect{});
    ExpectRoundTrip("Test:negative rectangle", CKRect{-1, -2, -3, -4}, CKRect{});
    ExpectRoundTrip("Test:point", CKPoint{-7, 9}, CKPoint{});
}

// Pins the exact bytes of the format, one line per call in the order of the calls. A round trip
// alone would miss a change made alike to writing and reading, which would leave existing files
// unreadable.
TEST_F(CKAppStateTest, LinesAreKeyEqualsValue)
{
    CKAppState::SetValue("RemoteManager:TCP port number", 5025);
    CKAppState::SetValue("Test:flag", true);
    CKAppState::SetValue("Playback:Centre frequency", 2412345678.9);
    CKAppState::SetValue("Test:float", 0.1f);
    CKAppState::SetValue("DataManager:Input file", "/data/a b.tiq");
    // A rectangle's fields are not written in their order of declaration: each pair is swapped, so
    // {10, 20, 30, 40} becomes "20 10 40 30". A point keeps its order.
    CKAppState::SetValue("Test:rectangle", CKRect{10, 20, 30, 40});
    CKAppState::SetValue("Test:point", CKPoint{3, 4});
    // Doubles carry up to 17 significant digits and floats up to 9, the numbers needed to get the
    // same bits back. That is why 2412345678.9 ends in 9000001 and 0.1f in 100000001.
    EXPECT_EQ(ReadWholeFile(fileName),
              "RemoteManager:TCP port number = 5025\n"
              "Test:flag = 1\n"
              "Playback:Centre frequency = 2412345678.9000001\n"
              "Test:float = 0.100000001\n"
              "DataManager:Input file = \"/data/a b.tiq\"\n"
              "Test:rectangle = 20 10 40 30\n"
              "Test:point = 3 4\n");
}

TEST_F(CKAppStateTest, ReadsValuesWrittenInOtherForms)
{
    // Older files carry "%e" numbers; hand-edited ones may carry anything.
    UseFileText("A:e double = 2.412346e+09\n"
                "A:e float = -7.345600e+01\n"
                "A:plus = +5\n"
                "A:bool five = 5\n"
                "A:bool zero = 0\n"
                "A:fraction int = 5.7\n"
                "A:spaced=   -90 \n"
                "A:tab\t= 12\n"
                "A:crlf = 1.5\r\n"
                "A:rect = 20 10\n"
                "A:words = none\n"
                "A:double sign = +-5\n"
                "A:too big = 99999999999\n");
    // The start values in this test differ from the number expected next wherever a leftover could
    // be mistaken for a result, as with 0 before the first double.
    double d = 0;
    EXPECT_TRUE(CKAppState::GetValue("A:e double", d));
    EXPECT_EQ(d, 2412346000.0);
    float f = 0;
    EXPECT_TRUE(CKAppState::GetValue("A:e float", f));
    EXPECT_EQ(f, -73.456f);
    int n = 0;
    EXPECT_TRUE(CKAppState::GetValue("A:plus", n));
    EXPECT_EQ(n, 5);
    bool b = false;
    // For a bool, a number other than 0 such as 5 reads as true, not just the 1 that SetValue
    // writes.
    EXPECT_TRUE(CKAppState::GetValue("A:bool five", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(CKAppState::GetValue("A:bool zero", b));
    EXPECT_FALSE(b);
    // A fraction does not make the value unreadable for an int: the part before the point is
    // taken, so 5.7 gives 5.
    EXPECT_TRUE(CKAppState::GetValue("A:fraction int", n));
    EXPECT_EQ(n, 5);
    // Blanks around '=' are optional and may be repeated: "A:spaced=   -90 " has none before it,
    // three after it and one behind the number. The next key has a tab before '='.
    EXPECT_TRUE(CKAppState::GetValue("A:spaced", n));
    EXPECT_EQ(n, -90);
    EXPECT_TRUE(CKAppState::GetValue("A:tab", n));
    EXPECT_EQ(n, 12);
    // The carriage return of a "\r\n" line end stays behind the number and must not make it
    // unreadable.
    EXPECT_TRUE(CKAppState::GetValue("A:crlf", d));
    EXPECT_EQ(d, 1.5);

    // Incomplete or unreadable values count as missing and leave the value.
    CKRect r{1, 2, 3, 4};
    // The line holds two numbers of the four. In file order they go to the second and the first
    // field, so {1, 2, 3, 4} becomes {10, 20, 3, 4} although the call returns false. A caller that
    // needs its old rectangle after a failure must keep a copy.
    EXPECT_FALSE(CKAppState::GetValue("A:rect", r));
    EXPECT_EQ(r, (CKRect{10, 20, 3, 4})); // the fields read before the stop stay
    // One check after the three calls is enough, since a store by one of them would replace 77.
    // The number 99999999999 is beyond INT_MAX (2147483647) and is refused, neither clamped nor
    // wrapped.
    n = 77;
    EXPECT_FALSE(CKAppState::GetValue("A:words", n));
    EXPECT_FALSE(CKAppState::GetValue("A:double sign", n));
    EXPECT_FALSE(CKAppState::GetValue("A:too big", n));
    EXPECT_EQ(n, 77);
}

// A text value is what stands between an opening and a closing quote. Without both the setting
// counts as missing and the caller's string stays as it was; blanks inside the quotes belong to
// the text, blanks after the closing one do not.
TEST_F(CKAppStateTest, TextNeedsTwoQuotes)
{
    UseFileText("T:none = abc\n"
                "T:one = \"abc\n"
                "T:blanks = \"  a  b  \"\n"
                "T:trailing = \"x\" \n");
    std::string value = "kept";
    EXPECT_FALSE(CKAppState::GetValue("T:none", value));
    EXPECT_FALSE(CKAppState::GetValue("T:one", value));
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(CKAppState::GetValue("T:blanks", value));
    EXPECT_EQ(value, "  a  b  ");
    EXPECT_TRUE(CKAppState::GetValue("T:trailing", value));
    EXPECT_EQ(value, "x");
}

TEST_F(CKAppStateTest, KeysMatchExactly)
{
    // The longer key comes first on purpose: a search that compared only the beginning of a line
    // would stop there and return 30 instead of 1. The repeated key with 0 shows which of two
    // equal keys counts.
    UseFileText("Playback:Save persspec interval = 30\n"
                "Playback:Save persspec = 1\n"
                "Playback:Save persspec = 0\n"
                "Playback:RBW 5\n"
                "Playback:Span=2e6\n");
    int n = -1;
    ASSERT_TRUE(CKAppState::GetValue("Playback:Save persspec", n));
    EXPECT_EQ(n, 1); // the first matching line wins, never the longer key
    ASSERT_TRUE(CKAppState::GetValue("Playback:Save persspec interval", n));
    EXPECT_EQ(n, 30);
    // This key begins three of the lines, but more text follows it before '=', so none of them is
    // its setting.
    EXPECT_FALSE(CKAppState::GetValue("Playback:Save", n));
    EXPECT_FALSE(CKAppState::GetValue("Playback:RBW", n)); // no '='
    double span = 0;
    EXPECT_TRUE(CKAppState::GetValue("Playback:Span", span));
    EXPECT_EQ(span, 2e6);
    EXPECT_FALSE(CKAppState::GetValue("", n));
    EXPECT_FALSE(CKAppState::GetValue("Playback:Missing", n));

    std::string rest;
    // FindValueString hands back the raw rest of the line after the key, with the blank, the '='
    // and the line feed still in it. Parsing the value is a separate step.
    EXPECT_TRUE(CKAppState::FindValueString("Playback:Save persspec interval", rest));
    EXPECT_EQ(rest, " = 30\n");
}

TEST_F(CKAppStateTest, LongLinesAndLongPaths)
{
    // A text value far beyond any fixed line buffer, and a settings file whose
    // path is over 300 characters long.
    std::string path = "/data";
    // Whole components are added until the length is reached, so the text contains blanks and ends
    // somewhat beyond 300 characters.
    while (path.size() < 300)
        path += "/a folder with a long name";
    path += "/recording.tiq";
    std::string deep = folder.path;
    // The length comes from nesting many short folders, because file systems limit a single name,
    // commonly to 255 bytes, far more tightly than a whole path.
    while (deep.size() < 300)
        deep += "/nested folder name";
    std::filesystem::create_directories(deep);
    std::string deepFile = deep + "/Lumivra Startup Settings.config";
    ASSERT_GT(deepFile.size(), 300u);

    CKAppState::SetFileName(deepFile.c_str());
    CKAppState::ResetContents();
    CKAppState::SetValue("DataManager:Input file", path.c_str());
    // A setting written after the long one shows that the reader finds the true start of the next
    // line and does not take up again in the middle of the long value.
    CKAppState::SetValue("Test:after", 3);
    std::string back;
    ASSERT_TRUE(CKAppState::GetValue("DataManager:Input file", back));
    EXPECT_EQ(back, path);
    int n = 0;
    EXPECT_TRUE(CKAppState::GetValue("Test:after", n));
    EXPECT_EQ(n, 3);

    // The expected message contains the whole path, so a name cut off while the message is put
    // together would fail here.
    std::string missing = deep + "/missing.config";
    CKAppState::SetFileName(missing.c_str());
    EXPECT_TRUE(RaisesError([&] { CKAppState::GetValue("Test:after", n); },
                            "Error opening state file \"" + missing + "\": No such file or directory.",
                            "CKAppState::GetValue"));
}

// The resident set's peak, in bytes, since it was last reset (VmHWM); -1
// when the system does not tell it.
long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    // The line reads like "VmHWM:   1234 kB". After the six characters of the label, stoll skips
    // the blanks and stops at the unit; multiplying by 1024 turns the kilobytes into bytes.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// A line far longer than any the store writes (a settings file edited by
// hand, or made to hurt) is passed over as no setting, without being held:
// the lines around it are read, its own key is not found, and the resident
// memory does not grow by the line's size. A line the store could write is
// as long as it may be.
TEST_F(CKAppStateTest, ALineLongerThanAnyTheStoreWritesIsPassedOverWithoutBeingHeld)
{
    // 15 MiB, which leaves the whole file under the 16 MiB limit. A larger line would have the
    // file refused outright, and the skipping of a long line would not be reached.
    constexpr std::size_t kLine = 15u << 20;
    const std::string before = "Playback:RBW = 1000\n";
    const std::string after = "Search:On = 1\n";
    // The long line is tried both in the middle of the file and at its very end, where skipping
    // has to stop at the end of the file instead of at a line feed.
    for (const bool feedAtItsEnd : {true, false}) {
        SCOPED_TRACE(feedAtItsEnd ? "a line" : "the last line, without its line feed");
        {
            // Written a block at a time: the test holds no copy either.
            std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
            out << before << "DataManager:Input file = \"";
            const std::string block(1 << 16, 'x');
            for (std::size_t n = 0; n < kLine; n += block.size())
                out << block;
            out << "\"" << (feedAtItsEnd ? "\n" + after : "");
        }
        // The peak from here on.
        {
            // On Linux, writing 5 to this file sets the peak back to the present resident size.
            // The inner block closes the stream, so the reset has happened before the first
            // measurement.
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const long long start = PeakResidentBytes();
        if (start < 0)
            GTEST_SKIP() << "the system does not tell the resident memory";
        double rbw = 0.0;
        EXPECT_TRUE(CKAppState::GetValue("Playback:RBW", rbw));
        EXPECT_EQ(rbw, 1000.0);
        std::string input = "kept";
        EXPECT_FALSE(CKAppState::GetValue("DataManager:Input file", input));
        EXPECT_EQ(input, "kept");
        int on = 0;
        // Without the line feed nothing is written after the long line, so the key is absent and
        // "on" keeps its 0. Both the result and the value therefore follow feedAtItsEnd.
        EXPECT_EQ(CKAppState::GetValue("Search:On", on), feedAtItsEnd) << "the line after it";
        EXPECT_EQ(on, feedAtItsEnd ? 1 : 0);
        EXPECT_EQ(CKAppState::HoldsKeyWithPrefix({"Search:"}), feedAtItsEnd);
        // The bound is 3.75 MiB: wide enough for ordinary allocations by the reads above, yet far
        // below the 15 MiB that keeping the line would add.
        EXPECT_LT(PeakResidentBytes() - start, static_cast<long long>(kLine / 4)) << "the line was held";
    }

    // The longest line the store writes and reads: a key and a value as long
    // as the bound allows; one byte more is refused before it is written.
    CKAppState::ResetContents();
    const std::string key = "DataManager:Input file";
    // The bound covers the whole line, not just the value. The 22 characters of the key and the 6
    // of blanks, '=', quotes and line feed are taken off, so the value may have kMaxLineBytes - 28
    // characters.
    const std::string longest(CKAppState::kMaxLineBytes - key.size() - std::string(" = \"\"\n").size(), 'y');
    CKAppState::SetValue(key.c_str(), longest);
    std::string back;
    EXPECT_TRUE(CKAppState::GetValue(key.c_str(), back));
    EXPECT_EQ(back, longest);
    EXPECT_TRUE(RaisesError([&] { CKAppState::SetValue(key.c_str(), longest + "y"); },
                            "Setting too long for a settings file.", "CKAppState::SetValue"));
    // The size is exactly that of the first line, so the refused call left nothing behind, not
    // even a partial line.
    EXPECT_EQ(std::filesystem::file_size(fileName), static_cast<std::uintmax_t>(CKAppState::kMaxLineBytes));
}

TEST_F(CKAppStateTest, Errors)
{
    int n = 0;
    EXPECT_TRUE(RaisesError([] { CKAppState::SetValue(nullptr, 1); },
                            "Null pointer to input string.", "CKAppState::SetValue"));
    // The cast picks the text overload; a bare nullptr does not say which kind of value is meant.
    EXPECT_TRUE(RaisesError([] { CKAppState::SetValue("K:text", static_cast<const char*>(nullptr)); },
                            "Null pointer to input string.", "CKAppState::SetValue"));
    EXPECT_TRUE(RaisesError([&] { CKAppState::GetValue(nullptr, n); },
                            "Null pointer to input string.", "CKAppState::GetValue"));
    // A line feed inside a value would split the setting, and its second half would be read as a
    // line of its own.
    EXPECT_TRUE(RaisesError([] { CKAppState::SetValue("K:text", "two\nlines"); },
                            "Invalid character in text value.", "CKAppState::SetValue"));
    // The refused writes above must have been turned down before anything reached the file.
    EXPECT_EQ(ReadWholeFile(fileName), "");

    std::string missing = folder.File("missing.config");
    CKAppState::SetFileName(missing.c_str());
    // Naming a file does not create it, and a read of a missing file raises an error, unlike a
    // missing key, which merely returns false.
    EXPECT_FALSE(CKAppState::FileExists());
    EXPECT_TRUE(RaisesError([&] { CKAppState::GetValue("K:int", n); },
                            "Error opening state file \"" + missing + "\": No such file or directory.",
                            "CKAppState::GetValue"));
    std::string text;
    EXPECT_TRUE(RaisesError([&] { CKAppState::GetValue("K:text", text); },
                            "Error opening state file \"" + missing + "\": No such file or directory.",
                            "CKAppState::GetValue"));

    // The folder itself is missing, so even the calls that can create a file fail here.
    std::string noFolder = folder.File("no such folder/a.config");
    CKAppState::SetFileName(noFolder.c_str());
    // A write says why the system refused it.
    EXPECT_TRUE(RaisesError([] { CKAppState::SetValue("K:int", 1); },
                            "Error opening state file \"" + noFolder + "\": No such file or directory.",
                            "CKAppState::SetValue"));
    EXPECT_TRUE(RaisesError([] { CKAppState::ResetContents(); },
                            "Error opening state file \"" + noFolder + "\": No such file or directory.",
                            "CKAppState::ResetContents"));
}

TEST_F(CKAppStateTest, ResetContentsEmptiesAndNullNameKeepsTheFile)
{
    CKAppState::SetValue("K:a", 1);
    // A null name is ignored and does not unset the current one, so the reset that follows still
    // empties the same file.
    CKAppState::SetFileName(nullptr);
    EXPECT_EQ(CKAppState::GetFileName(), fileName);
    CKAppState::ResetContents();
    EXPECT_TRUE(CKAppState::FileExists());
    EXPECT_EQ(ReadWholeFile(fileName), "");

    std::string fresh = folder.File("fresh.config");
    CKAppState::SetFileName(fresh.c_str());
    EXPECT_FALSE(CKAppState::FileExists());
    CKAppState::ResetContents();
    EXPECT_TRUE(CKAppState::FileExists());
}

// A key counts when it begins a line with one of the prefixes, has at least one item character
// that is not blank, and is followed by '='. A value is not needed. The binary samples contain
// NULs, so their strings are built with explicit lengths.
TEST_F(CKAppStateTest, TellsAFileWithAKeyOfGivenPrefixesFromAnyOtherFile)
{
    // The start of a PNG file: signature, then the IHDR chunk of a 2x2 image.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0\xfd\xd4\x9a\x73", 33);
    const std::string longLine(5000, 'x');
    struct Case {
        const char* what;
        std::string text;
        bool holds;
    };
    // In the last case the 1023 and 2046 filler characters put "Playback:" and "Search:" at
    // multiples of 1023 within their own lines. A reader that took each piece for a new line would
    // report them wrongly.
    const Case cases[] = {
        {"a saved line", "Playback:RBW = 1000\n", true},
        {"any prefix of the list, any item", "Other:x = 1\nSearch:Carrier:On = 1\n", true},
        {"blanks before '=', no value", "Playback:Save persspec   =\n", true},
        {"a line feed after a carriage return", "\r\nPlaybackX = 1\r\nPlayback:RBW = 1000\r\n", true},
        {"the last line without its line feed", "junk\nPlayback:RBW = 1000", true},
        {"behind a PNG and a NUL", png + std::string(1, '\0') + "\nPlayback:RBW = 1\n", true},
        {"behind a line far longer than a line buffer", longLine + "\nPlayback:RBW = 1\n", true},
        {"an empty file", "", false},
        {"a PNG", png + std::string(3000, '\0') + "IEND\xae\x42\x60\x82", false},
        {"a prefix with no item", "Playback: = 1\nPlayback:   = 2\n", false},
        {"a prefix with no '='", "Playback:RBW 1000\n", false},
        {"another component", "Playbacks:RBW = 1\nplayback:RBW = 1\nPlayback = 1\n", false},
        {"not at the start of a line", " Playback:RBW = 1\nvalue Playback:RBW = 1\n", false},
        {"a control character in the item", "Playback:R\x01W = 1\n", false},
        // Where a reader in pieces of 1023 characters starts a new piece.
        {"a prefix inside a long line, at a piece's start", std::string(1023, 'x') + "Playback:RBW = 1\n" +
                                                                 std::string(2046, 'y') + "Search:On = 1\n",
         false},
    };
    const std::vector<std::string> prefixes = {"Playback:", "Search:"};
    for (const Case& c : cases) {
        UseFileText(c.text);
        EXPECT_EQ(CKAppState::HoldsKeyWithPrefix(prefixes), c.holds) << c.what;
    }
    // The file still holds the text of the last case; an empty list matches nothing whatever the
    // file contains.
    EXPECT_FALSE(CKAppState::HoldsKeyWithPrefix({})) << "no prefixes";

    const std::string missing = folder.File("missing.config");
    CKAppState::SetFileName(missing.c_str());
    EXPECT_TRUE(RaisesError([&] { CKAppState::HoldsKeyWithPrefix(prefixes); },
                            "Error opening state file \"" + missing + "\": No such file or directory.",
                            "CKAppState::HoldsKeyWithPrefix"));
}

// Names that are no settings file: a device that never ends, a pipe nobody
// writes to, a folder, and a regular file larger than any settings file.
class CKAppStateNoSettingsFileTest : public CKAppStateTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it checks the folder in which the names below are
        // made.
        CKAppStateTest::SetUp();
        pipe = folder.File("pipe.config");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        dir = folder.File("folder.config");
        std::filesystem::create_directory(dir);
        // Sparse: a settings line at its start, then nothing but its size.
        large = folder.File("large.config");
        WriteWholeFile(large, "Playback:RBW = 1000\n");
        // One byte over the limit is the smallest size that must be refused. The good settings
        // line at the start shows that the size alone decides, since reading would have found a
        // key.
        std::filesystem::resize_file(large, CKAppState::kMaxFileBytes + 1);
    }

    struct Refused {
        std::string path;
        std::string why;
    };
    std::vector<Refused> Names() const
    {
        std::vector<Refused> names = {
            {pipe, "it is a pipe (FIFO), not a regular file"},
            {dir, "it is a folder, not a file"},
            {large, "it is larger than 16 MiB, more than any settings file holds"},
        };
        // The device is added only where the system has it; the other names are made by SetUp.
        if (std::filesystem::exists("/dev/zero"))
            names.push_back({"/dev/zero", "it is a device, not a regular file"});
        return names;
    }

    std::string pipe, dir, large;
};

TEST_F(CKAppStateNoSettingsFileTest, IsRefusedAtOnceByEveryReadWithItsNameAndWhatItIs)
{
    const std::vector<std::string> prefixes = {"Playback:"};
    // Opening a pipe for reading normally waits for a writer, and reading /dev/zero has no end. A
    // read that did not check the kind of file first would hang here instead of failing.
    for (const Refused& r : Names()) {
        SCOPED_TRACE(r.path);
        // Pins the name for this thread for one round of the loop. The current file stays the one
        // from SetUp, which is where the write after the loop goes.
        CKAppState::ScopedFile target(r.path);
        const std::string message = "Error opening state file \"" + r.path + "\": " + r.why + ".";
        // There is something by that name: a recall goes on to say what.
        EXPECT_TRUE(CKAppState::FileExists());
        EXPECT_TRUE(RaisesError([&] { CKAppState::HoldsKeyWithPrefix(prefixes); }, message,
                                "CKAppState::HoldsKeyWithPrefix"));
        double rbw = 0.0;
        EXPECT_TRUE(RaisesError([&] { CKAppState::GetValue("Playback:RBW", rbw); }, message,
                                "CKAppState::GetValue"));
        std::string rest;
        EXPECT_TRUE(RaisesError([&] { CKAppState::FindValueString("Playback:RBW", rest); }, message,
                                "CKAppState::FindValueString"));
    }
    // The store is free for the next file.
    CKAppState::SetValue("K:after", 1);
    EXPECT_EQ(ReadWholeFile(fileName), "K:after = 1\n");
}

TEST_F(CKAppStateNoSettingsFileTest, AFileAsLargeAsTheBoundIsReadAndOneByteMoreIsNot)
{
    // Cutting the file to 15 bytes below the limit leaves room for exactly the text appended next:
    // a line feed, the 13 characters of "Search:On = 1" and another line feed.
    std::filesystem::resize_file(large, CKAppState::kMaxFileBytes - 15);
    {
        std::ofstream out(large, std::ios::binary | std::ios::app);
        // The leading line feed ends the long run of zero bytes, so that the setting starts a line
        // of its own.
        out << "\nSearch:On = 1\n";
    }
    ASSERT_EQ(std::filesystem::file_size(large), static_cast<std::uintmax_t>(CKAppState::kMaxFileBytes));
    CKAppState::ScopedFile target(large);
    double rbw = 0.0;
    EXPECT_TRUE(CKAppState::GetValue("Playback:RBW", rbw));
    EXPECT_EQ(rbw, 1000.0);
    int on = 0;
    EXPECT_TRUE(CKAppState::GetValue("Search:On", on)) << "its last line";
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(CKAppState::HoldsKeyWithPrefix({"Search:"}));

    {
        std::ofstream out(large, std::ios::binary | std::ios::app);
        // The inner block closes the stream, so this one byte is in the file, and the size is over
        // the limit, before the next read looks at it.
        out << "\n";
    }
    EXPECT_TRUE(RaisesError([] { CKAppState::HoldsKeyWithPrefix({"Search:"}); },
                            "Error opening state file \"" + large +
                                "\": it is larger than 16 MiB, more than any settings file holds.",
                            "CKAppState::HoldsKeyWithPrefix"));
}

TEST_F(CKAppStateTest, ASaveNeverWritesThroughALinkNorIntoAnythingButARegularFile)
{
    const std::string victim = folder.File("victim.txt");
    WriteWholeFile(victim, "keep me\n");
    const std::string link = folder.File("link.config");
    std::filesystem::create_symlink(victim, link);
    const std::string dangling = folder.File("dangling.config");
    // The target does not exist. An ordinary open for writing would follow the link and create it,
    // which the check after the loop would notice.
    std::filesystem::create_symlink(folder.File("made through a link.txt"), dangling);
    const std::string pipe = folder.File("pipe.config");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string dir = folder.File("folder.config");
    std::filesystem::create_directory(dir);

    struct Refused {
        std::string path;
        std::string why;
    };
    std::vector<Refused> names = {
        {link, "it is a symbolic link, and nothing is written through a link"},
        {dangling, "it is a symbolic link, and nothing is written through a link"},
        {pipe, "it is a pipe (FIFO), not a regular file"},
        {dir, "it is a folder, not a file"},
    };
    if (std::filesystem::exists("/dev/null"))
        names.push_back({"/dev/null", "it is a device, not a regular file"});
    for (const Refused& r : names) {
        SCOPED_TRACE(r.path);
        CKAppState::ScopedFile target(r.path);
        const std::string message = "Error opening state file \"" + r.path + "\": " + r.why + ".";
        // Both calls that write are tried on each name, since emptying a file and adding a line
        // could each do harm to whatever the name leads to.
        EXPECT_TRUE(RaisesError([] { CKAppState::ResetContents(); }, message, "CKAppState::ResetContents"));
        EXPECT_TRUE(RaisesError([] { CKAppState::SetValue("Playback:RBW", 1000.0); }, message,
                                "CKAppState::SetValue"));
    }
    EXPECT_EQ(ReadWholeFile(victim), "keep me\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), victim);
    EXPECT_FALSE(std::filesystem::exists(folder.File("made through a link.txt")));
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));

    // A link among the folders above the file is followed as ever.
    const std::string linkedFolder = folder.File("linked folder");
    // The link points to the folder that contains it, so a file written through it can be read
    // back by its direct path. Only a link as the last part of the name is refused.
    std::filesystem::create_directory_symlink(folder.path, linkedFolder);
    CKAppState::ScopedFile target(linkedFolder + "/through a folder link.config");
    CKAppState::ResetContents();
    CKAppState::SetValue("K:a", 1);
    EXPECT_EQ(ReadWholeFile(folder.File("through a folder link.config")), "K:a = 1\n");
}

TEST(CKAppStateNamesTest, FilesInTheProgramFolder)
{
    // The link /proc/self/exe leads to the running program, which gives the expected folder
    // independently of how the store finds it.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string folder = exe.substr(0, exe.rfind('/'));
    EXPECT_EQ(CKAppState::GetProgramFolder(), folder);

    struct Case {
        void (*set)();
        const char* name;
    };
    const Case cases[] = {
        {CKAppState::Initialize, "Lumivra settings.txt"},
        {CKAppState::SetFileNameToStartupSettings, "Lumivra Startup Settings.config"},
        {CKAppState::SetFileNameToFactorySettings, "Lumivra Factory Settings.config"},
    };
    for (const Case& c : cases) {
        // A different name is set before each round, so a setter that did nothing could not pass
        // on the name left by the round before.
        CKAppState::SetFileName("/elsewhere");
        c.set();
        EXPECT_EQ(CKAppState::GetFileName(), folder + "/" + c.name);
    }
}

TEST(CKAppStateNamesTest, NoCurrentFile)
{
    // The name is unset only until the first setter of this process.
    if (!CKAppState::GetFileName().empty())
        GTEST_SKIP() << "a current file was already set in this process";
    int n = 0;
    EXPECT_FALSE(CKAppState::FileExists());
    EXPECT_TRUE(RaisesError([] { CKAppState::SetValue("K:int", 1); },
                            "Null pointer to input file name.", "CKAppState::SetValue"));
    EXPECT_TRUE(RaisesError([&] { CKAppState::GetValue("K:int", n); },
                            "Null pointer to input file name.", "CKAppState::GetValue"));
    EXPECT_TRUE(RaisesError([] { CKAppState::ResetContents(); },
                            "Null pointer to input file name.", "CKAppState::ResetContents"));
}

TEST_F(CKAppStateTest, ConcurrentWritersWriteWholeLines)
{
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i) {
                std::string key = "Thread" + std::to_string(t) + ":Item " + std::to_string(i);
                // Each line's content follows from its key: thread 2, item 5 writes 105 times 'c'.
                // Text from another thread or a piece cut out of a line can thus be recognised.
                std::string value(100 + i, static_cast<char>('a' + t));
                CKAppState::SetValue(key.c_str(), value);
            }
        });
    }
    for (auto& th : threads)
        th.join();

    std::istringstream lines(ReadWholeFile(fileName));
    // The ranges 0 to 7 and a to h stand for the eight threads and have to change together with
    // kThreads.
    std::regex whole(R"re(Thread([0-7]):Item ([0-9]+) = "([a-h]+)")re");
    std::set<std::string> seen;
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 80);
        int t = std::stoi(m[1]);
        int i = std::stoi(m[2]);
        EXPECT_EQ(m[3].str(), std::string(100 + i, static_cast<char>('a' + t)));
        seen.insert(m[1].str() + ":" + m[2].str());
    }
    // The number of lines shows that none was lost or added; the size of the set shows that no key
    // stands twice in place of another.
    EXPECT_EQ(count, kThreads * kLinesEach);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLinesEach));
}

TEST_F(CKAppStateTest, NameSwitchesAndCopiesRaceSafely)
{
    // Readers copy the name under the lock while other threads replace it.
    std::vector<std::string> names;
    // The long names make a copy that mixes an old and a new name likely to differ from every
    // entry in the list.
    for (int i = 0; i < 4; ++i)
        names.push_back(folder.File("switch " + std::to_string(i) + std::string(200, 'n')));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The offset t keeps the two writers on different entries at the same step, so they really
        // replace one name with another.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                CKAppState::SetFileName(names[(i + t) % names.size()].c_str());
        });
    }
    std::atomic<int> bad{0};
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                std::string n = CKAppState::GetFileName();
                // The name from SetUp is accepted too, because a reader may run before the first
                // switch.
                if (std::find(names.begin(), names.end(), n) == names.end() && n != fileName)
                    ++bad;
                CKAppState::FileExists();
            }
        });
    }
    // The writers are joined first and the readers told to stop afterwards. Joining a reader
    // before stop is set would wait forever.
    threads[0].join();
    threads[1].join();
    stop = true;
    threads[2].join();
    threads[3].join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(CKAppStateTest, ScopedFileKeepsABroadcastOnItsFile)
{
    // A save to A is broadcast; before its receiver runs, the next command
    // switches the store to B. The receiver still writes to A.
    std::string a = folder.File("a.config");
    std::string b = folder.File("b.config");
    CKAppState::SetFileName(a.c_str());
    CKAppState::ResetContents();
    // The name is copied at the moment of sending; asking for the current name later would already
    // give B.
    std::string sentName = CKAppState::GetFileName();

    std::promise<void> switched;
    std::thread receiver([&, future = switched.get_future()]() mutable {
        // Holds the receiver back until the switch to B is complete, so the order under test does
        // not depend on thread timing.
        future.wait();
        CKAppState::ScopedFile target(sentName);
        EXPECT_EQ(CKAppState::GetEffectiveFileName(), a);
        CKAppState::SetValue("Playback:RBW", 1000.0);
        CKAppState::SetValue("Playback:Span", 2e6);
    });
    CKAppState::SetFileName(b.c_str());
    {
        CKAppState::ScopedFile target(b);
        CKAppState::ResetContents();
    }
    switched.set_value();
    receiver.join();

    EXPECT_EQ(ReadWholeFile(a), "Playback:RBW = 1000\nPlayback:Span = 2000000\n");
    // B was emptied and got nothing more, so neither of the receiver's writes followed the current
    // name.
    EXPECT_EQ(ReadWholeFile(b), "");

    // A recall of A reads A while the current file is B.
    CKAppState::SetValue("Playback:RBW", 5.0);
    std::thread recaller([&] {
        CKAppState::ScopedFile target(a);
        double rbw = 0;
        EXPECT_TRUE(CKAppState::GetValue("Playback:RBW", rbw));
        EXPECT_EQ(rbw, 1000.0);
        EXPECT_TRUE(CKAppState::FileExists());
    });
    recaller.join();
}

TEST_F(CKAppStateTest, ScopedFilesNestAndStayOnTheirThread)
{
    std::string a = folder.File("a.config");
    std::string b = folder.File("b.config");
    {
        CKAppState::ScopedFile outer(a);
        EXPECT_EQ(CKAppState::GetEffectiveFileName(), a);
        {
            CKAppState::ScopedFile inner(b.c_str());
            EXPECT_EQ(CKAppState::GetEffectiveFileName(), b);
            // A null name pins nothing of its own and leaves the pin of "inner" in force, so the
            // write below still goes to B.
            CKAppState::ScopedFile none(static_cast<const char*>(nullptr));
            EXPECT_EQ(CKAppState::GetEffectiveFileName(), b);
            CKAppState::SetValue("K:inner", 2);
        }
        EXPECT_EQ(CKAppState::GetEffectiveFileName(), a);
        // Another thread is not pinned by this one.
        std::thread other([&] {
            // With no pin on this thread the effective name falls back to the process-wide one,
            // although the starting thread is pinned to A.
            EXPECT_EQ(CKAppState::GetEffectiveFileName(), fileName);
            CKAppState::SetValue("K:other", 3);
        });
        other.join();
        CKAppState::SetValue("K:outer", 1);
        // GetFileName tells the process-wide name and takes no notice of pins;
        // GetEffectiveFileName tells the one that reads and writes use.
        EXPECT_EQ(CKAppState::GetFileName(), fileName);
    }
    EXPECT_EQ(CKAppState::GetEffectiveFileName(), fileName);
    EXPECT_EQ(ReadWholeFile(a), "K:outer = 1\n");
    EXPECT_EQ(ReadWholeFile(b), "K:inner = 2\n");
    EXPECT_EQ(ReadWholeFile(fileName), "K:other = 3\n");
}

TEST_F(CKAppStateTest, WritesPointsUnderACommaLocale)
{
    // The locale has to be in force for both the writes and the reads: a comma in the file would
    // make it unreadable elsewhere, and a reader expecting a comma would stop 1.5 at the point and
    // give 1.
    lvtest::CommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5"); // the locale is really in force

    // Both numbers are exact in binary, so their text is short and a wrong decimal sign is the one
    // difference the locale could make.
    CKAppState::SetValue("K:double", 1.5);
    CKAppState::SetValue("K:float", -2.25f);
    EXPECT_EQ(ReadWholeFile(fileName), "K:double = 1.5\nK:float = -2.25\n");
    double d = 0;
    float f = 0;
    EXPECT_TRUE(CKAppState::GetValue("K:double", d));
    EXPECT_TRUE(CKAppState::GetValue("K:float", f));
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(f, -2.25f);
}

} // namespace
