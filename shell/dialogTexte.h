// The language step every program dialog shares: control captions and descriptions from the
// class's "_CONTROL" section (empty values skipped), the numbered texts from its "_STRING" section,
// and text 1 as the caption.
#pragma once

#include "platform/gui/formWindow.h"

#include <string>
#include <vector>

void dialogSprache(FormWindow& dialog, const std::string& windowClass, std::vector<std::string>& aSpr);
// Text n (from 1) of a text array, "" when there is none.
std::string sprText(const std::vector<std::string>& aSpr, size_t n);
