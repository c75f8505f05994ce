// The COM object layouts of the picture loading: what each slot answers, called through the
// object's slot table as a COM caller calls it and by name; the slot order; and the reference
// count, whose last RELEASE frees the object (the sanitizer build reports a leak or a use after
// free when it does not).
#include "graphics/imageOle.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A COM caller's view of an object: the pointer at its start names its slot table, and slot n is
// called with the object as the first argument.
using Slot = void (*)();
Slot slotOf(CiUnknown2* object, int n) { return (*reinterpret_cast<Slot**>(object))[n]; }
template <class R, class... A> R callSlot(CiUnknown2* object, int n, A... args)
{
    return reinterpret_cast<R (*)(CiUnknown2*, A...)>(slotOf(object, n))(object, args...);
}

// Slots 0 to 2 as a COM caller calls them.
HRESULT slotQuery(CiUnknown2* o, const IID* id, void** result) { return callSlot<HRESULT>(o, 0, id, result); }
ULONG slotAddRef(CiUnknown2* o) { return callSlot<ULONG>(o, 1); }
ULONG slotRelease(CiUnknown2* o) { return callSlot<ULONG>(o, 2); }

// Every further slot called with arguments of its own signature.
struct SlotCall {
    int slot;
    const char* name; // the method at that slot
    std::function<HRESULT(CiUnknown2*)> call;
};

std::vector<SlotCall> pictureSlots()
{
    static OLE_HANDLE handle = 0;
    static SHORT type = 0;
    static LONG size = 0;
    static HDC dc = nullptr;
    static BOOL flag = FALSE;
    static DWORD attributes = 0;
    static const RECT bounds{};
    return {
        {3, "getHandle", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 3, &handle); }},
        {4, "getHpal", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 4, &handle); }},
        {5, "getType", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 5, &type); }},
        {6, "getWidth", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 6, &size); }},
        {7, "getHeight", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 7, &size); }},
        {8, "render",
         [](CiUnknown2* o) {
             return callSlot<HRESULT, HDC, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, const RECT*>(
                 o, 8, nullptr, 0, 96, 96, -96, 0, 0, 2540, 2540, &bounds);
         }},
        {9, "setHpal", [](CiUnknown2* o) { return callSlot<HRESULT, OLE_HANDLE>(o, 9, 0); }},
        {10, "getCurDc", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 10, &dc); }},
        {11, "selectPicture", [](CiUnknown2* o) { return callSlot<HRESULT, HDC>(o, 11, nullptr, &dc, &handle); }},
        {12, "getKeepOriginalFormat", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 12, &flag); }},
        {13, "putKeepOriginalFormat", [](CiUnknown2* o) { return callSlot<HRESULT, BOOL>(o, 13, TRUE); }},
        {14, "pictureChanged", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 14); }},
        {15, "saveAsFile",
         [](CiUnknown2* o) { return callSlot<HRESULT, IStream*, BOOL, LONG*>(o, 15, nullptr, TRUE, &size); }},
        {16, "getAttributes", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 16, &attributes); }},
    };
}

std::vector<SlotCall> streamSlots()
{
    static char buffer[16] = {};
    static ULONG count = 0;
    static ULARGE_INTEGER position = 0;
    static ULARGE_INTEGER written = 0;
    static IStream* clone = nullptr;
    using U = ULARGE_INTEGER;
    return {
        {3, "read", [](CiUnknown2* o) { return callSlot<HRESULT, void*, ULONG, ULONG*>(o, 3, buffer, 16, &count); }},
        {4, "write",
         [](CiUnknown2* o) { return callSlot<HRESULT, const void*, ULONG, ULONG*>(o, 4, buffer, 16, &count); }},
        {5, "seek",
         [](CiUnknown2* o) { return callSlot<HRESULT, LARGE_INTEGER, DWORD, U*>(o, 5, -5000000000LL, 1, &position); }},
        {6, "setSize", [](CiUnknown2* o) { return callSlot<HRESULT, U>(o, 6, 1ULL << 40); }},
        {7, "copyTo",
         [](CiUnknown2* o) { return callSlot<HRESULT, IStream*, U, U*, U*>(o, 7, nullptr, 1ULL << 33, &position, &written); }},
        {8, "commit", [](CiUnknown2* o) { return callSlot<HRESULT, DWORD>(o, 8, 0); }},
        {9, "revert", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 9); }},
        {10, "lockRegion", [](CiUnknown2* o) { return callSlot<HRESULT, U, U, DWORD>(o, 10, 1ULL << 35, 4096, 1); }},
        {11, "unlockRegion", [](CiUnknown2* o) { return callSlot<HRESULT, U, U, DWORD>(o, 11, 1ULL << 35, 4096, 1); }},
        {12, "stat_", [](CiUnknown2* o) { return callSlot<HRESULT, STATSTG*, DWORD>(o, 12, nullptr, 0); }},
        {13, "clone", [](CiUnknown2* o) { return callSlot<HRESULT>(o, 13, &clone); }},
    };
}

