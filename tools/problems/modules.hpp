// The modules of the registry, one per problem (each defined in its own file), and what
// their files share.
#pragma once
#include "problem.hpp"

namespace problems {

const Module& grid_closure();                // F
const Module& sign_cost();                   // I
const Module& hundred_groups();              // C
const Module& command_list();                // H
const Module& duel();                        // A
const Module& formula();                     // D
const Module& absent_substring();            // G

// The value of option i: given, else its default (0 when it has neither).
inline int64_t get(const Module& m, const Values& values, size_t i) {
    return values[i] ? *values[i] : m.options[i].fallback.value_or(0);
}

// Caps option i (given, or else its default) at s; sets `below` when that lowers it.
inline void cap(const Module& m, Values& values, size_t i, int64_t s, bool& below) {
    const int64_t v = get(m, values, i);
    if (v > s) {
        below = true;
        values[i] = s;
    }
}

}  // namespace problems
