// Reading an NTv2 file whose kind is not known: binary first, then ASCII, with the error that says
// what is wrong with the file when neither reader takes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The geodetic library's error text of its latest failed call.
std::string ntv2LibFehler();

// TRUE when the file is evidently a binary NTv2 file: its name ends in ".gsb" (any case), or it
// begins with the binary overview record (the key NUM_OREC followed by a binary value).
bool istBinaerNtv2(const std::string& path);

// Tries the kinds in their order (0 binary, 1 ASCII) with `lesen` until one succeeds and answers
// that kind, or -1 when none did. Then `fehler` holds the library's error text of the binary try
// when the file is evidently binary, else that of the last try.
int liesNtv2Art(const std::string& path, const std::vector<int>& arten, const std::function<bool(int kind)>& lesen,
                std::string& fehler);
