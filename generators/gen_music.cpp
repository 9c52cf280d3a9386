// Composes the eight tunes of the game into the directory given as argv[1]
// as four-channel ProTracker modules ("M.K."): stg0.mod … stg6.mod for the
// stages and stg7.mod for the title.
//
// Every tune is written from the table of songs below: a key, a mode, a
// tempo, three chord progressions and a choice of styles. The composer
// builds a short song form from them (intro, A, B, A', breakdown, B', A),
// with a melody grown from a two-bar motif into eight-bar periods, a bass
// line and a harmony part that follow the chords, and a drum part on one
// channel. The instruments are synthesised here as 8-bit samples. A seeded
// generator makes the choices, so the output is the same on every run.
//
// Channels: 0 melody, 1 harmony, 2 bass, 3 drums. One row is a sixteenth
// note; at speed 6 the tempo command is the tune's beats per minute.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#define TWO_PI 6.283185307179586

// ---- the songs -----------------------------------------------------------

enum { MAJOR, MINOR, DORIAN, MIXOLYDIAN };
enum { HARM_PAD, HARM_ARP, HARM_STAB };
enum { BASS_PULSE, BASS_OCTAVE, BASS_SYNC, BASS_WALK };
enum { DRUM_ROCK, DRUM_DANCE, DRUM_HALF, DRUM_BREAK, DRUM_CALM };
enum { LEAD_SAW, LEAD_SQUARE, LEAD_SOFT, LEAD_PULSE };
enum { CELLS_CALM, CELLS_MID, CELLS_BUSY };

typedef struct {
    int root;  // semitones above the key note
    int minor; // 1 minor triad, 0 major
} Chord;

typedef struct {
    const char *title;
    int key; // pitch class of the key note, 0 = C
    int mode;
    int bpm;
    Chord progA[4], progB[4], progC[4];
    int harmA, harmB;
    int bass;
    int drums;
    int lead;
    int cells;
    int vibrato; // vibrato command parameter for long melody notes
    unsigned int seed;
} Song;

// clang-format off
#define M(r) {r, 0}
#define m(r) {r, 1}

static const Song songs[8] = {
    {"vortuxe - drift", 2, MINOR, 138, {m(0), M(8), M(3), M(10)}, {m(5), M(10), m(0), M(7)},
     {M(8), M(10), m(0), m(0)}, HARM_PAD, HARM_ARP, BASS_PULSE, DRUM_ROCK, LEAD_SAW, CELLS_MID, 0x34, 11},
    {"vortuxe - skyline", 7, MAJOR, 128, {M(0), M(7), m(9), M(5)}, {m(9), M(5), M(0), M(7)},
     {M(5), M(7), m(4), m(9)}, HARM_STAB, HARM_PAD, BASS_OCTAVE, DRUM_DANCE, LEAD_SQUARE, CELLS_MID, 0x44, 23},
    {"vortuxe - undertow", 9, MINOR, 146, {m(0), m(5), M(10), M(3)}, {M(8), M(10), M(7), m(0)},
     {m(5), m(0), M(8), M(7)}, HARM_ARP, HARM_PAD, BASS_SYNC, DRUM_BREAK, LEAD_PULSE, CELLS_BUSY, 0x35, 37},
    {"vortuxe - tidewire", 4, DORIAN, 118, {m(0), M(5), M(10), m(0)}, {M(3), M(5), m(7), M(5)},
     {M(10), M(3), M(5), m(0)}, HARM_STAB, HARM_ARP, BASS_SYNC, DRUM_HALF, LEAD_SOFT, CELLS_MID, 0x43, 41},
    {"vortuxe - highsun", 5, MIXOLYDIAN, 150, {M(0), M(10), M(5), M(0)}, {m(2), M(5), M(10), M(0)},
     {m(7), M(10), M(5), M(0)}, HARM_PAD, HARM_STAB, BASS_OCTAVE, DRUM_ROCK, LEAD_SQUARE, CELLS_BUSY, 0x34, 53},
    {"vortuxe - ironfall", 7, MINOR, 156, {m(0), M(3), M(10), m(5)}, {M(8), M(3), M(10), M(7)},
     {m(5), M(8), M(7), M(7)}, HARM_ARP, HARM_STAB, BASS_PULSE, DRUM_DANCE, LEAD_SAW, CELLS_BUSY, 0x35, 67},
    {"vortuxe - overload", 11, MINOR, 168, {m(0), m(0), M(8), M(10)}, {m(5), M(7), m(0), M(8)},
     {M(3), M(10), M(8), M(7)}, HARM_ARP, HARM_PAD, BASS_SYNC, DRUM_BREAK, LEAD_PULSE, CELLS_BUSY, 0x36, 71},
    {"vortuxe - title", 3, MAJOR, 100, {M(0), m(9), M(5), M(7)}, {M(5), M(0), m(2), M(7)},
     {m(9), m(4), M(5), M(7)}, HARM_PAD, HARM_ARP, BASS_WALK, DRUM_CALM, LEAD_SOFT, CELLS_CALM, 0x33, 83},
};
// clang-format on

