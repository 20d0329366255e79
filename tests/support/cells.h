// How a failed EXPECT_EQ on cells prints them: glyph and attribute.
#pragma once

#include <ostream>

#include "console.h"

inline void PrintTo(const tsym& c, std::ostream* os)
{
    *os << "{sym " << int(c.sym) << ", attr " << c.attr << "}";
}

inline void PrintTo(const con_cell& c, std::ostream* os)
{
    *os << "{ch " << c.ch << ", attr " << c.attr << "}";
}
