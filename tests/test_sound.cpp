// The sound module against SDL_mixer on the dummy audio driver: sound off,
// a missing effect, the music numbers, a MIDI tune and the effect channels;
// and the shipped effects and modules.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/config.h"
#include "platform/soundmanager.h"
#include "loop/vortuxe.h"

static const char *EFFECTS[CHUNK_NUM] = {
    "shot.wav", "hit.wav", "foedst.wav", "bossdst.wav", "shipdst.wav", "bonus.wav", "extend.wav",
};

static std::vector<unsigned char> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
}

static void copyFile(const std::string &from, const std::string &to)
{
    std::vector<unsigned char> d = readFile(VORTUXE_RUN_DATA + from);
    ASSERT_FALSE(d.empty()) << from;
    std::ofstream out(to, std::ios::binary);
    out.write((const char *)d.data(), d.size());
}

static void run(const std::string &cmd)
{
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// A scratch data folder, its path made long on purpose: the sound paths are
// built from a data path of up to 255 characters.
class Sound : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
        char tmpl[] = "/tmp/vortuxe-sound-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        while (dir.size() < DATAPATH_MAX - 2) {
            size_t n = std::min<size_t>(40, DATAPATH_MAX - 3 - dir.size());
            dir += n ? "/" + std::string(n, 'd') : "d";
        }
        run("mkdir -p '" + dir + "/sounds' '" + dir + "/musics'");
        dir += "/";
        ASSERT_EQ(dir.size(), (size_t)DATAPATH_MAX - 1);
        ASSERT_EQ(setDataDir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        closeSound();
        SDL_Quit();
        run("rm -rf '" + dir.substr(0, strlen("/tmp/vortuxe-sound-XXXXXX")) + "'");
    }

    void addEffects(int count)
    {
        for (int i = 0; i < count; i++)
            copyFile(std::string("sounds/") + EFFECTS[i], dir + "sounds/" + EFFECTS[i]);
    }

    // Leaves exactly one module in the folder.
    void onlyModule(const char *name)
    {
        run("rm -f '" + dir + "musics/'*.mod");
        copyFile(std::string("musics/") + name, dir + "musics/" + name);
    }
};