#undef M
#undef m

static const int scales[4][7] = {
    {0, 2, 4, 5, 7, 9, 11},
    {0, 2, 3, 5, 7, 8, 10},
    {0, 2, 3, 5, 7, 9, 10},
    {0, 2, 4, 5, 7, 9, 10},
};

// Rhythm cells: the durations (rows) of the notes of half a bar, a negative
// duration is a rest, 0 ends the cell.
#define CELL_LEN 6
static const int calmCells[][CELL_LEN] = {
    {8}, {4, 4}, {6, 2}, {2, 2, 4}, {4, 2, 2}, {-4, 4},
};
static const int midCells[][CELL_LEN] = {
    {4, 4}, {2, 2, 4}, {4, 2, 2}, {3, 3, 2}, {2, 2, 2, 2}, {6, 2}, {2, 4, 2},
};
static const int busyCells[][CELL_LEN] = {
    {2, 2, 2, 2}, {2, 2, 4}, {3, 3, 2}, {1, 1, 2, 4}, {2, 4, 2}, {4, 2, 2}, {-2, 2, 2, 2},
};
static const int endCells[][CELL_LEN] = {
    {8},
    {2, 6},
    {4, -4},
    {6, -2},
};

// Scale steps between melody notes, stepwise motion most likely.
static const int melodySteps[] = {-1, -1, -1, 1, 1, 1, -2, 2, 2, 0, 3, -3, -2, 4};

// Drum bars: K kick, S snare, s ghost snare, H hat, h soft hat.
static const char *drumBars[] = {
    "K.H.S.H.K.KHS.HH", // rock
    "K.H.S.H.K.H.S.HK", // dance
    "K.h.H.h.S.h.HKh.", // half time
    "K.H.S.HK.KH.S.Hs", // breakbeat
    "K.h.h.h.S.h.h.hh", // calm
};
static const char FILL_BAR[] = "K.H.S.H.SsSsSSSS";
static const char INTRO_HATS[] = "h.h.h.h.h.h.h.hH";
static const char SPARSE_HATS[] = "h...h...h...h.h.";

// ---- module layout -------------------------------------------------------

#define ROWS 64
#define CHANNELS 4
#define SAMPLE_SLOTS 31
#define MAX_PATTERNS 64
#define NOTES 36

enum { CH_LEAD, CH_HARM, CH_BASS, CH_DRUM };
enum {
    SMP_NONE,
    SMP_LEAD,
    SMP_PLUCK,
    SMP_BASS,
    SMP_PADMAJ,
    SMP_PADMIN,
    SMP_KICK,
    SMP_SNARE,
    SMP_HAT,
    SMP_COUNT
};

enum {
    FX_VIBRATO = 0x4,
    FX_VOLSLIDE = 0xA,
    FX_BREAK = 0xD,
    FX_VOLUME = 0xC,
    FX_EXTENDED = 0xE,
    FX_SPEED = 0xF
};

// ProTracker periods, C-1 … B-3, finetune 0.
static const int periods[NOTES] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

typedef struct {
    int note; // 0 … 35, or -1
    int sample;
    int fx, param;
} Cell;

typedef struct {
    Cell cell[ROWS][CHANNELS];
} Pattern;

typedef struct {
    const char *name;
    std::vector<signed char> data;
    int volume;
    int loopStart, loopLen; // bytes; loopLen 0 = no loop
} Sample;

static Pattern patterns[MAX_PATTERNS];
static int numPatterns;
static Sample samples[SMP_COUNT];

// Default volumes balance the parts against each other.
#define VOL_LEAD 44
#define VOL_PLUCK 34
#define VOL_BASS 50
#define VOL_PAD 30
// Every volume is scaled by this on writing, so that the four channels at
// their loudest leave headroom for the sound effects mixed on top.
#define MASTER_PERCENT 70

static int master(int vol)
{
    return vol * MASTER_PERCENT / 100;
}

// ---- generator -----------------------------------------------------------

static unsigned int rngState;

static int rnd(int n)
{
    rngState = rngState * 1103515245u + 12345u;
    return (int)((rngState >> 16) % (unsigned int)n);
}

static float noise(void)
{
    rngState = rngState * 1664525u + 1013904223u;
    return (float)((rngState >> 8) & 0xffff) / 32768.0f - 1.0f;
}

// ---- instruments ---------------------------------------------------------
//
// Melodic samples hold whole cycles: 32 samples per cycle sound C at note
// C-2 (the lead and pluck), 64 an octave lower (bass and pads).

static signed char toByte(double v)
{
    long s = lrint(v * 127.0);
    if (s > 127)
        s = 127;
    if (s < -127)
        s = -127;
    return (signed char)s;
}

