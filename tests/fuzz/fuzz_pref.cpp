// Fuzz target: a preference file read by the game's own loader, from a
// data folder of its own.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "screens/attractmanager.h"
#include "loop/vortuxe.h"

static std::string dir, file;

static void removeDir(void)
{
    remove(file.c_str());
    remove(dir.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (file.empty()) {
        const char *tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp ? tmp : "/tmp") + "/vortuxe-fuzz-pref-XXXXXX";
        if (!mkdtemp(&tmpl[0]))
            abort();
        dir = tmpl;
        file = dir + "/vortuxe.prf";
        setDataDir(dir.c_str());
        atexit(removeDir);
    }
    FILE *f = fopen(file.c_str(), "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
    loadPreference();
    return 0;
}
