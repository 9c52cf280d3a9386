// The player's records: the best five of a cell in order, the file read
// back as written, a bad line reported by number and skipped.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "state/records.h"
#include "testutil.h"

// Joins the filled rows in stored order, so one string comparison checks both count and order; an
// empty cell gives "".
static std::string scores(int cell)
{
    std::string s;
    for (int i = 0; i < records.count[cell]; i++)
        s += (i ? "," : "") + std::to_string(records.row[cell][i].score);
    return s;
}

TEST(Records, TheBestFiveOfACellBestFirst)
{
    resetRecords();
    // Each game adds to the rows left by those before it. 2000 enters at index 2, behind 9000 and
    // 7500, and the 0 in fifth place drops out.
    struct {
        int score, place;
        const char *after;
    } games[] = {
        {1880, 0, "1880"},
        {7500, 0, "7500,1880"},
        {0, 2, "7500,1880,0"},
        {1880, 2, "7500,1880,1880,0"}, // an equal score comes after the older game
        {9000, 0, "9000,7500,1880,1880,0"},
        {0, -1, "9000,7500,1880,1880,0"}, // not among the five
        {2000, 2, "9000,7500,2000,1880,1880"},
    };
    for (const auto &g : games) {
        EXPECT_EQ(addRecord(3, g.score, 1, 0), g.place) << g.score;
        EXPECT_EQ(scores(3), g.after) << g.score;
    }
    EXPECT_EQ(recordBest(3), 9000);
    // With no rows the best is -1, since 0 is a score that can be kept.
    EXPECT_EQ(recordBest(4), -1);
    EXPECT_EQ(addRecord(GAME_CELLS, 5, 0, 0), -1);
}

TEST(Records, TheFileReadsBackAndBadLinesAreSkipped)
{
    std::string dir = makeTempDir("records"), path = dir + "/vortuxe.rec";
    resetRecords();
    addRecord(0, 7500, 2, 1767541234);
    addRecord(0, 1880, 0, 1767541300);
    addRecord(13, 42, 9, 0);
    ASSERT_TRUE(saveRecords(path.c_str()));
    Records saved = records;
    resetRecords();
    EXPECT_EQ(loadRecords(path.c_str()), 0);
    // Compares the whole struct, so rows not in use must match after loading too.
    EXPECT_EQ(memcmp(&records, &saved, sizeof(records)), 0);

    // Comment and blank lines are not errors but still count in the numbering, so the three bad
    // lines are 4, 5 and 6.
    writeFile(path, "# comment\n0 100 1 5\n\n14 1 1 1\n0 x 1 1\n0 200 1 6 extra\n3 300 2 7 # ok\n");
    resetRecords();
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadRecords(path.c_str()), 3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path + ":4: not a record"), std::string::npos) << err;
    EXPECT_NE(err.find(path + ":5: "), std::string::npos) << err;
    EXPECT_NE(err.find(path + ":6: "), std::string::npos) << err;
    EXPECT_EQ(scores(0), "100");
    EXPECT_EQ(scores(3), "300");
    EXPECT_EQ(loadRecords((dir + "/none").c_str()), -1);

    char date[32];
    // The expected text is in UTC, so the zone is pinned; the 34 seconds past 15:40 are dropped.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_STREQ(recordDate(1767541234, date, sizeof(date)), "2026-01-04 15:40");
}