static void storeSample(int slot, const char *name, const std::vector<double> &v, int volume,
                        int loopStart, int loopLen)
{
    double top = 0.0;
    for (double x : v)
        top = fmax(top, fabs(x));
    Sample *s = &samples[slot];
    s->name = name;
    s->data.resize(v.size());
    for (size_t i = 0; i < v.size(); i++)
        s->data[i] = toByte(top > 0.0 ? v[i] / top : 0.0);
    s->volume = volume;
    s->loopStart = loopStart;
    s->loopLen = loopLen;
}

// Harmonic amplitudes of the lead timbres.
static double leadHarmonic(int timbre, int h)
{
    switch (timbre) {
    case LEAD_SAW:
        return 1.0 / pow(h, 1.15);
    case LEAD_SQUARE:
        return (h & 1) ? 1.0 / pow(h, 1.3) : 0.0;
    case LEAD_PULSE:
        return sin(M_PI * h * 0.25) / h;
    default: // soft: a rounded, flute-like tone
        return h == 1 ? 1.0 : h == 2 ? 0.22 : h == 3 ? 0.1 : 0.0;
    }
}

// The lead: two slightly detuned copies of its wave in a long loop, for a
// slow chorus. 160 cycles against 161 over the loop.
static void makeLead(int timbre)
{
    const int cycles = 160, len = 32 * cycles;
    std::vector<double> v(len);
    for (int i = 0; i < len; i++) {
        double a = (double)i / 32, b = (double)i * (cycles + 1) / len;
        double x = 0.0;
        for (int h = 1; h <= 7; h++)
            x += leadHarmonic(timbre, h) * (sin(TWO_PI * h * a) + 0.6 * sin(TWO_PI * h * b));
        v[i] = x;
    }
    storeSample(SMP_LEAD, "lead", v, VOL_LEAD, 0, len);
}

// A plucked tone whose upper harmonics die first.
static void makePluck(void)
{
    const int len = 4800;
    const double rate = 8287.0; // playback rate at C-2
    std::vector<double> v(len);
    for (int i = 0; i < len; i++) {
        double t = i / rate, ph = (double)i / 32, x = 0.0;
        for (int h = 1; h <= 6; h++)
            x += exp(-t * (2.0 + 2.5 * h)) * sin(TWO_PI * h * ph) / h;
        v[i] = x * (i < 8 ? i / 8.0 : 1.0) * exp(-t * 2.5);
    }
    v[0] = v[1] = 0.0;
    storeSample(SMP_PLUCK, "pluck", v, VOL_PLUCK, 0, 0);
}

// The bass: a bright attack that mellows into a one-cycle loop.
static void makeBass(void)
{
    const int attack = 64 * 24, len = attack + 64;
    static const double mellow[] = {0, 1.0, 0.45, 0.2, 0.08};
    std::vector<double> v(len);
    for (int i = 0; i < len; i++) {
        double env = i < attack ? 1.0 - (double)i / attack : 0.0, ph = (double)i / 64, x = 0.0;
        for (int h = 1; h <= 10; h++) {
            double soft = h <= 4 ? mellow[h] : 0.0;
            x += (soft + (1.0 / h - soft) * env * env) * sin(TWO_PI * h * ph);
        }
        v[i] = x;
    }
    storeSample(SMP_BASS, "bass", v, VOL_BASS, attack, 64);
}

// A chord pad in just intonation: the loop holds whole cycles of every
// tone, each doubled a little sharp so the chord slowly shimmers.
static void makePad(int slot, const char *name, const int *ratio, int loop)
{
    std::vector<double> v(loop);
    int rootCycles = loop / 64;
    for (int i = 0; i < loop; i++) {
        double x = 0.0;
        for (int k = 0; k < 3; k++) {
            int c = rootCycles * ratio[k] / ratio[0];
            for (int d = 0; d < 2; d++) {
                double ph = (double)i * (c + d) / loop;
                x += sin(TWO_PI * ph) + 0.25 * sin(2 * TWO_PI * ph) + 0.08 * sin(3 * TWO_PI * ph);
            }
        }
        x += 0.35 * sin(TWO_PI * (double)i * rootCycles * 2 / loop);
        v[i] = x;
    }
    storeSample(slot, name, v, VOL_PAD, 0, loop);
}

// Drums are made for note C-3, a playback rate of 16574 Hz.
#define DRUM_RATE 16574.0

static void makeKick(void)
{
    int len = (int)(0.3 * DRUM_RATE);
    std::vector<double> v(len);
    double ph = 0.0;
    for (int i = 0; i < len; i++) {
        double t = i / DRUM_RATE;
        ph += TWO_PI * (48.0 + 130.0 * exp(-t / 0.03)) / DRUM_RATE;
        v[i] = sin(ph) * exp(-t / 0.11) + (i < 40 ? 0.3 * noise() * (1.0 - i / 40.0) : 0.0);
    }
    v[0] = v[1] = 0.0;
    storeSample(SMP_KICK, "kick", v, 64, 0, 0);
}

