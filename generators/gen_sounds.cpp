// Synthesises the seven sound effects into the directory given as argv[1],
// as 22050 Hz mono 16-bit WAV files. Every sound is built from sine
// oscillators, a seeded noise source and one-pole filters, so the output is
// the same byte for byte on every run.
//
// The shot plays every fourth step (15 times a second) for minutes on end,
// so it sounds almost without a break while the ship fires: it is a soft,
// low, very short blip with no noise at all, mixed well under the music.
// The others may be louder and longer, the boss explosion the biggest.
//
// Levels, the peak each file is scaled to (full scale 1.0), and what they
// come to in play at the default volumes (scripts/mix-levels.sh measures
// it: stage 1, fire held, each source alone through the disk audio driver):
//
//   effect    peak   length  character
//   shot      0.15    45 ms  round blip, 700 -> 330 Hz, no noise
//   hit       0.25    70 ms  dry metallic tick over a short noise burst
//   foedst    0.55   380 ms  thump under closing noise
//   bossdst   0.75   2.2 s   chain of bursts over a long roar
//   shipdst   0.65   1.1 s   falling wail into an explosion
//   bonus     0.35    90 ms  bright two-step blip, a fifth up
//   extend    0.5    850 ms  rising major arpeggio and chord
//
// In play the music stands near -17 dBFS RMS; a stretch of firing puts the
// shot about 12 dB under it (at least 6 dB is the rule) and all effects
// together, hits and explosions included, about 5 dB under it. The game must
// run at its own pace for that measure (vortuxe-sim --real-time): run faster,
// the shots and hits pile up and sound as loud as the music.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#define RATE 22050
#define TWO_PI 6.283185307179586

typedef std::vector<float> Wave;

// ---- building blocks -----------------------------------------------------

static unsigned int noiseSeed;

// White noise in -1 … 1 from a plain LCG, reseeded per sound.
static float noise(void)
{
    noiseSeed = noiseSeed * 1664525u + 1013904223u;
    return (float)((noiseSeed >> 8) & 0xffff) / 32768.0f - 1.0f;
}

static int samples(double seconds)
{
    return (int)(seconds * RATE);
}

// One-pole low-pass step; cutoff in Hz.
static float lowPass(float *state, float in, double cutoff)
{
    double a = 1.0 - exp(-TWO_PI * cutoff / RATE);
    *state += (float)(a * (in - *state));
    return *state;
}

// Adds a sine whose frequency glides exponentially from f0 to f1 with an
// exponential decay of the given time constant, starting at sample 'at'.
static void addSweep(Wave *w, int at, double len, double f0, double f1, double amp, double decay)
{
    int n = samples(len);
    double phase = 0.0;
    for (int i = 0; i < n && at + i < (int)w->size(); i++) {
        double t = (double)i / RATE;
        double f = f0 * pow(f1 / f0, t / len);
        phase += TWO_PI * f / RATE;
        (*w)[at + i] += (float)(amp * sin(phase) * exp(-t / decay));
    }
}

// Adds low-passed noise whose cutoff falls from c0 to c1 while it decays.
static void addRumble(Wave *w, int at, double len, double c0, double c1, double amp, double decay)
{
    int n = samples(len);
    float s1 = 0.0f, s2 = 0.0f;
    for (int i = 0; i < n && at + i < (int)w->size(); i++) {
        double t = (double)i / RATE;
        double c = c0 * pow(c1 / c0, t / len);
        float v = lowPass(&s2, lowPass(&s1, noise(), c), c);
        (*w)[at + i] += (float)(amp * v * exp(-t / decay));
    }
}

// Adds a soft square-ish tone (three odd harmonics) with attack and decay.
static void addTone(Wave *w, int at, double len, double f, double amp, double decay)
{
    int n = samples(len);
    int attack = samples(0.004);
    for (int i = 0; i < n && at + i < (int)w->size(); i++) {
        double t = (double)i / RATE;
        double ph = TWO_PI * f * t;
        double v = sin(ph) + sin(3 * ph) / 5.0 + sin(5 * ph) / 14.0;
        double env = exp(-t / decay);
        if (i < attack)
            env *= (double)i / attack;
        (*w)[at + i] += (float)(amp * v * env);
    }
}

// Short fades at both ends so no sound starts or stops with a click.
static void edges(Wave *w)
{
    int n = (int)w->size();
    int in = samples(0.002), out = samples(0.010);
    for (int i = 0; i < in && i < n; i++)
        (*w)[i] *= (float)i / in;
    for (int i = 0; i < out && i < n; i++)
        (*w)[n - 1 - i] *= (float)i / out;
}

// Scales the sound so its loudest sample reaches peak (0 … 1).
static void normalize(Wave *w, double peak)
{
    float top = 0.0f;
    for (float v : *w)
        top = fmaxf(top, fabsf(v));
    if (top <= 0.0f)
        return;
    for (float &v : *w)
        v = (float)(v * peak / top);
}

// ---- the effects ---------------------------------------------------------

// A round blip falling from 700 to 330 Hz in 45 ms, low-passed.
static Wave makeShot(void)
{
    Wave w(samples(0.045), 0.0f);
    addSweep(&w, 0, 0.045, 700, 330, 1.0, 0.012);
    float s = 0.0f;
    for (float &v : w)
        v = lowPass(&s, v, 2500);
    edges(&w);
    normalize(&w, 0.15);
    return w;
}

