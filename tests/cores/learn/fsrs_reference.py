#!/usr/bin/env python3
"""Reference figures for fsrs_test.cpp: FSRS-4.5 written out again from the
published formulas, independently of the C++ code. Prints the rows of the
test's table: ratings (A Again, H Hard, G Good, E Easy), the days between
answers, the target retention, then stability, difficulty and interval."""

import math

W = [0.4872, 1.4003, 3.7145, 13.8206, 5.1618, 1.2298, 0.8975, 0.031, 1.6474,
     0.1367, 1.0461, 2.1072, 0.0793, 0.3246, 1.587, 0.2272, 2.8755]
DECAY = -0.5
FACTOR = 19 / 81
GRADES = {"A": 1, "H": 2, "G": 3, "E": 4}


def d0(g):
    return W[4] - (g - 3) * W[5]


def clamp(x, lo, hi):
    return max(lo, min(hi, x))


def recall(t, s):
    return (1 + FACTOR * t / s) ** DECAY


def first(g):
    return W[g - 1], clamp(d0(g), 1, 10)


def after(s, d, t, g):
    r = recall(t, s)
    if g == 1:
        s2 = min(s, W[11] * d ** -W[12] * ((s + 1) ** W[13] - 1) * math.exp(W[14] * (1 - r)))
    else:
        hard = W[15] if g == 2 else 1
        easy = W[16] if g == 4 else 1
        s2 = s * (1 + math.exp(W[8]) * (11 - d) * s ** -W[9] * (math.exp(W[10] * (1 - r)) - 1) * hard * easy)
    d2 = W[7] * d0(3) + (1 - W[7]) * (d - W[6] * (g - 3))
    return s2, clamp(d2, 1, 10)


def interval(s, retention):
    i = s / FACTOR * (retention ** (1 / DECAY) - 1)
    return int(clamp(math.floor(i + 0.5), 1, 36500))


CASES = [
    ("G", [], 0.9),
    ("A", [], 0.9),
    ("H", [], 0.9),
    ("E", [], 0.9),
    ("GG", [3], 0.9),
    ("GGG", [3, 11], 0.9),
    ("GGGG", [3, 11, 30], 0.9),
    ("GA", [3], 0.9),
    ("AG", [10 / 1440], 0.9),
    ("AA", [0], 0.9),
    ("AA", [30], 0.9),  # forgetting capped at the stability before
    ("GA", [400], 0.9),
    ("GAG", [4, 10 / 1440], 0.9),
    ("GGAGG", [3, 20, 0.5, 2], 0.9),
    ("GH", [2.5], 0.9),
    ("GE", [2.5], 0.9),
    ("GGG", [3, 11], 0.7),
    ("GGG", [3, 11], 0.97),
    ("GA", [3], 0.97),
]

for ratings, days, retention in CASES:
    s, d = first(GRADES[ratings[0]])
    for g, t in zip(ratings[1:], days):
        s, d = after(s, d, t, GRADES[g])
    print('    {"%s", {%s}, %r, %r, %r, %d},' % (
        ratings, ", ".join(repr(float(t)) for t in days), retention, s, d, interval(s, retention)))