static void makeSnare(void)
{
    int len = (int)(0.2 * DRUM_RATE);
    std::vector<double> v(len);
    double lp = 0.0;
    for (int i = 0; i < len; i++) {
        double t = i / DRUM_RATE;
        lp += 0.55 * (noise() - lp);
        v[i] = 0.6 * sin(TWO_PI * 185.0 * t) * exp(-t / 0.035) + lp * 1.4 * exp(-t / 0.055);
    }
    v[0] = v[1] = 0.0;
    storeSample(SMP_SNARE, "snare", v, 52, 0, 0);
}

static void makeHat(void)
{
    int len = (int)(0.05 * DRUM_RATE);
    std::vector<double> v(len);
    double lp = 0.0;
    for (int i = 0; i < len; i++) {
        double t = i / DRUM_RATE, n = noise();
        lp += 0.35 * (n - lp);
        v[i] = (n - lp) * exp(-t / 0.012);
    }
    v[0] = v[1] = 0.0;
    storeSample(SMP_HAT, "hat", v, 40, 0, 0);
}

static void makeInstruments(const Song *s)
{
    static const int majorRatio[] = {4, 5, 6}, minorRatio[] = {10, 12, 15};
    makeLead(s->lead);
    makePluck();
    makeBass();
    makePad(SMP_PADMAJ, "pad major", majorRatio, 64 * 4 * 32);
    makePad(SMP_PADMIN, "pad minor", minorRatio, 64 * 10 * 12);
    rngState = 0x5eed;
    makeKick();
    makeSnare();
    makeHat();
}

// ---- harmony helpers -----------------------------------------------------

static const Song *song;

static int pitchClass(int n)
{
    return ((n % 12) + 12) % 12;
}

static int chordRoot(Chord c)
{
    return pitchClass(song->key + c.root);
}

static int inChord(Chord c, int note)
{
    int d = pitchClass(note - chordRoot(c));
    return d == 0 || d == 7 || d == (c.minor ? 3 : 4);
}

// The mode's scale for one bar, with the chord's own tones put in place of
// the scale tones a semitone away (the raised leading note under a major V).
static void barScale(Chord c, int *in)
{
    for (int i = 0; i < 12; i++)
        in[i] = 0;
    for (int i = 0; i < 7; i++)
        in[pitchClass(song->key + scales[song->mode][i])] = 1;
    for (int k = 0; k < 12; k++) {
        if (!inChord(c, k) || in[k])
            continue;
        if (in[pitchClass(k - 1)] && !inChord(c, k - 1))
            in[pitchClass(k - 1)] = 0;
        else if (in[pitchClass(k + 1)] && !inChord(c, k + 1))
            in[pitchClass(k + 1)] = 0;
        in[k] = 1;
    }
}

// Moves a note by scale steps.
static int scaleStep(int note, int steps, const int *in)
{
    int dir = steps < 0 ? -1 : 1;
    while (!in[pitchClass(note)])
        note += dir;
    for (int k = 0; k < steps * dir; k++) {
        note += dir;
        while (!in[pitchClass(note)])
            note += dir;
    }
    return note;
}

// The nearest note whose pitch class passes the test, preferring dir.
static int nearest(int note, int dir, int (*ok)(int, const void *), const void *arg)
{
    for (int d = 0; d < 12; d++) {
        if (ok(note + d * dir, arg))
            return note + d * dir;
        if (ok(note - d * dir, arg))
            return note - d * dir;
    }
    return note;
}

static int okChord(int note, const void *arg)
{
    return inChord(*(const Chord *)arg, note);
}

typedef struct {
    Chord chord;
    const int *pcs; // wanted pitch classes relative to the key, -1 ends
} Target;

static int okTargetInChord(int note, const void *arg)
{
    const Target *t = (const Target *)arg;
    if (!inChord(t->chord, note))
        return 0;
    for (const int *p = t->pcs; *p >= 0; p++)
        if (pitchClass(note - song->key) == *p)
            return 1;
    return 0;
}

static int targetExists(const Target *t)
{
    for (int n = 0; n < 12; n++)
        if (okTargetInChord(n, t))
            return 1;
    return 0;
}

// ---- the melody ----------------------------------------------------------

#define SECTION_BARS 8
#define SECTION_ROWS (SECTION_BARS * 16)
#define MAX_NOTES 128

typedef struct {
    int start, len; // rows within the section
    int note;       // lead note number, -1 for a rest
} Note;

typedef struct {
    const int *cell[4]; // rhythm of the four half bars
    int step[32];       // scale steps into each note
} Motif;

typedef struct {
    Note note[MAX_NOTES];
    int count;
} Line;

static const int *pickCell(int set)
{
    switch (set) {
    case CELLS_CALM:
        return calmCells[rnd(sizeof(calmCells) / sizeof(calmCells[0]))];
    case CELLS_BUSY:
        return busyCells[rnd(sizeof(busyCells) / sizeof(busyCells[0]))];
    default:
        return midCells[rnd(sizeof(midCells) / sizeof(midCells[0]))];
    }
}

static void makeMotif(Motif *mo)
{
    for (int i = 0; i < 3; i++)
        mo->cell[i] = pickCell(song->cells);
    mo->cell[3] = endCells[rnd(sizeof(endCells) / sizeof(endCells[0]))];
    for (int i = 0; i < 32; i++)
        mo->step[i] = melodySteps[rnd(sizeof(melodySteps) / sizeof(melodySteps[0]))];
}

