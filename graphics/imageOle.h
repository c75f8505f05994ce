// Module _imageOLE: the object layouts of the COM interfaces IUnknown, IPicture and IStream through
// which the picture loading talks to the platform's stream and picture objects.
//
// Every object begins with a pointer to its class's slot table, and that table is the class's table
// of virtual methods: the methods below are declared in slot order and no class has a virtual
// destructor (it would take slots of its own), so slot n of an object is the n-th method in this
// order under the C++ ABI of the platform (Itanium: the pointer at offset 0, the methods in order of
// declaration, base class first). Each slot method takes the object as its hidden first argument, as
// a COM caller passes it. The same methods are called by name like any other method of the kit.
//
// The kit never makes objects of these classes for itself; their bodies are placeholders: the
// interface query finds nothing, the picture methods are not implemented, and the stream methods are
// not implemented except COPYTO and REVERT, which succeed without doing anything.
//
// An object lives from its creation (count 1) to the RELEASE that brings its count to 0, which gives
// the storage of the whole object back to the heap (no destructor runs: a class derived from these
// holds nothing that needs one). Objects live on the heap only (new IPicture, new IStream): the
// destructor is not public, so neither a variable nor delete outside the classes can end an object
// behind its count.
#pragma once

#include "platform/gdi/gdi.h"

#include <cstdint>

// The COM result code and the three values the placeholders answer.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

using ULONG = std::uint32_t;
using SHORT = std::int16_t;
// A handle as the picture interface passes it (32 bits).
using OLE_HANDLE = UINT;
// The 64-bit integers the stream interface passes by value.
using LARGE_INTEGER = std::int64_t;
using ULARGE_INTEGER = std::uint64_t;

// An interface identifier.
struct IID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};
// The published identifiers of IUnknown and IPicture.
constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IPicture{0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// The statistics record of a stream; the placeholders never look into it.
struct STATSTG;

// CIUNKNOWN2: slots 0 to 2, shared by IPicture and IStream.
class CiUnknown2 {
public:
    // INIT: the object with a reference count of 1.
    CiUnknown2() = default;
    CiUnknown2(const CiUnknown2&) = delete;
    CiUnknown2& operator=(const CiUnknown2&) = delete;

    // Slot 0: sets *result to null and answers E_NOINTERFACE, for every identifier (IUnknown's too).
    virtual HRESULT queryInterface(const IID* riid, void** result);
    // Slot 1: the count plus 1; answers the new count.
    virtual ULONG addRef();
    // Slot 2: the count minus 1; at 0 the object is freed. Answers the new count.
    virtual ULONG release();

    // The reference count.
    std::int32_t _nRefCount = 1;

protected:
    // Only release() ends an object.
    ~CiUnknown2() = default;
};

class IStream;

// IPICTURE: slots 3 to 16; every one answers E_NOTIMPL.
class IPicture : public CiUnknown2 {
public:
    IPicture() = default;

    virtual HRESULT getHandle(OLE_HANDLE* handle);                                             // 3
    virtual HRESULT getHpal(OLE_HANDLE* palette);                                              // 4
    virtual HRESULT getType(SHORT* type);                                                      // 5
    virtual HRESULT getWidth(LONG* width);                                                     // 6 (HIMETRIC)
    virtual HRESULT getHeight(LONG* height);                                                   // 7 (HIMETRIC)
    virtual HRESULT render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc,
                           const RECT* bounds);                                                // 8
    virtual HRESULT setHpal(OLE_HANDLE palette);                                               // 9
    virtual HRESULT getCurDc(HDC* dc);                                                         // 10
    virtual HRESULT selectPicture(HDC dcIn, HDC* dcOut, OLE_HANDLE* bitmapOut);                // 11
    virtual HRESULT getKeepOriginalFormat(BOOL* keep);                                         // 12
    virtual HRESULT putKeepOriginalFormat(BOOL keep);                                          // 13
    virtual HRESULT pictureChanged();                                                          // 14
    virtual HRESULT saveAsFile(IStream* stream, BOOL saveMemCopy, LONG* size);                 // 15
    virtual HRESULT getAttributes(DWORD* attributes);                                          // 16

protected:
    ~IPicture() = default;
};

// ISTREAM: slots 3 to 13; every one answers E_NOTIMPL except copyTo and revert (S_OK).
class IStream : public CiUnknown2 {
public:
    IStream() = default;

    virtual HRESULT read(void* buffer, ULONG count, ULONG* countRead);                                       // 3
    virtual HRESULT write(const void* buffer, ULONG count, ULONG* countWritten);                             // 4
    virtual HRESULT seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition);                     // 5
    virtual HRESULT setSize(ULARGE_INTEGER newSize);                                                         // 6
    virtual HRESULT copyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* countRead,
                           ULARGE_INTEGER* countWritten);                                                    // 7
    virtual HRESULT commit(DWORD flags);                                                                     // 8
    virtual HRESULT revert();                                                                                // 9
    virtual HRESULT lockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType);                 // 10
    virtual HRESULT unlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType);               // 11
    virtual HRESULT stat_(STATSTG* statistics, DWORD flag);                                                  // 12
    virtual HRESULT clone(IStream** stream);                                                                 // 13

protected:
    ~IStream() = default;
};
