/*
 * Checks that text files come back from CKTextLineReader as the right lines or tag-bounded pieces,
 * with the right file position after each. The tests write a file, open it as a CKFileStream and
 * pull text through the reader until it returns false, then ask Failed() whether that was a read
 * error. Results must not depend on the buffer size, so the main cases run with buffers from far
 * below the line limit to larger than the file. A buffer can also be shared by readers that follow
 * one another.
 */
#include "recording/CKTextLineReader.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One result of the reader. The text is a copy, since a string_view owns nothing and the next call
// may reuse the memory behind it; positionAfter is the file offset behind the consumed text, its
// LF included.
struct Line {
    std::string text;
    int64_t positionAfter;
};

// The start goes both to Seek and to the reader, which counts its positions from it; they are
// therefore offsets in the file, not distances from the start. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value.
std::vector<Line> ReadAll(const std::string& fileName, int64_t start, std::size_t bufferBytes)
{
    CKFileStream file;
    EXPECT_TRUE(file.Open(fileName.c_str(), "rb"));
    EXPECT_TRUE(file.Seek(start));
    CKTextLineReader reader(file, start, bufferBytes);
    std::vector<Line> lines;
    std::string_view line;
    while (reader.Next(line))
        lines.push_back({std::string(line), reader.Position()});
    EXPECT_FALSE(reader.Failed());
    return lines;
}

TEST(CKTextLineReaderTest, LinesAndPositionsWhateverTheBufferSize)
{
    lvtest::TempFolder folder;
    std::string longLine(5000, 'x');
    std::string text = "a\r\n\nbb\n" + longLine + "\n" + std::string(1023, 'y') + "\nlast";
    std::string name = folder.File("lines.txt");
    lvtest::WriteWholeFile(name, text);
    // The LF is removed but a CR stays in the text. Positions count the bytes in the file, not
    // those returned: the x line gives 1023 characters yet moves on by 5001.
    const std::vector<Line> wanted = {
        {"a\r", 3},
        {"", 4},
        {"bb", 7},
        {std::string(1023, 'x'), 7 + 5001}, // cut to 1023 characters, the rest passed over
        {std::string(1023, 'y'), 7 + 5001 + 1024},
        {"last", static_cast<int64_t>(text.size())},
    };
    // With 64 or 100 bytes a single line spans many refills; 1 << 20 takes in the whole file of
    // 6036 bytes at once.
    for (std::size_t bufferBytes : {64, 100, 1024, 1 << 20}) {
        std::vector<Line> lines = ReadAll(name, 0, bufferBytes);
        ASSERT_EQ(lines.size(), wanted.size()) << bufferBytes;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_EQ(lines[i].text, wanted[i].text) << bufferBytes << " line " << i;
            EXPECT_EQ(lines[i].positionAfter, wanted[i].positionAfter) << bufferBytes << " line " << i;
        }
    }
    // From a position in the middle, as after a seek to a block.
    std::vector<Line> tail = ReadAll(name, 4, 64);
    ASSERT_EQ(tail.size(), 4u);
    EXPECT_EQ(tail[0].text, "bb");
    EXPECT_EQ(tail[0].positionAfter, 7);
}

TEST(CKTextLineReaderTest, EmptyFileAndFileWithoutLineEnds)
{
    lvtest::TempFolder folder;
    std::string empty = folder.File("empty.txt");
    lvtest::WriteWholeFile(empty, "");
    // An empty file gives no line at all, not one empty line.
    EXPECT_TRUE(ReadAll(empty, 0, 64).empty());

    std::string oneLong = folder.File("long.txt");
    lvtest::WriteWholeFile(oneLong, std::string(100000, '7'));
    std::vector<Line> lines = ReadAll(oneLong, 0, 4096);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), CKTextLineReader::kMaxLineChars);
    // The position is the end of the file although 1023 characters were returned: the cut part is
    // still read through, over many refills of 4096 bytes.
    EXPECT_EQ(lines[0].positionAfter, 100000);
}