static const int TONIC_PCS[] = {0, -1}; // the key note itself
static const int TONIC_TRIAD[] = {0, 3, 4, 7, -1};
static const int HALF_PCS[] = {7, 2, 11, -1}; // an open ending on the dominant

enum { END_FREE, END_HALF, END_TONIC };

// Plays the motif over two bars from 'bar', appending to the line. An answer
// turns the second half of the motif upside down; the last note lands on
// the ending asked for. Returns the last note played.
static int playMotif(Line *ln, const Motif *mo, const Chord *prog, int bar, int prev, int answer,
                     int ending, int lo, int hi)
{
    int row = bar * 16, k = 0, last = prev;
    for (int half = 0; half < 4; half++) {
        const int *cell = mo->cell[half];
        for (int j = 0; j < CELL_LEN && cell[j]; j++, k++) {
            int len = cell[j] < 0 ? -cell[j] : cell[j];
            int b = row / 16;
            Chord c = prog[b % 4];
            int in[12];
            if (cell[j] < 0) {
                Note rest = {row, len, -1};
                ln->note[ln->count++] = rest;
                row += len;
                continue;
            }
            barScale(c, in);
            int st = mo->step[k % 32];
            if (answer && half >= 2)
                st = -st;
            int n = scaleStep(last, st, in);
            if (n > hi || n < lo)
                n = scaleStep(last, -st, in);
            // Notes on the strong beats, and long notes on any beat, are
            // chord tones; the others pass between them on the scale.
            if (row % 8 == 0 || (row % 4 == 0 && len >= 4) || len >= 6)
                n = nearest(n, st < 0 ? -1 : 1, okChord, &c);
            int final = half == 3 && (j + 1 >= CELL_LEN || !cell[j + 1] || cell[j + 1] < 0);
            if (final && ending != END_FREE) {
                Target t = {c, ending == END_TONIC ? TONIC_TRIAD : HALF_PCS};
                if (ending == END_TONIC) {
                    Target tonic = {c, TONIC_PCS};
                    if (targetExists(&tonic))
                        t = tonic;
                }
                if (targetExists(&t))
                    n = nearest(n, 1, okTargetInChord, &t);
                else
                    n = nearest(n, 1, okChord, &c);
            }
            if (n > hi)
                n -= 12;
            if (n < lo)
                n += 12;
            Note nt = {row, len, n};
            ln->note[ln->count++] = nt;
            last = n;
            row += len;
        }
    }
    return last;
}

enum { VAR_EMBELLISH = 1, VAR_OCTAVE = 2, VAR_BUSY = 4 };

// Eight bars: statement, open answer, statement, closed answer.
static void playPeriod(Line *ln, const Motif *mo, const Chord *prog, int center, int variant)
{
    int lo = center - 8, hi = center + 12;
    if (hi > NOTES - 1)
        hi = NOTES - 1;
    int start = nearest(center, 1, okChord, &prog[0]);
    int last = playMotif(ln, mo, prog, 0, start, 0, END_FREE, lo, hi);
    playMotif(ln, mo, prog, 2, last, 1, END_HALF, lo, hi);
    last = playMotif(ln, mo, prog, 4, start, 0, END_FREE, lo, hi);
    playMotif(ln, mo, prog, 6, last, 1, END_TONIC, lo, hi);

    if (variant & VAR_EMBELLISH) {
        // Split some quarter notes into a note and its upper neighbour.
        Line out = {{}, 0};
        for (int i = 0; i < ln->count; i++) {
            Note n = ln->note[i];
            if (n.note >= 0 && n.len == 4 && rnd(2) && out.count < MAX_NOTES - 1) {
                int in[12];
                barScale(prog[(n.start / 16) % 4], in);
                Note a = {n.start, 2, n.note}, b = {n.start + 2, 2, scaleStep(n.note, 1, in)};
                if (b.note > NOTES - 1)
                    b.note = scaleStep(n.note, -1, in);
                out.note[out.count++] = a;
                out.note[out.count++] = b;
            } else if (out.count < MAX_NOTES) {
                out.note[out.count++] = n;
            }
        }
        *ln = out;
    }
    if (variant & VAR_OCTAVE) {
        int top = 0;
        for (int i = 0; i < ln->count; i++)
            if (ln->note[i].note > top)
                top = ln->note[i].note;
        if (top + 12 < NOTES)
            for (int i = 0; i < ln->count; i++)
                if (ln->note[i].note >= 0)
                    ln->note[i].note += 12;
    }
}

