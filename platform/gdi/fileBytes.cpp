/*
 * Reads a whole file into a byte vector in 64 KiB chunks and refuses at the first chunk that would
 * push the total past maxBytes. A read error and a failed allocation both end as CannotRead, with
 * the file closed first.
 */
#include "platform/gdi/fileBytes.h"

#include <cstdio>
#include <new>

FileRead readFileBytes(const std::string& file, std::size_t maxBytes, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return FileRead::CannotOpen;
    bool ok = true;
    try {
        std::uint8_t chunk[65536];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            if (bytes.size() + n > maxBytes) {
                ok = false;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        if (std::ferror(f))
            ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(f);
    return ok ? FileRead::Ok : FileRead::CannotRead;
}
