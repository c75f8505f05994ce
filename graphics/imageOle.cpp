// The COM object layouts: see imageOle.h.
#include "graphics/imageOle.h"

#include <new>

// ---- CIUNKNOWN2 ----

HRESULT CiUnknown2::queryInterface(const IID* /*riid*/, void** result)
{
    // A null result pointer is tolerated, so the E_NOINTERFACE answer alone tells the caller that
    // nothing was found.
    if (result != nullptr)
        *result = nullptr;
    return E_NOINTERFACE;
}

ULONG CiUnknown2::addRef()
{
    // The count is a plain signed 32-bit field with no atomic step, and the answer is the count
    // after the step: the first call after creation turns 1 into 2.
    ++_nRefCount;
    return static_cast<ULONG>(_nRefCount);
}

ULONG CiUnknown2::release()
{
    // The new count is kept in a local because at 0 the object's storage is freed, and _nRefCount
    // may not be read after that.
    const std::int32_t count = --_nRefCount;
    if (count == 0) {
        // The classes hold nothing that needs a destructor; the storage of the whole object (the most
        // derived one, whichever class was made) goes back to the heap.
        ::operator delete(dynamic_cast<void*>(this));
    }
    // The answer comes from the local, never from the freed object; from a count of 2 it is 1 and
    // the object lives on.
    return static_cast<ULONG>(count);
}

// ---- IPICTURE ----

HRESULT IPicture::getHandle(OLE_HANDLE*) { return E_NOTIMPL; }
// The picture methods ignore their arguments and leave every out-pointer as it was, so a caller
// must check for E_NOTIMPL before it reads what it passed in.
HRESULT IPicture::getHpal(OLE_HANDLE*) { return E_NOTIMPL; }
HRESULT IPicture::getType(SHORT*) { return E_NOTIMPL; }
HRESULT IPicture::getWidth(LONG*) { return E_NOTIMPL; }
HRESULT IPicture::getHeight(LONG*) { return E_NOTIMPL; }
HRESULT IPicture::render(HDC, LONG, LONG, LONG, LONG, LONG, LONG, LONG, LONG, const RECT*) { return E_NOTIMPL; }
HRESULT IPicture::setHpal(OLE_HANDLE) { return E_NOTIMPL; }
HRESULT IPicture::getCurDc(HDC*) { return E_NOTIMPL; }
HRESULT IPicture::selectPicture(HDC, HDC*, OLE_HANDLE*) { return E_NOTIMPL; }
HRESULT IPicture::getKeepOriginalFormat(BOOL*) { return E_NOTIMPL; }
HRESULT IPicture::putKeepOriginalFormat(BOOL) { return E_NOTIMPL; }
HRESULT IPicture::pictureChanged() { return E_NOTIMPL; }
HRESULT IPicture::saveAsFile(IStream*, BOOL, LONG*) { return E_NOTIMPL; }
HRESULT IPicture::getAttributes(DWORD*) { return E_NOTIMPL; }

// ---- ISTREAM ----

HRESULT IStream::read(void*, ULONG, ULONG*) { return E_NOTIMPL; }
// No count of bytes is set here either; countWritten keeps whatever the caller put there.
HRESULT IStream::write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT IStream::seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) { return E_NOTIMPL; }
HRESULT IStream::setSize(ULARGE_INTEGER) { return E_NOTIMPL; }
// S_OK is answered without copying anything or setting countRead and countWritten.
HRESULT IStream::copyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return S_OK; }
HRESULT IStream::commit(DWORD) { return E_NOTIMPL; }
// Success is reported though nothing is undone.
HRESULT IStream::revert() { return S_OK; }
HRESULT IStream::lockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT IStream::unlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT IStream::stat_(STATSTG*, DWORD) { return E_NOTIMPL; }
HRESULT IStream::clone(IStream**) { return E_NOTIMPL; }
