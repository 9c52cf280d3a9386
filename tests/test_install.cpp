// Finding the data from the program file: a run directory, an installed
// prefix reached directly or through a link, and nothing found.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/installdata.h"
#include "loop/vortuxe.h"
#include "testutil.h"

namespace {

std::string root;

void touch(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fclose(f);
}

void mkdirs(const std::string &path)
{
    std::string cmd = "mkdir -p '" + path + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

// root/prefix: bin/vortuxe, share/vortuxe/data/images; root/run:
// vortuxe.dge and data/images beside it, and the prefix's data too;
// root/links/vortuxe -> ../prefix/bin/vortuxe; root/bare/vortuxe alone.
void makeTree(void)
{
    char *real = realpath(makeTempDir("install").c_str(), NULL);
    ASSERT_NE(real, nullptr);
    root = real;
    free(real);
    mkdirs(root + "/prefix/bin");
    mkdirs(root + "/prefix/share/vortuxe/data/images");
    touch(root + "/prefix/bin/vortuxe");
    mkdirs(root + "/run/data/images");
    mkdirs(root + "/run/share/vortuxe/data/images");
    touch(root + "/run/vortuxe.dge");
    mkdirs(root + "/links");
    ASSERT_EQ(symlink("../prefix/bin/vortuxe", (root + "/links/vortuxe").c_str()), 0);
    mkdirs(root + "/bare/share/vortuxe/data"); // no images: not the game's data
    touch(root + "/bare/vortuxe");
}

} // namespace

TEST(InstallData, FoundFromTheRealProgramFile)
{
    makeTree();
    struct {
        std::string exe;
        int found;
        std::string want;
    } cases[] = {
        {root + "/prefix/bin/vortuxe", DATA_INSTALLED, root + "/prefix/share/vortuxe/data/"},
        {root + "/links/vortuxe", DATA_INSTALLED, root + "/prefix/share/vortuxe/data/"},
        {root + "/prefix/bin/../bin/vortuxe", DATA_INSTALLED, root + "/prefix/share/vortuxe/data/"},
        {root + "/run/vortuxe.dge", DATA_RUN_DIR, root + "/run/data/"}, // a run directory comes first
        {root + "/bare/vortuxe", -1, "unchanged/"},
        {root + "/nowhere/vortuxe", -1, "unchanged/"},
    };
    for (auto &c : cases) {
        setDataDir("unchanged");
        EXPECT_EQ(findDataFrom(c.exe.c_str()), c.found) << c.exe;
        EXPECT_EQ(std::string(datapath), c.want) << c.exe;
    }
    EXPECT_EQ(findDataFrom(NULL), -1);

    // haveData tells whether datapath holds the game's images.
    setDataDir((root + "/run/data").c_str());
    EXPECT_TRUE(haveData());
    setDataDir((root + "/bare").c_str());
    EXPECT_FALSE(haveData());
}
