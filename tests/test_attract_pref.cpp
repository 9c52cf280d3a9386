// The preference file: its interleaved word order, the defaults, files that
// are not this game's (kept, never written over), failed saves, and the
// places it is kept in.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screens/attractmanager.h"
#include "base/savefile.h"
#include "testutil.h"
#include "loop/vortuxe.h"

namespace fs = std::filesystem;

class Pref : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/vortuxe-pref-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        useDir(dir);
        setPrefFile(NULL);
        setenv("HOME", (dir / "home").c_str(), 1);
        loadPreference(); // nothing there: the defaults, and saves on again
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Runs body as a plain user, so read-only modes hold; skips without one.
    void plainUser(const std::function<void()> &body) { expectAsPlainUser(dir.c_str(), body); }
    void useDir(const fs::path &d) { ASSERT_EQ(setDataDir(d.c_str()), 0); }
    fs::path file() const { return dir / "vortuxe.prf"; }

    void writeWords(const std::vector<int> &w)
    {
        FILE *f = fopen(file().c_str(), "wb");
        ASSERT_TRUE(f);
        if (!w.empty())
            fwrite(w.data(), sizeof(int), w.size(), f);
        fclose(f);
    }
    std::vector<int> readWords()
    {
        std::ifstream in(file(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int> w(bytes.size() / sizeof(int));
        memcpy(w.data(), bytes.data(), w.size() * sizeof(int));
        return w;
    }
    // A valid file whose values tell their index apart from the defaults.
    static std::vector<int> validWords(int lastCell)
    {
        for (int i = 0; i < HISCORE_NUM; i++)
            hiScore[i] = 7000 + i;
        hiScore[HISCORE_LAST_CELL] = lastCell;
        std::vector<int> w;
        w.push_back(PREF_VERSION);
        for (int s = 0; s < 10; s++) {
            w.push_back(hiScore[s]);
            for (int n = 0; n < 10; n++)
                w.push_back(hiScore[14 + 10 * s + n]);
        }
        for (int i = 10; i < 14; i++)
            w.push_back(hiScore[i]);
        w.push_back(lastCell);
        return w;
    }
    static void expectDefaults()
    {
        for (int i = 0; i < 14; i++)
            EXPECT_EQ(hiScore[i], 100000) << i;
        for (int i = 14; i < 114; i++)
            EXPECT_EQ(hiScore[i], 10000) << i;
        EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 0);
    }
    static void scramble()
    {
        for (int i = 0; i < HISCORE_NUM; i++)
            hiScore[i] = -5;
    }
};

TEST_F(Pref, SaveWritesTheInterleavedOrderAndLoadRestoresIt)
{
    std::vector<int> want = validWords(9); // also fills hiScore
    savePreference();
    EXPECT_EQ(fs::file_size(file()), 464u);
    EXPECT_EQ(readWords(), want);
    EXPECT_FALSE(fs::exists(dir / "vortuxe.prf.tmp"));

    scramble();
    loadPreference();
    for (int i = 0; i < HISCORE_NUM; i++)
        EXPECT_EQ(hiScore[i], i == HISCORE_LAST_CELL ? 9 : 7000 + i) << i;
}

TEST_F(Pref, MissingFileGivesDefaultsAndIsNotCreatedByLoading)
{
    scramble();
    loadPreference();
    expectDefaults();
    EXPECT_FALSE(fs::exists(file()));
    savePreference();
    std::vector<int> w = readWords();
    ASSERT_EQ(w.size(), 116u);
    EXPECT_EQ(w[0], 50);
}

