// C entry points of the geodetic library. Placeholder until the engine lands: initialisation
// succeeds, every NTv2 call fails with a clear text.
#include "pravix.h"

namespace {
const char* g_error = "";
const char* const kNotBuilt = "NTv2 engine not available";
int32_t notBuilt()
{
    g_error = kNotBuilt;
    return 0;
}
} // namespace

extern "C" {
int32_t setdllinit(void) { return 1; }
int32_t setmultithreading(int32_t) { return 1; }
int32_t setstaticuse(int32_t) { return 1; }
int32_t setstringallocate(int32_t) { return 1; }
int32_t setlanguage(uint16_t) { return 1; }
int32_t seteventloop(int32_t) { return 1; }
int32_t geterrorcode(const char** text) { *text = g_error; return 1; }
int32_t getdllversion(const char** text) { *text = "Pravix 0.0"; return 1; }
int32_t getdisclaimer(const char** text) { *text = "Pravix\nNTv2 engine\n"; return 1; }
int32_t getntvheader(const char*, int32_t, const char**) { return notBuilt(); }
int32_t getntvgridheader(const char*, int32_t, uint16_t, const char**) { return notBuilt(); }
int32_t getntvgridcount(const char*, int32_t, uint16_t*) { return notBuilt(); }
int32_t getntvgridarray(const char*, int32_t, uint16_t, double*, double*, int32_t, uint16_t, uint16_t*) { return notBuilt(); }
int32_t getntvminmaxshift(const char*, int32_t, uint16_t, double*, double*) { return notBuilt(); }
int32_t convntvascii2bin(const char*, const char*) { return notBuilt(); }
int32_t convntvbin2ascii(const char*, const char*) { return notBuilt(); }
int32_t convntvbin2area(const char*, const char*, double, double, double, double) { return notBuilt(); }
int32_t convntvbin2gridexport(const char*, const char*, uint16_t) { return notBuilt(); }
int32_t convntvbin2gridimport(const char*, const char*, uint16_t, uint16_t*, int32_t) { return notBuilt(); }
int32_t setntvbinaryfile(const char*) { return notBuilt(); }
int32_t setntvpolyvalid(int32_t) { return 1; }
int32_t coordtrans4(double, double, uint16_t, uint16_t, double*, double*, uint16_t, uint16_t, uint16_t) { return notBuilt(); }
void pravix_seteventhook(pravix_event_hook, void*) {}
}
