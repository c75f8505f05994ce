// Enhanced metafiles: record access and the hardened parser (see emf.h).
#include "platform/gdi/emf.h"
#include "platform/gdi/fileBytes.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace emf {

namespace {

// The smallest header record accepted; it covers every fixed field read below, up to offset 87.
constexpr std::size_t kMinHeaderSize = 88;

// Little-endian, assembled byte by byte.
std::uint32_t readU32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

bool fail(std::string* error, const char* why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

} // namespace

// Reads only when `has` accepts the range; otherwise the value is 0, so a short record never reads
// past its end.
std::uint32_t Record::u32(std::size_t offset) const { return has(offset, 4) ? readU32(data + offset) : 0; }

std::uint16_t Record::u16(std::size_t offset) const
{
    return has(offset, 2) ? static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8)) : 0;
}

// The 32 bits are reinterpreted through memcpy; a read out of range gives all-zero bits, that is
// 0.0f.
float Record::f32(std::size_t offset) const
{
    const std::uint32_t bits = u32(offset);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Everything is reset before any check, so a failed call leaves the object invalid while it keeps
// the bytes.
bool EnhMetaFile::setBytes(std::vector<std::uint8_t> bytes, std::string* error)
{
    _aBytes = std::move(bytes);
    _oHeader = Header();
    _lValid = false;
    _lTruncated = false;
    _nFirstRecord = _nEnd = 0;

    const std::size_t size = _aBytes.size();
    if (size < kMinHeaderSize)
        return fail(error, "too short for a metafile header");
    Record head{readU32(_aBytes.data()), _aBytes.data(), readU32(_aBytes.data() + 4)};
    if (head.type != EMR_HEADER)
        return fail(error, "no metafile header record");
    // The header record must be at least 88 bytes, a multiple of 4 and inside the buffer.
    if (head.size < kMinHeaderSize || head.size % 4 != 0 || head.size > size)
        return fail(error, "metafile header size is invalid");
    if (head.u32(40) != kSignature)
        return fail(error, "no metafile signature");

    Header& h = _oHeader;
    h.bounds = RECT{head.i32(8), head.i32(12), head.i32(16), head.i32(20)};
    h.frame = RECT{head.i32(24), head.i32(28), head.i32(32), head.i32(36)};
    h.version = head.u32(44);
    h.bytes = head.u32(48);
    h.records = head.u32(52);
    h.handles = head.u16(56);
    h.device = SIZE{head.i32(72), head.i32(76)};
    h.millimeters = SIZE{head.i32(80), head.i32(84)};
    // Only headers of 108 bytes or more carry the micrometre size.
    if (head.size >= 108)
        h.micrometers = SIZE{head.i32(100), head.i32(104)};
    // The description lies inside the header record, or it is left out.
    const std::uint32_t chars = head.u32(60);
    const std::uint32_t offset = head.u32(64);
    // The description is taken only when it lies past the fixed fields and wholly inside the
    // header record; otherwise it stays empty.
    if (chars > 0 && offset >= kMinHeaderSize && head.has(offset, 2 * static_cast<std::size_t>(chars))) {
        h.description.resize(chars);
        for (std::uint32_t i = 0; i < chars; ++i)
            h.description[i] = static_cast<char16_t>(head.u16(offset + 2 * static_cast<std::size_t>(i)));
    }

    // Bytes after the size the header states are not the metafile's.
    _nEnd = size;
    // The stated byte count trims the buffer only when it is at least the header size and smaller
    // than the buffer.
    if (h.bytes >= head.size && h.bytes < size)
        _nEnd = h.bytes;
    _nFirstRecord = head.size;
    // Find where the valid records end.
    std::size_t at = _nFirstRecord;
    while (at + 8 <= _nEnd) {
        const std::uint32_t recordSize = readU32(_aBytes.data() + at + 4);
        // A record under 8 bytes, not a multiple of 4 or running past the end stops the scan; the
        // records before it stay usable.
        if (recordSize < 8 || recordSize % 4 != 0 || recordSize > _nEnd - at) {
            _lTruncated = true;
            break;
        }
        at += recordSize;
        // Anything after the end-of-file record is ignored.
        if (readU32(_aBytes.data() + at - recordSize) == EMR_EOF)
            break;
    }
    // With 5 bytes left after the last record, no record can start there, so the file counts as
    // truncated.
    if (!_lTruncated && at < _nEnd && at + 8 > _nEnd)
        _lTruncated = true; // a few stray bytes at the end
    // _nEnd now marks the end of the last valid record, so nextRecord reads only validated
    // records.
    _nEnd = at;
    _lValid = true;
    return true;
}

bool EnhMetaFile::nextRecord(std::size_t& at, Record& record) const
{
    if (!_lValid || at + 8 > _nEnd)
        return false;
    record.type = readU32(_aBytes.data() + at);
    record.size = readU32(_aBytes.data() + at + 4);
    record.data = _aBytes.data() + at;
    // Safe only when `at` began at _nFirstRecord and advanced record by record through this
    // function.
    at += record.size; // validated by setBytes
    return true;
}

std::vector<Record> EnhMetaFile::records() const
{
    std::vector<Record> out;
    // The callback returns true for each record so that every one is collected.
    forEachRecord([&](const Record& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

bool EnhMetaFile::load(const std::string& file, std::string* error)
{
    *this = EnhMetaFile();
    std::vector<std::uint8_t> bytes;
    switch (readFileBytes(file, kMaxFileBytes, bytes)) {
    case FileRead::CannotOpen:
        return fail(error, "the metafile cannot be opened");
    case FileRead::CannotRead:
        return fail(error, "the metafile cannot be read");
    case FileRead::Ok:
        break;
    }
    return setBytes(std::move(bytes), error);
}

// A surrogate pair becomes one code point: D83D DE00 gives 0x1F600, written as F0 9F 98 80; a lone
// surrogate becomes U+FFFD.
std::string utf8FromUtf16(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The lead byte fixes the sequence length; a missing or bad continuation byte gives U+FFFD and
// consumes just that lead byte.
std::u16string utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t c = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
            c = b & 0x07;
        }
        // A multi-byte sequence is accepted only when all its n bytes lie inside the string.
        bool ok = b < 0x80 || (n > 1 && i + n <= text.size());
        for (std::size_t k = 1; ok && k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (t & 0x3F);
        }
        // Only the lead byte is consumed, so the next byte is examined afresh.
        if (!ok) {
            c = 0xFFFD;
            n = 1;
        }
        // Code points above 0xFFFF become a surrogate pair: 0x1F600 gives D83D DE00; values beyond
        // 0x10FFFF become U+FFFD.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
        }
        i += n;
    }
    return out;
}

} // namespace emf