// The breakdown's melody: four bars of rest, then long chord tones.
static void playLongTones(Line *ln, const Chord *prog, int center)
{
    static const struct {
        int bar, row, len, tone;
    } plan[] = {
        {4, 0, 16, 1}, {5, 0, 16, 2}, {6, 0, 8, 0}, {6, 8, 8, 1}, {7, 0, 12, 2}, {7, 12, 4, -1},
    };
    Note rest = {0, 64, -1};
    ln->note[ln->count++] = rest;
    for (auto &p : plan) {
        Chord c = prog[p.bar % 4];
        int n = -1;
        if (p.tone >= 0) {
            int r = chordRoot(c);
            int off[] = {0, c.minor ? 3 : 4, 7};
            n = center - 6 + pitchClass(r + off[p.tone] - (center - 6));
        }
        Note nt = {p.bar * 16 + p.row, p.len, n};
        ln->note[ln->count++] = nt;
    }
}

// ---- writing the parts ---------------------------------------------------

static Cell section[SECTION_ROWS][CHANNELS];

static void put(int row, int ch, int note, int smp, int fx, int param)
{
    if (row < 0 || row >= SECTION_ROWS)
        return;
    Cell *c = &section[row][ch];
    if (note >= 0 && note < NOTES) {
        c->note = note;
        c->sample = smp;
    }
    if (fx || param) {
        c->fx = fx;
        c->param = param;
    }
}

static int rowFree(int row, int ch)
{
    return row < SECTION_ROWS && section[row][ch].note < 0 && !section[row][ch].fx;
}

static void writeLine(const Line *ln, int vibrato)
{
    for (int i = 0; i < ln->count; i++) {
        const Note *n = &ln->note[i];
        int end = n->start + n->len;
        if (n->note < 0) {
            if (rowFree(n->start, CH_LEAD))
                put(n->start, CH_LEAD, -1, 0, FX_VOLUME, 0);
            continue;
        }
        // Off-beat notes a little softer than the ones on the beat.
        put(n->start, CH_LEAD, n->note, SMP_LEAD, n->start % 4 ? FX_VOLUME : 0,
            n->start % 4 ? VOL_LEAD - 10 : 0);
        if (n->len >= 6)
            for (int r = n->start + 3; r < end; r++)
                put(r, CH_LEAD, -1, 0, FX_VIBRATO, vibrato);
    }
}

static int padNote(Chord c)
{
    int pc = chordRoot(c);
    return pc >= 7 ? pc : 12 + pc;
}

static int padSample(Chord c)
{
    return c.minor ? SMP_PADMIN : SMP_PADMAJ;
}

static void writeHarmony(int style, const Chord *prog, int bars)
{
    static const int arpOrder[16] = {0, 1, 2, 3, 2, 1, 2, 4, 0, 1, 2, 3, 4, 3, 2, 1};
    static const int stabRows[] = {2, 6, 10, 14};
    for (int b = 0; b < bars; b++) {
        Chord c = prog[b % 4];
        int row = b * 16;
        switch (style) {
        case HARM_PAD:
            // Each bar the chord swells in over two rows.
            put(row, CH_HARM, padNote(c), padSample(c), FX_VOLUME, VOL_PAD / 3);
            put(row + 1, CH_HARM, -1, 0, FX_VOLSLIDE, 0x20);
            put(row + 2, CH_HARM, -1, 0, FX_VOLSLIDE, 0x10);
            break;
        case HARM_ARP: {
            int r = chordRoot(c);
            int tone[5] = {r, r + (c.minor ? 3 : 4), r + 7, r + 12, r + 12 + (c.minor ? 3 : 4)};
            int step = song->bpm >= 140 ? 2 : 1;
            for (int i = 0; i < 16; i += step)
                put(row + i, CH_HARM, tone[arpOrder[i]], SMP_PLUCK, FX_VOLUME,
                    i % 4 ? VOL_PLUCK - 12 : VOL_PLUCK);
            break;
        }
        case HARM_STAB:
            for (int s : stabRows) {
                put(row + s, CH_HARM, padNote(c), padSample(c), FX_VOLUME, VOL_PAD);
                put(row + s + 1, CH_HARM, -1, 0, FX_EXTENDED, 0xC3);
            }
            break;
        }
    }
}

static int bassRoot(Chord c)
{
    return chordRoot(c);
}

static void writeBass(int style, const Chord *prog, int bars, int sparse)
{
    for (int b = 0; b < bars; b++) {
        Chord c = prog[b % 4], next = prog[(b + 1) % 4];
        int r = bassRoot(c), nr = bassRoot(next), row = b * 16;
        int in[12];
        barScale(c, in);
        int approach = nr == r ? r + 7 : scaleStep(nr + 12, -1, in) % 12;
        if (sparse) {
            put(row, CH_BASS, r, SMP_BASS, 0, 0);
            put(row + 12, CH_BASS, r + 12, SMP_BASS, 0, 0);
            continue;
        }
        switch (style) {
        case BASS_PULSE:
            for (int i = 0; i < 16; i += 2) {
                put(row + i, CH_BASS, i == 14 ? approach : r, SMP_BASS, 0, 0);
                put(row + i + 1, CH_BASS, -1, 0, FX_EXTENDED, 0xC3);
            }
            break;
        case BASS_OCTAVE:
            for (int i = 0; i < 16; i += 2)
                put(row + i, CH_BASS, (i / 2) % 2 ? r + 12 : r, SMP_BASS, 0, 0);
            break;
        case BASS_SYNC: {
            static const int rows[] = {0, 3, 6, 8, 12, 14};
            int notes[] = {r, r, r + 12, r, r + 7, approach};
            for (int i = 0; i < 6; i++)
                put(row + rows[i], CH_BASS, notes[i], SMP_BASS, 0, 0);
            put(row + 10, CH_BASS, -1, 0, FX_EXTENDED, 0xC2);
            break;
        }
        default: { // walking, for the calm tune
            static const int rows[] = {0, 6, 8, 12};
            int notes[] = {r, r, r + 7, approach};
            for (int i = 0; i < 4; i++)
                put(row + rows[i], CH_BASS, notes[i], SMP_BASS, 0, 0);
            break;
        }
        }
    }
}