// A file that is not this game's (another version, damaged, unreadable) is
// never written over: it is set aside as vortuxe.prf.bad and the scores
// start from the defaults; with an older .bad in the way it stays where it
// is and nothing is saved. One line says which.
TEST_F(Pref, ForeignFilesAreKept)
{
    struct {
        const char *what;
        std::vector<int> words;
        int bytes; // a byte more (1) or less (-1) than the words
        const char *said;
    } cases[] = {
        {"version 49", {}, 0, "is of version 49, this game's is 50"},
        {"version 51", {}, 0, "is of version 51, this game's is 50"},
        {"empty", {}, 0, "is damaged (0 bytes long, not 464)"},
        {"only the version", {PREF_VERSION}, 0, "is damaged (4 bytes long, not 464)"},
        {"60 words", {}, 0, "is damaged (240 bytes long, not 464)"},
        {"one word short", {}, 0, "is damaged (460 bytes long, not 464)"},
        {"one word long", {}, 0, "is damaged (468 bytes long, not 464)"},
        {"one byte long", {}, 1, "is damaged (465 bytes long, not 464)"},
        {"one byte short", {}, -1, "is damaged (463 bytes long, not 464)"},
    };
    cases[0].words = validWords(3);
    cases[0].words[0] = 49;
    cases[1].words = validWords(3);
    cases[1].words[0] = 51;
    cases[4].words = validWords(3);
    cases[4].words.resize(60);
    cases[5].words = validWords(3);
    cases[5].words.pop_back();
    cases[6].words = validWords(3);
    cases[6].words.push_back(0);
    cases[7].words = validWords(3);
    cases[8].words = validWords(3);
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "vortuxe.prf.bad");
        writeWords(c.words);
        size_t size = c.words.size() * sizeof(int) + c.bytes;
        fs::resize_file(file(), size);
        scramble();
        testing::internal::CaptureStderr();
        loadPreference();
        std::string err = testing::internal::GetCapturedStderr();
        expectDefaults();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(std::string(c.said) + ": kept as"), std::string::npos) << err;
        EXPECT_NE(err.find("kept as " + (dir / "vortuxe.prf.bad").string()), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(file()));
        std::ifstream in(dir / "vortuxe.prf.bad", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.size(), size);
        // The session's scores are saved in a file of their own.
        savePreference();
        EXPECT_EQ(readWords().size(), 116u);
    }

    // An older .bad in the way: the new foreign file stays, nothing saved.
    std::vector<int> newer = validWords(5);
    newer[0] = 51;
    writeWords(newer);
    testing::internal::CaptureStderr();
    loadPreference();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("left as it is; this session's scores are not saved"), std::string::npos) << err;
    hiScore[0] = 999999;
    savePreference();
    EXPECT_EQ(readWords(), newer);

    // Unreadable for its owner: the same.
    plainUser([&] {
        fs::remove(dir / "vortuxe.prf.bad");
        writeWords(validWords(2));
        fs::permissions(file(), fs::perms(0));
        testing::internal::CaptureStderr();
        loadPreference();
        std::string e = testing::internal::GetCapturedStderr();
        EXPECT_NE(e.find("cannot be read (Permission denied): kept as"), std::string::npos) << e;
        expectDefaults();
        fs::permissions(dir / "vortuxe.prf.bad", fs::perms(0644));
        scramble();
        setPrefFile((dir / "vortuxe.prf.bad").c_str());
        loadPreference();
        EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 2);
    });
}

TEST_F(Pref, LastCellOutsideTheGameCellsStartsOnCellZero)
{
    for (int cell : {14, 15, -1, 99999}) {
        writeWords(validWords(cell));
        scramble();
        loadPreference();
        EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 0) << cell;
        EXPECT_EQ(hiScore[5], 7005) << "the bests are kept";
        EXPECT_EQ(hiScore[113], 7113);
    }
    writeWords(validWords(13));
    loadPreference();
    EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 13);
}

TEST_F(Pref, UnwritablePlacesSayWhyAndKeepMemory)
{
    // No data folder and no HOME: nothing is written anywhere, one line says
    // so, and memory stays.
    validWords(4);
    unsetenv("HOME");
    useDir(dir / "missing");
    testing::internal::CaptureStderr();
    savePreference();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("vortuxe.prf"), std::string::npos) << err;
    EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 4);

    // A directory where the file should be: left alone, no stray temporary
    // file, one line on stderr, and loading from it gives the defaults.
    useDir(dir);
    fs::create_directory(file());
    testing::internal::CaptureStderr();
    savePreference();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_directory(file()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    loadPreference();
    expectDefaults();
}

