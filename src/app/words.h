// Words written into a buffer of a fixed size, for a listener (speech.cpp
// and what it reads of the game's map).
#pragma once

#include <cstdio>
#include <cstring>

// Words written into a buffer of cap bytes, cut short where it is full.
struct twords {
    char* text;
    int cap;
    int n;
};

inline void add(twords& w, const char* text)
{
    int len = static_cast<int>(std::strlen(text));
    if (len > w.cap - 1 - w.n)
        len = w.cap - 1 - w.n;
    std::memcpy(w.text + w.n, text, static_cast<size_t>(len));
    w.n += len;
    w.text[w.n] = 0;
}

inline void add_number(twords& w, int n)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    add(w, digits);
}