// Objects whose every method answers by telling which of them ran: calling slot n must run the
// method that the table names for slot n. (Like the layouts, they hold nothing that needs a
// destructor: the last release only gives their storage back.)
class PictureProbe final : public IPicture {
public:
    const char* ran = "";
    HRESULT getHandle(OLE_HANDLE*) override { return mark("getHandle"); }
    HRESULT getHpal(OLE_HANDLE*) override { return mark("getHpal"); }
    HRESULT getType(SHORT*) override { return mark("getType"); }
    HRESULT getWidth(LONG*) override { return mark("getWidth"); }
    HRESULT getHeight(LONG*) override { return mark("getHeight"); }
    HRESULT render(HDC, LONG, LONG y, LONG, LONG cy, LONG, LONG, LONG cxSrc, LONG, const RECT*) override
    {
        // The arguments arrive in their places (the ninth and tenth go on the stack).
        return y == 96 && cy == -96 && cxSrc == 2540 ? mark("render") : E_NOTIMPL;
    }
    HRESULT setHpal(OLE_HANDLE) override { return mark("setHpal"); }
    HRESULT getCurDc(HDC*) override { return mark("getCurDc"); }
    HRESULT selectPicture(HDC, HDC*, OLE_HANDLE*) override { return mark("selectPicture"); }
    HRESULT getKeepOriginalFormat(BOOL*) override { return mark("getKeepOriginalFormat"); }
    HRESULT putKeepOriginalFormat(BOOL) override { return mark("putKeepOriginalFormat"); }
    HRESULT pictureChanged() override { return mark("pictureChanged"); }
    HRESULT saveAsFile(IStream*, BOOL, LONG*) override { return mark("saveAsFile"); }
    HRESULT getAttributes(DWORD*) override { return mark("getAttributes"); }

private:
    HRESULT mark(const char* name)
    {
        ran = name;
        return S_OK;
    }
};

class StreamProbe final : public IStream {
public:
    const char* ran = "";
    HRESULT read(void*, ULONG, ULONG*) override { return mark("read"); }
    HRESULT write(const void*, ULONG, ULONG*) override { return mark("write"); }
    HRESULT seek(LARGE_INTEGER move, DWORD, ULARGE_INTEGER*) override
    {
        return move == -5000000000LL ? mark("seek") : E_NOTIMPL;
    }
    HRESULT setSize(ULARGE_INTEGER size) override { return size == 1ULL << 40 ? mark("setSize") : E_NOTIMPL; }
    HRESULT copyTo(IStream*, ULARGE_INTEGER count, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return count == 1ULL << 33 ? mark("copyTo") : E_NOTIMPL;
    }
    HRESULT commit(DWORD) override { return mark("commit"); }
    HRESULT revert() override { return mark("revert"); }
    HRESULT lockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER, DWORD) override
    {
        return offset == 1ULL << 35 ? mark("lockRegion") : E_NOTIMPL;
    }
    HRESULT unlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER, DWORD) override
    {
        return offset == 1ULL << 35 ? mark("unlockRegion") : E_NOTIMPL;
    }
    HRESULT stat_(STATSTG*, DWORD) override { return mark("stat_"); }
    HRESULT clone(IStream**) override { return mark("clone"); }

private:
    HRESULT mark(const char* name)
    {
        ran = name;
        return S_OK;
    }
};

} // namespace

TEST(ComLayouts, EachSlotRunsTheMethodOfItsPlaceInTheTable)
{
    auto* picture = new PictureProbe;
    for (const SlotCall& s : pictureSlots()) {
        picture->ran = "";
        EXPECT_EQ(s.call(picture), S_OK) << "picture slot " << s.slot;
        EXPECT_STREQ(picture->ran, s.name) << "picture slot " << s.slot;
    }
    auto* stream = new StreamProbe;
    for (const SlotCall& s : streamSlots()) {
        stream->ran = "";
        EXPECT_EQ(s.call(stream), S_OK) << "stream slot " << s.slot;
        EXPECT_STREQ(stream->ran, s.name) << "stream slot " << s.slot;
    }
    // Slots 0 to 2 are the shared ones, in both.
    for (CiUnknown2* o : {static_cast<CiUnknown2*>(picture), static_cast<CiUnknown2*>(stream)}) {
        void* result = o;
        EXPECT_EQ(slotQuery(o, &IID_IUnknown, &result), E_NOINTERFACE);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(slotAddRef(o), 2u);
        EXPECT_EQ(slotRelease(o), 1u);
        EXPECT_EQ(slotRelease(o), 0u); // frees the probe
    }
}

