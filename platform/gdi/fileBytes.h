// Reading a whole file into memory, for the picture and metafile readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FileRead { Ok, CannotOpen, CannotRead };

// Reads the whole file into bytes. CannotRead: a read error, not enough memory, or a file larger
// than maxBytes (bytes then holds what was read so far).
FileRead readFileBytes(const std::string& file, std::size_t maxBytes, std::vector<std::uint8_t>& bytes);