TEST_F(Sound, OffDoesNothingAndSaysNothing)
{
    addEffects(CHUNK_NUM);
    onlyModule("stg0.mod");
    testing::internal::CaptureStderr();
    playChunk(0);
    playMusic(0);
    stopMusic();
    fadeMusic();
    closeSound();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(useAudio, 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// bonus.wav is missing: the five before it load, extend.wav is not tried,
// one line names the missing file, and the game runs silently.
TEST_F(Sound, MissingEffectTurnsSoundOff)
{
    addEffects(5);
    onlyModule("stg0.mod");
    testing::internal::CaptureStderr();
    initSound();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Couldn't load: " + dir + "sounds/bonus.wav\n");
    EXPECT_EQ(useAudio, 0);

    playChunk(3);
    playMusic(0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(Sound, MusicNumberPicksTheModule)
{
    addEffects(CHUNK_NUM);
    initSound();
    ASSERT_EQ(useAudio, 1);
    struct {
        const char *present;
        int number;
        int plays;
    } cases[] = {
        {"stg7.mod", 9, 1}, {"stg7.mod", 7, 1}, {"stg0.mod", 9, 0},
        {"stg0.mod", 0, 1}, {"stg3.mod", 3, 1}, {"stg3.mod", 4, 0},
    };
    for (auto &c : cases) {
        onlyModule(c.present);
        playMusic(c.number);
        EXPECT_EQ(Mix_PlayingMusic(), c.plays) << c.present << " for " << c.number;
    }

    // A module that is missing or damaged leaves silence, said once; the
    // next one plays.
    onlyModule("stg1.mod");
    {
        std::ofstream bad(dir + "musics/stg5.mod", std::ios::binary);
        bad << std::string(600, '\x7f');
    }
    for (int n : {2, 5}) {
        testing::internal::CaptureStderr();
        playMusic(n);
        playMusic(n);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Mix_PlayingMusic(), 0) << n;
        std::string want = "Couldn't play music " + dir + "musics/stg" + std::to_string(n) + ".mod: ";
        EXPECT_EQ(err.rfind(want, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    playMusic(1);
    EXPECT_EQ(Mix_PlayingMusic(), 1);

    fadeMusic();
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);
    playMusic(1);
    stopMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// The options file's volumes reach the mixer on its 0-128 scale; without
// the file both stay at the mixer's full volume.
TEST_F(Sound, VolumesComeFromTheOptions)
{
    addEffects(CHUNK_NUM);
    static const int CASES[][4] = {{100, 100, 128, 128}, {50, 0, 64, 0}, {0, 75, 0, 96}};
    for (const auto &c : CASES) {
        resetConfig();
        config.musicVolume = c[0];
        config.effectsVolume = c[1];
        initSound();
        ASSERT_EQ(useAudio, 1);
        EXPECT_EQ(Mix_VolumeMusic(-1), c[2]) << c[0];
        for (int ch = 0; ch < CHUNK_NUM; ch++)
            EXPECT_EQ(Mix_Volume(ch, -1), c[3]) << c[1] << " channel " << ch;
        closeSound();
    }
    resetConfig();
}

// A MIDI tune in a module's place, with sound fonts set: SDL_mixer plays it
// through FluidSynth, which the game opens only then.
TEST_F(Sound, MidiTunePlaysThroughFluidSynthOpenedOnDemand)
{
    const char *fonts[] = {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                           "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
    const char *font = NULL;
    for (const char *f : fonts)
        if (!font && access(f, R_OK) == 0)
            font = f;
    if (!font)
        GTEST_SKIP() << "no General MIDI sound font installed";
    int midi = 0;
    for (int i = 0; i < Mix_GetNumMusicDecoders(); i++)
        midi |= strcmp(Mix_GetMusicDecoder(i), "MIDI") == 0;
    if (!midi)
        GTEST_SKIP() << "this SDL_mixer plays no MIDI (the console build's)";
    static const char TUNE[] = "MThd\0\0\0\6\0\0\0\1\0\x60"   // one track, 96 ticks a beat
                               "MTrk\0\0\0\14"                // of 12 bytes:
                               "\0\x90\x3c\x64\x60\x80\x3c\0" // one note
                               "\0\xff\x2f\0";                // and its end
    std::ofstream(dir + "musics/stg0.mod", std::ios::binary).write(TUNE, sizeof(TUNE) - 1);
    addEffects(CHUNK_NUM);
    setenv("SDL_SOUNDFONTS", font, 1);
    initSound();
    unsetenv("SDL_SOUNDFONTS");
    ASSERT_EQ(useAudio, 1);
    playMusic(0);
    EXPECT_EQ(Mix_PlayingMusic(), 1) << Mix_GetError();
    SDL_Delay(200); // the mixer's thread renders a few buffers
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    stopMusic();
}

// Each effect has its own channel: a restart cuts the sound still playing
// there, different effects mix. The long ones keep playing meanwhile.
TEST_F(Sound, EffectsOwnTheirChannels)
{
    addEffects(CHUNK_NUM);
    initSound();
    ASSERT_EQ(useAudio, 1);
    playChunk(3);
    playChunk(3);
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_Playing(3), 1);
    playChunk(4);
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(Mix_Playing(4), 1);

    // Numbers outside the table are ignored.
    playChunk(-1);
    playChunk(CHUNK_NUM);
    EXPECT_EQ(Mix_Playing(-1), 2);
}

// ---- the shipped data ----------------------------------------------------

static int le16(const unsigned char *p)
{
    return p[0] | p[1] << 8;
}
static unsigned int le32(const unsigned char *p)
{
    return le16(p) | (unsigned int)le16(p + 2) << 16;
}

TEST(SoundData, EffectsAreShortMonoWavesThatLoad)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 1, 1024), 0);
    for (const char *name : EFFECTS) {
        std::string path = std::string(VORTUXE_RUN_DATA) + "sounds/" + name;
        std::vector<unsigned char> d = readFile(path);
        ASSERT_GT(d.size(), 44u) << name;
        EXPECT_EQ(memcmp(d.data(), "RIFF", 4), 0) << name;
        EXPECT_EQ(le16(&d[22]), 1) << name << " channels";
        EXPECT_EQ(le32(&d[24]), 22050u) << name << " rate";
        EXPECT_EQ(le16(&d[34]), 16) << name << " bits";
        unsigned int frames = le32(&d[40]) / 2;
        ASSERT_EQ(44 + frames * 2, d.size()) << name;
        EXPECT_LE(frames, 22050u * 5 / 2) << name;
        int peak = 0;
        for (unsigned int i = 0; i < frames; i++)
            peak = std::max(peak, abs((short)le16(&d[44 + i * 2])));
        EXPECT_GT(peak, 1000) << name << " is silent";
        EXPECT_LT(peak, 32000) << name << " clips";

        Mix_Chunk *c = Mix_LoadWAV(path.c_str());
        EXPECT_TRUE(c) << name << ": " << Mix_GetError();
        if (c)
            Mix_FreeChunk(c);
    }
    // Fired seven times a second: it must be over long before the next one.
    std::vector<unsigned char> shot = readFile(std::string(VORTUXE_RUN_DATA) + "sounds/shot.wav");
    EXPECT_LE(le32(&shot[40]) / 2, 22050u / 10);
    Mix_CloseAudio();
    SDL_Quit();
}

// Walks a module's order list as a player does (speed, tempo, pattern break
// and position jump) until it comes back to a row it has played, and
// returns the seconds of music before that repeat; -1 if it never does.
static double repeatSeconds(const std::vector<unsigned char> &d)
{
    int numpos = d[950], numpat = 0;
    for (int i = 0; i < 128; i++)
        numpat = std::max(numpat, d[952 + i] + 1);
    if (d.size() < 1084 + (size_t)numpat * 1024)
        return -1;
    std::map<std::pair<int, int>, double> seen;
    int pos = 0, row = 0, speed = 6, tempo = 125;
    double t = 0.0;
    for (int steps = 0; steps < 100000; steps++) {
        auto at = seen.find({pos, row});
        if (at != seen.end())
            return t - at->second;
        seen[{pos, row}] = t;
        const unsigned char *r = &d[1084 + d[952 + pos] * 1024 + row * 16];
        int jump = -1, brk = -1;
        for (int c = 0; c < 4; c++) {
            int fx = r[c * 4 + 2] & 15, p = r[c * 4 + 3];
            if (fx == 0xF && p)
                (p < 32 ? speed : tempo) = p;
            if (fx == 0xB)
                jump = p;
            if (fx == 0xD)
                brk = (p >> 4) * 10 + (p & 15);
        }
        t += speed * 2.5 / tempo;
        if (jump >= 0 || brk >= 0) {
            pos = jump >= 0 ? jump : pos + 1;
            row = brk >= 0 ? brk : 0;
        } else if (++row == 64) {
            pos++;
            row = 0;
        }
        if (pos >= numpos)
            pos = 0;
    }
    return -1;
}

TEST(SoundData, ModulesLoadAndPlayAMinuteBeforeRepeating)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 1, 1024), 0);
    std::vector<std::vector<unsigned char>> seen;
    for (int i = 0; i < 8; i++) {
        std::string path = std::string(VORTUXE_RUN_DATA) + "musics/stg" + std::to_string(i) + ".mod";
        std::vector<unsigned char> d = readFile(path);
        ASSERT_GT(d.size(), 1084u) << path;
        EXPECT_EQ(memcmp(&d[1080], "M.K.", 4), 0) << path;
        EXPECT_GE(repeatSeconds(d), 60.0) << path;
        for (auto &other : seen)
            EXPECT_NE(other, d) << path << " is a copy of an earlier tune";
        seen.push_back(d);

        Mix_Music *m = Mix_LoadMUS(path.c_str());
        ASSERT_TRUE(m) << path << ": " << Mix_GetError();
        EXPECT_EQ(Mix_PlayMusic(m, -1), 0) << path;
        EXPECT_EQ(Mix_PlayingMusic(), 1) << path;
        Mix_HaltMusic();
        Mix_FreeMusic(m);
    }
    Mix_CloseAudio();
    SDL_Quit();
}
