// The player's files: the folder in HOME, which preference file is used,
// saves that follow links and cope with read-only folders, reads that never
// block.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "savefile.h"
#include "testutil.h"
#include "vortuxe.h"

namespace fs = std::filesystem;

static std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static void put(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary) << text;
}

static size_t entries(const fs::path &d)
{
    return (size_t)std::distance(fs::directory_iterator(d), fs::directory_iterator());
}

static bool save(const fs::path &p, const std::string &text)
{
    return writeFileSafely(p.c_str(), text.data(), text.size());
}

class SaveFile : public ::testing::Test {
  protected:
    fs::path dir, data, home;
    void SetUp() override
    {
        char tmpl[] = "/tmp/vortuxe-save-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        data = dir / "data";
        home = dir / "home";
        fs::create_directories(data);
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        ASSERT_EQ(setDataDir(data.c_str()), 0);
        setPrefFile(NULL);
    }
    void TearDown() override
    {
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // Runs body as a plain user; a machine without one skips.
    void plainUser(const std::function<void()> &body)
    {
        expectAsPlainUser(dir.c_str(), body);
    }
};

TEST_F(SaveFile, ReplacesTheFileAndKeepsItsMode)
{
    fs::path f = dir / "scores";
    ASSERT_TRUE(save(f, "first"));
    EXPECT_EQ(slurp(f), "first");
    fs::permissions(f, fs::perms(0640));
    ASSERT_TRUE(save(f, "second, longer"));
    EXPECT_EQ(slurp(f), "second, longer");
    EXPECT_EQ(fs::status(f).permissions(), fs::perms(0640));
    EXPECT_EQ(entries(dir), 3u) << "no temporary file is left";
}

TEST_F(SaveFile, LinksStayLinksAndTheirFilesAreUpdated)
{
    fs::create_directories(dir / "real");
    put(dir / "real/a", "old");
    struct {
        const char *link;
        const char *target; // the link's text
        const char *real;   // the file that must be written
    } cases[] = {
        {"abs", nullptr, "real/a"},
        {"rel", "real/a", "real/a"},
        {"chain", "rel", "real/a"},
        {"dangling", "real/new", "real/new"},
    };
    std::string abs = (dir / "real/a").string();
    cases[0].target = abs.c_str();
    for (auto &c : cases) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.target, dir / c.link);
        std::string text = std::string("via ") + c.link;
        ASSERT_TRUE(save(dir / c.link, text));
        EXPECT_TRUE(fs::is_symlink(dir / c.link));
        EXPECT_EQ(slurp(dir / c.real), text);
    }
    EXPECT_EQ(entries(dir / "real"), 2u);

    fs::create_symlink("loop", dir / "loop");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save(dir / "loop", "x"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("loop"), std::string::npos);
}

TEST_F(SaveFile, ReadOnlyFolders)
{
    plainUser([&] {
        fs::path ro = dir / "ro";
        fs::create_directories(ro);
        put(ro / "writable", "old");
        put(ro / "locked", "old");
        fs::permissions(ro / "locked", fs::perms(0444));
        fs::create_symlink(ro / "writable", dir / "link");
        fs::permissions(ro, fs::perms(0555));

        // The folder takes no temporary file, the file takes a write in place.
        EXPECT_TRUE(save(ro / "writable", "new"));
        EXPECT_EQ(slurp(ro / "writable"), "new");
        EXPECT_TRUE(save(dir / "link", "via link"));
        EXPECT_EQ(slurp(ro / "writable"), "via link");
        EXPECT_TRUE(fs::is_symlink(dir / "link"));

        // Nothing writable: one line on stderr, the old file as it was.
        for (const char *name : {"locked", "missing"}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(save(ro / name, "new")) << name;
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find((ro / name).string()), std::string::npos) << err;
        }
        EXPECT_EQ(slurp(ro / "locked"), "old");
        EXPECT_EQ(entries(ro), 2u);
        fs::permissions(ro, fs::perms(0755));
    });
}

