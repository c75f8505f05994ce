// Resources built into the program file (pictures of resources/art). Names are looked up without
// regard to case; the file extension is not part of the name ("ICOAPP_VO", "bmpGauss").
#pragma once

#include <string>

// The bytes of the resource (a BMP file); FALSE when the program has none of that name.
bool LoadResourceData(const std::string& name, std::string& data);
