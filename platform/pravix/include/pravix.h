/*
 * pravix.h - C interface of the Pravix geodetic library (NTv2 grid files).
 *
 * Texts are UTF-8. Out texts are owned by the library and stay valid until the next call.
 * Every function returns non-zero for success. After a failure, geterrorcode() gives its text.
 * File kind: 0 binary NTv2 (.gsb), 1 ASCII NTv2 (.gsa).
 */
#ifndef PRAVIX_H
#define PRAVIX_H

#include <stdint.h>

#if defined(__GNUC__)
#define PRAVIX_API __attribute__((visibility("default")))
#else
#define PRAVIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library set-up */
PRAVIX_API int32_t setdllinit(void);
PRAVIX_API int32_t setmultithreading(int32_t on);
PRAVIX_API int32_t setstaticuse(int32_t on);
PRAVIX_API int32_t setstringallocate(int32_t on);
/* 1 German, anything else English; English until set. The writers' reasons in the library's texts
 * follow the same setting. */
PRAVIX_API int32_t setlanguage(uint16_t language);
/* While on, long calls hand pending window messages to the hook set by pravix_seteventhook. */
PRAVIX_API int32_t seteventloop(int32_t on);
PRAVIX_API int32_t geterrorcode(const char** text);
PRAVIX_API int32_t getdllversion(const char** text);
PRAVIX_API int32_t getdisclaimer(const char** text);

/* Headers and grid arrays */
PRAVIX_API int32_t getntvheader(const char* file, int32_t kind, const char** text);
/* grid 0: all sub-grids; n: the n-th sub-grid (1-based, file order). */
PRAVIX_API int32_t getntvgridheader(const char* file, int32_t kind, uint16_t grid, const char** text);
PRAVIX_API int32_t getntvgridcount(const char* file, int32_t kind, uint16_t* count);
/* records: count rows of six doubles (south, north, east, west, lat inc, lon inc; degrees, east
 * positive); extent: four doubles (south, north, east, west) of the union of all sub-grids. */
PRAVIX_API int32_t getntvgridarray(const char* file, int32_t kind, uint16_t first, double* records,
                                   double* extent, int32_t reserved, uint16_t count, uint16_t* found);
/* Smallest and largest shift size over all nodes, arc-seconds. */
PRAVIX_API int32_t getntvminmaxshift(const char* file, int32_t kind, uint16_t grid, double* low,
                                     double* high);

/* Conversions and operations */
PRAVIX_API int32_t convntvascii2bin(const char* source, const char* target);
PRAVIX_API int32_t convntvbin2ascii(const char* source, const char* target);
PRAVIX_API int32_t convntvbin2area(const char* source, const char* target, double west, double east,
                                   double south, double north);
PRAVIX_API int32_t convntvbin2gridexport(const char* source, const char* target, uint16_t grid);
PRAVIX_API int32_t convntvbin2gridimport(const char* source, const char* target, uint16_t grid,
                                         uint16_t* newGrid, int32_t mode);

/* Transformation through a loaded binary file */
PRAVIX_API int32_t setntvbinaryfile(const char* file);
PRAVIX_API int32_t setntvpolyvalid(int32_t on);
/* (x, y) longitude/latitude in degrees; system codes 6 / 208 source, 6 / 209 target. */
PRAVIX_API int32_t coordtrans4(double xIn, double yIn, uint16_t kindIn, uint16_t systemIn, double* xOut,
                               double* yOut, uint16_t kindOut, uint16_t systemOut, uint16_t reserved);

/* Event hook the GUI layer installs: called, throttled, during long calls while the event loop is on. */
typedef void (*pravix_event_hook)(void* context);
PRAVIX_API void pravix_seteventhook(pravix_event_hook hook, void* context);

#ifdef __cplusplus
}
#endif

#endif /* PRAVIX_H */