static void writeDrumBar(int bar, const char *pat, int fill)
{
    for (int i = 0; i < 16; i++) {
        int smp, vol;
        switch (pat[i]) {
        case 'K':
            smp = SMP_KICK, vol = 64;
            break;
        case 'S':
            smp = SMP_SNARE, vol = fill ? 30 + i * 2 : 52;
            break;
        case 's':
            smp = SMP_SNARE, vol = fill ? 24 + i * 2 : 22;
            break;
        case 'H':
            smp = SMP_HAT, vol = 30;
            break;
        case 'h':
            smp = SMP_HAT, vol = 18;
            break;
        default:
            continue;
        }
        put(bar * 16 + i, CH_DRUM, 24, smp, FX_VOLUME, vol > 64 ? 64 : vol);
    }
}

// ---- the song form -------------------------------------------------------

enum { SEC_INTRO, SEC_A, SEC_B, SEC_C };

static const struct {
    int kind, variant;
} form[] = {
    {SEC_INTRO, 0}, {SEC_A, 0},
    {SEC_B, 0},     {SEC_A, VAR_EMBELLISH},
    {SEC_C, 0},     {SEC_B, VAR_EMBELLISH | VAR_OCTAVE | VAR_BUSY},
    {SEC_A, 0},
};

static Motif motifA, motifB;

static void clearSection(void)
{
    for (int r = 0; r < SECTION_ROWS; r++)
        for (int c = 0; c < CHANNELS; c++) {
            Cell e = {-1, 0, 0, 0};
            section[r][c] = e;
        }
}

static int composeSection(int kind, int variant, unsigned int seed)
{
    const Chord *prog = kind == SEC_B ? song->progB : kind == SEC_C ? song->progC : song->progA;
    int center = 12 + song->key, bars = kind == SEC_INTRO ? 4 : SECTION_BARS;
    Line line = {{}, 0};
    const char *groove = drumBars[song->drums];
    clearSection();
    rngState = seed;

    switch (kind) {
    case SEC_INTRO:
        put(0, CH_LEAD, -1, 0, FX_VOLUME, 0); // silences a melody held over the loop
        writeHarmony(song->harmA, prog, bars);
        writeBass(song->bass, prog, bars, 1);
        writeDrumBar(1, INTRO_HATS, 0);
        writeDrumBar(2, groove, 0);
        writeDrumBar(3, FILL_BAR, 1);
        break;
    case SEC_A:
    case SEC_B:
        playPeriod(&line, kind == SEC_A ? &motifA : &motifB, prog, kind == SEC_B ? center + 4 : center,
                   variant);
        writeLine(&line, song->vibrato);
        writeHarmony((variant & VAR_BUSY) || kind == SEC_B ? song->harmB : song->harmA, prog, bars);
        writeBass(song->bass, prog, bars, 0);
        for (int b = 0; b < bars; b++)
            writeDrumBar(b,
                         b == bars - 1                   ? FILL_BAR
                         : (variant & VAR_BUSY) && b % 2 ? drumBars[DRUM_BREAK]
                                                         : groove,
                         b == bars - 1);
        break;
    case SEC_C:
        playLongTones(&line, prog, center);
        writeLine(&line, song->vibrato);
        writeHarmony(HARM_ARP, prog, bars);
        writeBass(song->bass, prog, bars, 1);
        for (int b = 0; b < 4; b++)
            writeDrumBar(b, SPARSE_HATS, 0);
        for (int b = 4; b < 7; b++)
            writeDrumBar(b, drumBars[DRUM_HALF], 0);
        writeDrumBar(7, FILL_BAR, 1);
        break;
    }
    return bars;
}

// Copies the composed section into fresh patterns of four bars each.
static void emitSection(int bars)
{
    for (int p = 0; p < bars / 4 && numPatterns < MAX_PATTERNS; p++, numPatterns++)
        for (int r = 0; r < ROWS; r++)
            for (int c = 0; c < CHANNELS; c++)
                patterns[numPatterns].cell[r][c] = section[p * ROWS + r][c];
}

static void clearPattern(Pattern *p)
{
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < CHANNELS; c++) {
            Cell e = {-1, 0, 0, 0};
            p->cell[r][c] = e;
        }
}

