// The options file, $HOME/.vortuxe/vortuxe.cfg: the volumes and which keys
// and pad buttons do what. The game reads it at start-up, and the settings
// menu writes what it changes back into it; without it everything is as
// built in.
#ifndef CONFIG_H
#define CONFIG_H

#include <stddef.h>

#include <string>

// The keys the game reads by default, as SDL key codes (input.cpp checks
// them against SDL's names), so that drivers and tests can script them. The keypad's 8,
// 2, 4 and 6 move too.
#define KEY_PAUSE 13 // Return
#define KEY_QUIT 27  // Escape
#define KEY_UP 273
#define KEY_DOWN 274
#define KEY_RIGHT 275
#define KEY_LEFT 276
#define KEY_FIRE 306 // Left Ctrl
#define KEY_SLOW 308 // Left Alt
// Entries of the key state (SDL's SDLK_LAST): keys holds one per key code.
#define KEY_NUM 323

#define CONFIG_FILE_NAME "vortuxe.cfg"
#define BIND_MAX 8        // keys or buttons one action may have
#define PAD_BUTTON_MAX 32 // pad buttons are numbered 0 to 31
#define VOLUME_MAX 100

// The actions the controls are bound to, the rows of the binding tables.
enum { ACT_UP, ACT_DOWN, ACT_LEFT, ACT_RIGHT, ACT_FIRE, ACT_SLOW, ACT_PAUSE, ACT_QUIT, ACT_NUM };

typedef struct {
    int num;
    short code[BIND_MAX]; // SDL key codes, or pad button numbers
} Binding;

typedef struct {
    int musicVolume, effectsVolume; // 0-100
    Binding key[ACT_NUM];
    Binding pad[ACT_NUM]; // by default none for the directions (the stick and hat steer)
} Config;

extern Config config;

// Back to the built-in volumes and bindings.
void resetConfig(void);
// Applies the options file at path over the current settings. Every bad
// line is one line on standard error, "PATH:LINE: reason", and is skipped;
// the others apply. Returns the number of bad lines, or -1 when the file
// is absent (nothing is said) or cannot be read (one line is said).
int loadConfig(const char *path);
// The player's options file, $HOME/.vortuxe/vortuxe.cfg; NULL without a
// usable HOME. The folder is not made: the game only reads this file.
const char *configPath(void);
// The game's: first the data folder's vortuxe.cfg, the defaults a port
// ships for its device, then the player's, whose settings win.
void loadConfigs(void);

// Writing: the volumes and the fire, slow, pause and quit bindings of
// config, each on its line of the file at path, every other line and
// comment kept (a missing setting is added at the end), atomically.
// Returns success (a failure was one line on standard error).
int saveConfig(const char *path);
// Where the settings are saved: $HOME/.vortuxe/vortuxe.cfg (the folder is
// made), or beside the preference file without a usable HOME; NULL when
// neither exists.
const char *configSavePath(void);
// The text saveConfig writes over a file that held old (NULL: none).
std::string configText(const char *old);

// Binds key code (pad 0) or pad button (pad 1) code as the only one of
// action act, taking it from any other action. Refused, with a short
// reason, when it is another action's only key or button.
int bindControl(int act, int pad, int code, char *why, size_t whyLen);

// SDL's name of a key code ("left ctrl", "z", "[8]"), or NULL for a code
// SDL has no name for.
const char *keyName(int code, char *buf, size_t size);
// The key code of a name as keyName spells it, in any case; -1 if none.
int keyByName(const char *name);

#endif