// A dry metallic tick: a quick high sweep over a short noise burst.
static Wave makeHit(void)
{
    Wave w(samples(0.07), 0.0f);
    addSweep(&w, 0, 0.07, 1800, 900, 0.8, 0.015);
    addRumble(&w, 0, 0.07, 6000, 2500, 1.2, 0.01);
    edges(&w);
    normalize(&w, 0.25);
    return w;
}

// A small explosion: a thump falling to 50 Hz under closing noise.
static Wave makeFoeDestroyed(void)
{
    Wave w(samples(0.38), 0.0f);
    addSweep(&w, 0, 0.25, 180, 45, 0.9, 0.08);
    addRumble(&w, 0, 0.38, 5000, 300, 2.2, 0.11);
    edges(&w);
    normalize(&w, 0.55);
    return w;
}

// The boss goes in a chain of bursts over a long low roar.
static Wave makeBossDestroyed(void)
{
    static const struct {
        double at, cut, amp;
    } bursts[] = {
        {0.00, 6000, 2.0}, {0.18, 4500, 1.6}, {0.34, 5200, 1.5}, {0.55, 3800, 1.6}, {0.80, 3000, 1.3},
    };
    Wave w(samples(2.2), 0.0f);
    addRumble(&w, 0, 2.2, 1200, 90, 3.0, 0.7);
    addSweep(&w, 0, 1.2, 110, 32, 1.0, 0.45);
    for (auto &b : bursts) {
        addRumble(&w, samples(b.at), 0.6, b.cut, 400, b.amp, 0.14);
        addSweep(&w, samples(b.at), 0.3, 220, 50, 0.5, 0.09);
    }
    edges(&w);
    normalize(&w, 0.75);
    return w;
}

// The ship: a wailing tone that falls two octaves into an explosion.
static Wave makeShipDestroyed(void)
{
    Wave w(samples(1.1), 0.0f);
    int n = samples(0.6);
    double phase = 0.0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / RATE;
        double f = 880 * pow(0.25, t / 0.6) * (1.0 + 0.03 * sin(TWO_PI * 9 * t));
        phase += TWO_PI * f / RATE;
        double v = sin(phase) + 0.35 * sin(2 * phase) + 0.15 * sin(3 * phase);
        w[i] += (float)(0.6 * v * (1.0 - t / 0.6));
    }
    addRumble(&w, 0, 1.1, 4000, 150, 2.4, 0.3);
    addSweep(&w, 0, 0.4, 150, 40, 0.8, 0.15);
    edges(&w);
    normalize(&w, 0.65);
    return w;
}

// A bright two-step blip, a fifth upward.
static Wave makeBonus(void)
{
    Wave w(samples(0.09), 0.0f);
    addTone(&w, 0, 0.04, 1568, 1.0, 0.03);
    addTone(&w, samples(0.035), 0.055, 2349, 1.0, 0.025);
    float s = 0.0f;
    for (float &v : w)
        v = lowPass(&s, v, 6000);
    edges(&w);
    normalize(&w, 0.35);
    return w;
}

// A rising major arpeggio ending on a held chord: the extra-ship jingle.
static Wave makeExtend(void)
{
    static const double notes[] = {523.25, 659.26, 783.99, 1046.5};
    Wave w(samples(0.85), 0.0f);
    for (int i = 0; i < 4; i++)
        addTone(&w, samples(0.08 * i), 0.85 - 0.08 * i, notes[i], i == 3 ? 1.0 : 0.7,
                i == 3 ? 0.25 : 0.12);
    addTone(&w, samples(0.24), 0.61, 659.26, 0.35, 0.25);
    addTone(&w, samples(0.24), 0.61, 783.99, 0.35, 0.25);
    float s = 0.0f;
    for (float &v : w)
        v = lowPass(&s, v, 5000);
    edges(&w);
    normalize(&w, 0.5);
    return w;
}

// ---- output --------------------------------------------------------------

static void put16(FILE *f, int v)
{
    fputc(v & 0xff, f);
    fputc((v >> 8) & 0xff, f);
}

static void put32(FILE *f, unsigned int v)
{
    put16(f, v & 0xffff);
    put16(f, v >> 16);
}

static int writeWav(const std::string &path, const Wave &w)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "gen_sounds: cannot write %s\n", path.c_str());
        return -1;
    }
    unsigned int bytes = (unsigned int)w.size() * 2;
    fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 1); // mono
    put32(f, RATE);
    put32(f, RATE * 2); // bytes per second
    put16(f, 2);        // bytes per frame
    put16(f, 16);       // bits
    fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (float v : w) {
        long s = lrintf(v * 32767.0f);
        if (s > 32767)
            s = 32767;
        if (s < -32768)
            s = -32768;
        put16(f, (int)s);
    }
    return fclose(f) == 0 ? 0 : -1;
}

static const struct {
    const char *name;
    Wave (*make)(void);
} effects[] = {
    {"shot.wav", makeShot},
    {"hit.wav", makeHit},
    {"foedst.wav", makeFoeDestroyed},
    {"bossdst.wav", makeBossDestroyed},
    {"shipdst.wav", makeShipDestroyed},
    {"bonus.wav", makeBonus},
    {"extend.wav", makeExtend},
};

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: gen_sounds DIR\n");
        return 2;
    }
    int seed = 1;
    for (auto &e : effects) {
        noiseSeed = 0x9e3779b9u * (unsigned int)seed++;
        if (writeWav(std::string(argv[1]) + "/" + e.name, e.make()) < 0)
            return 1;
    }
    return 0;
}
