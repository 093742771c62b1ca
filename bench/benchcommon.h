// What both benchmark programs use: the median of repeated figures and a
// dictionary of made-up entries.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "dict/dictcodec.h"

namespace lexor::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Words of 3-12 Latin letters, translations of 3-12 Cyrillic letters (two
// bytes each): about the shape of a real vocabulary list.
inline std::vector<dict::Row> makeRows(int n)
{
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> len(3, 12), latin(0, 25), cyr(0, 31);
    std::vector<dict::Row> rows(static_cast<std::size_t>(n));
    for (dict::Row& r : rows) {
        for (int i = len(gen); i > 0; --i)
            r.word += static_cast<char>('a' + latin(gen));
        for (int i = len(gen); i > 0; --i) {
            const char32_t c = U'а' + static_cast<char32_t>(cyr(gen));
            r.translation += static_cast<char>(0xC0 | (c >> 6));
            r.translation += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return rows;
}

}  // namespace lexor::bench
