// Kit utility functions: versions, monitor size, exposed-area test.
#pragma once

#include "graphics/graphicsTypes.h"

#include <cstdint>
#include <string>

// The runtime library's version code (20, 25, 26, 27 or 28), recorded by INITFUNCTION.
extern std::uint16_t GNVOVERSION;

double GETGRAPHICSVERSION();
// The version code read from a runtime version text (28 on this platform's runtime).
std::uint16_t GETVOVERSION();
std::uint16_t versionCodeOf(const std::string& versionText);
void INITFUNCTION();
LONG GETMONITORWIDTH();
LONG GETMONITORHEIGHT();
// True when the control's box (lower-left origin and size, y upward) and the area overlap.
bool CONTROLSHARESAREA(POINT controlOrigin, SIZE controlSize, const BoundingBox& area);