TEST_F(Pref, LeftoverTemporaryNamesDoNotStopSaves)
{
    validWords(6);
    savePreference();
    // A directory and a file at the names a save might pick.
    fs::create_directory(dir / "vortuxe.prf.tmp");
    std::ofstream(dir / "vortuxe.prf.XXXXXX") << "x";
    for (int i = 0; i < HISCORE_NUM; i++)
        hiScore[i] = 1;
    testing::internal::CaptureStderr();
    savePreference();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readWords()[1], 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

// The installs that used to lose scores: a read-only data folder, a linked
// preference file, a read-only folder holding a writable file; and a FIFO
// in the file's place, which used to block start-up.
TEST_F(Pref, ReadOnlyDataFolderKeepsScoresAtHome)
{
    plainUser([&] {
        fs::create_directories(dir / "home");
        std::vector<int> old = validWords(7);
        writeWords(old);
        fs::permissions(file(), fs::perms(0444));
        fs::permissions(dir, fs::perms(0555));
        // No save at home yet: the data folder's scores are read.
        scramble();
        loadPreference();
        EXPECT_EQ(hiScore[5], 7005);
        EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 7);
        hiScore[5] = 123456;
        testing::internal::CaptureStderr();
        savePreference();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        fs::path atHome = dir / "home/.vortuxe/vortuxe.prf";
        EXPECT_EQ(fs::file_size(atHome), 464u);
        // From now on the save at home is read first.
        scramble();
        loadPreference();
        EXPECT_EQ(hiScore[5], 123456);
        EXPECT_EQ(hiScore[50], 7050);
        EXPECT_EQ(readWords(), old);
        fs::permissions(dir, fs::perms(0755));
    });
}

TEST_F(Pref, LinkedFileStaysALink)
{
    fs::create_directories(dir / "real");
    fs::create_symlink("real/scores.prf", file());
    validWords(3);
    savePreference();
    hiScore[0] = 424242;
    savePreference();
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::file_size(dir / "real/scores.prf"), 464u);
    scramble();
    loadPreference();
    EXPECT_EQ(hiScore[0], 424242);
    EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 3);
}

// A writable file in a read-only folder cannot be replaced safely: it is
// read, and the scores are saved at home from then on.
TEST_F(Pref, ReadOnlyFolderWithWritableFileSavesAtHome)
{
    plainUser([&] {
        fs::create_directories(dir / "home");
        std::vector<int> old = validWords(2);
        writeWords(old);
        fs::permissions(dir, fs::perms(0555));
        scramble();
        loadPreference();
        EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 2);
        hiScore[0] = 555;
        testing::internal::CaptureStderr();
        savePreference();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(readWords(), old);
        EXPECT_EQ(fs::file_size(dir / "home/.vortuxe/vortuxe.prf"), 464u);
        scramble();
        loadPreference();
        EXPECT_EQ(hiScore[0], 555);
        fs::permissions(dir, fs::perms(0755));
    });
}

TEST_F(Pref, FifoInTheFilesPlaceIsAbsent)
{
    ASSERT_EQ(mkfifo(file().c_str(), 0644), 0);
    alarm(20); // opening it for reading used to block for good
    scramble();
    loadPreference();
    alarm(0);
    expectDefaults();
    // Not this game's file: left where it is, nothing saved over it.
    savePreference();
    EXPECT_FALSE(fs::is_regular_file(file()));
}

TEST_F(Pref, LongDataPath)
{
    // Near the 255 characters that datapath holds.
    fs::path deep = dir;
    while (deep.string().size() < 200)
        deep /= std::string(40, 'd');
    deep /= std::string(240 - deep.string().size() - 1, 'e');
    fs::create_directories(deep);
    useDir(deep);
    ASSERT_GT(strlen(datapath), 200u);
    std::vector<int> want = validWords(11);
    savePreference();
    ASSERT_TRUE(fs::exists(deep / "vortuxe.prf"));
    scramble();
    loadPreference();
    EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 11);
    EXPECT_EQ(hiScore[50], 7050);
}