TEST(ComLayouts, ThePlaceholdersAnswerNotImplementedSaveTheStreamsCopyAndRevert)
{
    // Through the slot table, as the platform's callers call them.
    IPicture* picture = new IPicture;
    for (const SlotCall& s : pictureSlots())
        EXPECT_EQ(s.call(picture), E_NOTIMPL) << s.name;
    IStream* stream = new IStream;
    for (const SlotCall& s : streamSlots())
        EXPECT_EQ(s.call(stream), s.slot == 7 || s.slot == 9 ? S_OK : E_NOTIMPL) << s.name;

    // By name, the same answers; the placeholders touch none of their arguments.
    LONG width = 1234;
    OLE_HANDLE handle = 5;
    HDC dc = nullptr;
    BOOL keep = TRUE;
    DWORD attributes = 9;
    EXPECT_EQ(picture->getWidth(&width), E_NOTIMPL);
    EXPECT_EQ(width, 1234);
    EXPECT_EQ(picture->getHandle(&handle), E_NOTIMPL);
    EXPECT_EQ(handle, 5u);
    EXPECT_EQ(picture->render(nullptr, 0, 10, 10, -10, 0, 0, 100, 100, nullptr), E_NOTIMPL);
    EXPECT_EQ(picture->selectPicture(nullptr, &dc, &handle), E_NOTIMPL);
    EXPECT_EQ(picture->getKeepOriginalFormat(&keep), E_NOTIMPL);
    EXPECT_EQ(keep, TRUE);
    EXPECT_EQ(picture->pictureChanged(), E_NOTIMPL);
    EXPECT_EQ(picture->saveAsFile(stream, TRUE, &width), E_NOTIMPL);
    EXPECT_EQ(picture->getAttributes(&attributes), E_NOTIMPL);
    EXPECT_EQ(attributes, 9u);

    char buffer[4] = {'a', 'b', 'c', 'd'};
    ULONG count = 77;
    ULARGE_INTEGER read = 3;
    ULARGE_INTEGER written = 4;
    IStream* clone = stream;
    EXPECT_EQ(stream->read(buffer, 4, &count), E_NOTIMPL);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(stream->write(buffer, 4, &count), E_NOTIMPL);
    EXPECT_EQ(stream->seek(0, 0, &read), E_NOTIMPL);
    EXPECT_EQ(stream->setSize(10), E_NOTIMPL);
    EXPECT_EQ(stream->copyTo(stream, 100, &read, &written), S_OK);
    EXPECT_EQ(read, 3u); // succeeds, and copies nothing
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(stream->commit(0), E_NOTIMPL);
    EXPECT_EQ(stream->revert(), S_OK);
    EXPECT_EQ(stream->lockRegion(0, 10, 1), E_NOTIMPL);
    EXPECT_EQ(stream->unlockRegion(0, 10, 1), E_NOTIMPL);
    EXPECT_EQ(stream->stat_(nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(stream->clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, stream);

    EXPECT_EQ(picture->release(), 0u);
    EXPECT_EQ(stream->release(), 0u);
}

TEST(ComLayouts, QueryInterfaceFindsNothingNotEvenIUnknownAndClearsTheResult)
{
    IPicture* picture = new IPicture;
    const IID stranger{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const IID* id : {&IID_IUnknown, &IID_IPicture, &stranger}) {
        void* result = picture;
        EXPECT_EQ(picture->queryInterface(id, &result), E_NOINTERFACE);
        EXPECT_EQ(result, nullptr);
    }
    // Finding nothing, it hands out no reference: one release still ends the object.
    EXPECT_EQ(picture->_nRefCount, 1);
    // Without a place for the result it answers the same and writes nowhere.
    EXPECT_EQ(picture->queryInterface(&IID_IUnknown, nullptr), E_NOINTERFACE);
    EXPECT_EQ(picture->release(), 0u);
}

TEST(ComLayouts, TheCountStartsAtOneAndTheReleaseThatReachesNoneFreesTheObject)
{
    struct Case {
        const char* what;
        std::function<CiUnknown2*()> make;
    };
    const std::vector<Case> cases = {
        {"picture", [] { return static_cast<CiUnknown2*>(new IPicture); }},
        {"stream", [] { return static_cast<CiUnknown2*>(new IStream); }},
    };
    for (const Case& c : cases) {
        CiUnknown2* o = c.make();
        EXPECT_EQ(o->_nRefCount, 1) << c.what;
        EXPECT_EQ(o->addRef(), 2u) << c.what;
        EXPECT_EQ(slotAddRef(o), 3u) << c.what;
        EXPECT_EQ(o->_nRefCount, 3) << c.what;
        EXPECT_EQ(o->release(), 2u) << c.what;
        EXPECT_EQ(slotRelease(o), 1u) << c.what;
        // The last release frees the object; under the sanitizer build a leak is reported when it
        // does not, and a use after free when an earlier one did.
        EXPECT_EQ(o->release(), 0u) << c.what;
    }
}
