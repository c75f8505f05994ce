// Point arrays for the draw-object tests: rows(row(x, y), row(x1, y1, x2, y2), ...).
#pragma once

#include "foundation/systemFunc.h"

#include <initializer_list>
#include <memory>
#include <vector>

inline ArrayValue row(std::initializer_list<ArrayValue> values)
{
    return ArrayValue(std::make_shared<std::vector<ArrayValue>>(values));
}

inline Array rows(std::initializer_list<ArrayValue> values) { return std::make_shared<std::vector<ArrayValue>>(values); }