TEST(CKTextLineReaderTest, PiecesEndAtLineEndsBeforeATagOrAtTheLimit)
{
    lvtest::TempFolder folder;
    // One line of 2500 characters: "<a>" and 1097 'x', then "<b>12.5</b>" at
    // characters 1100 .. 1110, 'y' up to 2500; then a line of exactly 1023
    // characters, a short line of two elements, and a last line without its
    // end.
    std::string longLine = "<a>" + std::string(1097, 'x') + "<b>12.5</b>";
    longLine += std::string(2500 - longLine.size(), 'y');
    const std::string exact(1023, 'z');
    const std::string text = longLine + "\r\n" + exact + "\n<c>1</c><d>2</d>\nend<";
    const std::string name = folder.File("pieces.txt");
    lvtest::WriteWholeFile(name, text);
    // 2500 characters and the CR LF.
    const int64_t firstEnd = 2502;
    const int64_t thirdLine = firstEnd + 1024;
    // A tag character at the start of a piece does not end it, else "<b>12.5" could not come out;
    // the next one does. Unlike Next, NextPiece returns what lies beyond the limit as further
    // pieces. The exact line takes its LF along, so no empty piece follows it.
    const std::vector<Line> wanted = {
        {longLine.substr(0, 1023), 1023},            // at the limit
        {longLine.substr(1023, 1100 - 1023), 1100},  // up to the next tag
        {"<b>12.5", 1107},
        {longLine.substr(1107, 1023), 1107 + 1023},  // "</b>" and 'y' up to the limit
        {longLine.substr(2130) + "\r", firstEnd},    // the rest of the line
        {exact, thirdLine},                          // a whole line at the limit
        {"<c>1", thirdLine + 4},
        {"</c>", thirdLine + 8},
        {"<d>2", thirdLine + 12},
        {"</d>", thirdLine + 17},
        {"end", static_cast<int64_t>(text.size()) - 1},
        {"<", static_cast<int64_t>(text.size())},
    };
    for (std::size_t bufferBytes : {64, 1024, 4096, 1 << 20}) {
        CKFileStream file;
        ASSERT_TRUE(file.Open(name.c_str(), "rb"));
        CKTextLineReader reader(file, 0, bufferBytes);
        std::vector<Line> pieces;
        std::string_view piece;
        while (reader.NextPiece(piece, '<'))
            pieces.push_back({std::string(piece), reader.Position()});
        EXPECT_FALSE(reader.Failed());
        ASSERT_EQ(pieces.size(), wanted.size()) << bufferBytes;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_EQ(pieces[i].text, wanted[i].text) << bufferBytes << " piece " << i;
            EXPECT_EQ(pieces[i].positionAfter, wanted[i].positionAfter) << bufferBytes << " piece " << i;
        }
    }
}

TEST(CKTextLineReaderTest, ABufferKeptAcrossReadersShowsNothingOfAnEarlierFile)
{
    // The buffer is never cleared: what an earlier, longer file left in it
    // must not come out as lines of a shorter one, whose last line has no end.
    lvtest::TempFolder folder;
    std::string longText;
    for (int i = 0; i < 3000; ++i)
        longText += "1.5,2.5\n";
    const std::string longName = folder.File("long.txt");
    const std::string shortName = folder.File("short.txt");
    lvtest::WriteWholeFile(longName, longText);
    lvtest::WriteWholeFile(shortName, "7\n8");

    CKTextLineBuffer buffer;
    // Both sizes are far below the 24,000 bytes of the long file, so its text fills the buffer
    // again and again.
    for (std::size_t bytes : {64, 4096}) {
        buffer.Reserve(bytes);
        std::vector<std::string> lines;
        // The short file comes right after the long one, when the buffer is full of old rows: its
        // final "8" has to end where the bytes read end. The long file then shows that the buffer
        // still serves a larger one.
        for (const std::string* name : {&longName, &shortName, &longName}) {
            CKFileStream file;
            ASSERT_TRUE(file.Open(name->c_str(), "rb"));
            CKTextLineReader reader(file, 0, buffer);
            lines.clear();
            std::string_view line;
            while (reader.Next(line))
                lines.emplace_back(line);
            EXPECT_FALSE(reader.Failed());
            if (name == &shortName) {
                EXPECT_EQ(lines, (std::vector<std::string>{"7", "8"})) << bytes;
                EXPECT_EQ(reader.Position(), 3);
            } else {
                ASSERT_EQ(lines.size(), 3000u) << bytes;
                EXPECT_EQ(lines.back(), "1.5,2.5");
                EXPECT_EQ(reader.Position(), static_cast<int64_t>(longText.size()));
            }
        }
    }
}

} // namespace
