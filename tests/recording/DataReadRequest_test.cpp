/*
 * Checks that a new read request has its options and file facts at zero and an allocated but empty
 * sample array, and that its options, handed to a file reader in one assignment, govern what that
 * reader loads.
 */
#include "recording/DataReadRequest.h"

#include "RecordingFixtures.h"
#include "recording/CKKIQFile.h"

#include <gtest/gtest.h>

namespace {

TEST(DataReadRequestTest, StartsClearedWithAnEmptyArray)
{
    DataReadRequest request;
    EXPECT_EQ(request.partialRead, 0);
    EXPECT_EQ(request.skipByPoints + request.skipByTime + request.readByPoints + request.readByTime, 0);
    EXPECT_EQ(request.skipPoints, 0);
    EXPECT_EQ(request.readPoints, 0);
    EXPECT_EQ(request.skipTime, 0.0);
    EXPECT_EQ(request.readTime, 0.0);
    EXPECT_EQ(request.endOfFile, 0);
    EXPECT_EQ(request.pointsInFile, 0);
    EXPECT_EQ(request.centerFreq, 0.0);
    EXPECT_EQ(request.sampleRate, 0.0);
    EXPECT_TRUE(request.timeOrigin.IsZero());
    ASSERT_NE(request.data, nullptr);
    EXPECT_EQ(request.data->numPoints, 0);
    EXPECT_EQ(request.data->sampleRate, 0.0);
    EXPECT_TRUE(request.data->timeOrigin.IsZero());
}

TEST(DataReadRequestTest, OptionsCopyIntoAReaderAsOneAssignment)
{
    LV_REQUIRE_RECORDING_FIXTURES();
    DataReadRequest request;
    request.partialRead = 1;
    request.skipByPoints = 1;
    request.skipPoints = 2;
    request.readByPoints = 1;
    request.readPoints = 3;
    CKKIQFile kiq;
    // Assigning through the base reference replaces only the reader's options; its samples and
    // header fields are left for ReadFromFile to fill.
    static_cast<CKReadOptions&>(kiq) = request;
    kiq.ReadFromFile(lvtest::Fixture("complete.kiq").c_str());
    EXPECT_EQ(kiq.numPoints, 3);
    // Skipping 2 points at 3,125,000 per second starts the block at 0.64 microseconds.
    EXPECT_DOUBLE_EQ(kiq.startTime, 2 / 3125000.0);
}

} // namespace