TEST_F(SaveFile, OnlyRegularFilesAreRead)
{
    put(dir / "plain", "text");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    alarm(20); // a blocking open would hang here
    for (const char *name : {"fifo", "data", "missing"})
        EXPECT_EQ(openRegularFile((dir / name).c_str()), nullptr) << name;
    EXPECT_EQ(openRegularFile("/dev/zero"), nullptr);
    alarm(0);
    FILE *f = openRegularFile((dir / "plain").c_str());
    ASSERT_TRUE(f);
    char buf[8] = {0};
    EXPECT_EQ(fread(buf, 1, sizeof(buf), f), 4u);
    EXPECT_STREQ(buf, "text");
    fclose(f);
}

TEST_F(SaveFile, UserDirNeedsAUsableHome)
{
    put(dir / "afile", "");
    fs::create_directories(dir / "h2");
    put(dir / "h2/.vortuxe", "");
    struct {
        const char *home;
        const char *want; // relative to dir, or nullptr
    } cases[] = {
        {"", nullptr},
        {"relative/home", nullptr},
        {"/afile", nullptr},
        {"/h2", nullptr},        // .vortuxe is a file
        {"/nowhere/x", nullptr}, // HOME itself is missing
        {"/home", "/home/.vortuxe/"},
        {"/home//", "/home/.vortuxe/"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.home);
        std::string h = c.home[0] == '/' ? dir.string() + c.home : c.home;
        setenv("HOME", h.c_str(), 1);
        const char *got = userDir();
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << got;
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(std::string(got), dir.string() + c.want);
        EXPECT_TRUE(fs::is_directory(got));
    }
    unsetenv("HOME");
    EXPECT_EQ(userDir(), nullptr);
}

TEST_F(SaveFile, WhichPreferenceFile)
{
    plainUser([&] {
        std::string inData = (data / "vortuxe.prf").string();
        std::string inHome = (home / ".vortuxe/vortuxe.prf").string();
        struct {
            const char *what;
            bool dataWritable, dataFile, homeFile, haveHome;
            const std::string *want, *fallback;
        } cases[] = {
            {"writable data folder", true, false, true, true, &inData, nullptr},
            {"read-only, nothing saved", false, false, false, true, &inHome, &inData},
            {"read-only, a save at home", false, false, true, true, &inHome, &inData},
            {"read-only, writable file", false, true, false, true, &inData, nullptr},
            {"read-only, writable file, a save at home", false, true, true, true, &inHome, &inData},
            {"read-only, no HOME", false, false, false, false, &inData, nullptr},
        };
        for (auto &c : cases) {
            SCOPED_TRACE(c.what);
            fs::permissions(data, fs::perms(0755));
            fs::remove_all(home / ".vortuxe");
            fs::remove(inData);
            if (c.dataFile)
                put(inData, "");
            if (c.homeFile) {
                fs::create_directories(home / ".vortuxe");
                put(inHome, "");
            }
            if (!c.dataWritable)
                fs::permissions(data, fs::perms(0555));
            if (c.haveHome)
                setenv("HOME", home.c_str(), 1);
            else
                unsetenv("HOME");
            const char *got = prefPath();
            ASSERT_TRUE(got);
            EXPECT_EQ(std::string(got), *c.want);
            const char *fb = prefFallbackPath();
            EXPECT_EQ(fb ? std::string(fb) : "none", c.fallback ? *c.fallback : "none");
        }
        fs::permissions(data, fs::perms(0755));

        setPrefFile("/somewhere/else.prf");
        EXPECT_STREQ(prefPath(), "/somewhere/else.prf");
        EXPECT_EQ(prefFallbackPath(), nullptr);
        setPrefFile("");
        EXPECT_EQ(prefPath(), nullptr);
        setPrefFile(NULL);
        EXPECT_EQ(std::string(prefPath()), inData);
    });
}
