// How a failed EXPECT_EQ on cells prints them: glyph and attribute.
#pragma once

#include <ostream>

#include "cell.h"

inline void PrintTo(const tsym& c, std::ostream* os)
{
    *os << "{sym " << int(c.sym) << ", attr " << c.attr << "}";
}