static void setCommand(Pattern *p, int row, int fx, int param);

// The intro goes into two half patterns after a first row that only sets
// the speed and tempo. The song's last row breaks to row 1 of the first
// pattern, so the loop skips that row and runs on without a seam.
static void emitIntro(void)
{
    for (int half = 0; half < 2; half++) {
        Pattern *p = &patterns[numPatterns++];
        int first = half ? 0 : 1;
        clearPattern(p);
        for (int r = 0; r < 32; r++)
            for (int c = 0; c < CHANNELS; c++)
                p->cell[first + r][c] = section[half * 32 + r][c];
        setCommand(p, first + 31, FX_BREAK, 0);
    }
}

// Puts a command on the row in the first channel whose command column is
// free, or over the drum channel's volume when none is.
static void setCommand(Pattern *p, int row, int fx, int param)
{
    static const int pref[] = {CH_LEAD, CH_BASS, CH_HARM, CH_DRUM};
    for (int ch : pref)
        if (!p->cell[row][ch].fx && !p->cell[row][ch].param) {
            p->cell[row][ch].fx = fx;
            p->cell[row][ch].param = param;
            return;
        }
    p->cell[row][CH_DRUM].fx = fx;
    p->cell[row][CH_DRUM].param = param;
}

static void composeSong(const Song *s)
{
    song = s;
    numPatterns = 0;
    rngState = s->seed;
    makeMotif(&motifA);
    makeMotif(&motifB);
    for (size_t i = 0; i < sizeof(form) / sizeof(form[0]); i++) {
        // Every A or B section of the same variant is composed alike.
        unsigned int seed = s->seed * 131u + (unsigned int)(form[i].kind * 8 + form[i].variant);
        int bars = composeSection(form[i].kind, form[i].variant, seed);
        if (form[i].kind == SEC_INTRO)
            emitIntro();
        else
            emitSection(bars);
    }
    setCommand(&patterns[0], 0, FX_SPEED, 6);
    setCommand(&patterns[0], 0, FX_SPEED, s->bpm);
    // The end of the order list wraps to the first pattern; row 1 is where
    // the music starts.
    setCommand(&patterns[numPatterns - 1], ROWS - 1, FX_BREAK, 1);
}

// ---- module file ---------------------------------------------------------

static void putName(FILE *f, const char *name, int len)
{
    char buf[32];
    memset(buf, 0, sizeof(buf));
    strncpy(buf, name, len);
    fwrite(buf, 1, len, f);
}

static void putWord(FILE *f, int v)
{
    fputc((v >> 8) & 0xff, f);
    fputc(v & 0xff, f);
}

static int writeModule(const std::string &path, const Song *s)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "gen_music: cannot write %s\n", path.c_str());
        return -1;
    }
    putName(f, s->title, 20);
    for (int i = 1; i <= SAMPLE_SLOTS; i++) {
        const Sample *smp = i < SMP_COUNT ? &samples[i] : NULL;
        if (!smp) {
            putName(f, "", 22);
            putWord(f, 0);
            fputc(0, f);
            fputc(0, f);
            putWord(f, 0);
            putWord(f, 1);
            continue;
        }
        putName(f, smp->name, 22);
        putWord(f, (int)smp->data.size() / 2);
        fputc(0, f); // finetune
        fputc(master(smp->volume), f);
        putWord(f, smp->loopLen ? smp->loopStart / 2 : 0);
        putWord(f, smp->loopLen ? smp->loopLen / 2 : 1);
    }
    fputc(numPatterns, f);
    fputc(0, f); // restart position
    for (int i = 0; i < 128; i++)
        fputc(i < numPatterns ? i : 0, f);
    fwrite("M.K.", 1, 4, f);
    for (int p = 0; p < numPatterns; p++)
        for (int r = 0; r < ROWS; r++)
            for (int c = 0; c < CHANNELS; c++) {
                const Cell *e = &patterns[p].cell[r][c];
                int period = e->note >= 0 ? periods[e->note] : 0;
                int smp = e->note >= 0 ? e->sample : 0;
                fputc((smp & 0xf0) | ((period >> 8) & 0x0f), f);
                fputc(period & 0xff, f);
                int param = e->fx == FX_VOLUME ? master(e->param) : e->param;
                fputc(((smp & 0x0f) << 4) | (e->fx & 0x0f), f);
                fputc(param & 0xff, f);
            }
    for (int i = 1; i < SMP_COUNT; i++)
        fwrite(samples[i].data.data(), 1, samples[i].data.size(), f);
    return fclose(f) == 0 ? 0 : -1;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: gen_music DIR\n");
        return 2;
    }
    for (int i = 0; i < 8; i++) {
        char name[32];
        makeInstruments(&songs[i]);
        composeSong(&songs[i]);
        snprintf(name, sizeof(name), "/stg%d.mod", i);
        if (writeModule(std::string(argv[1]) + name, &songs[i]) < 0)
            return 1;
    }
    return 0;
}
