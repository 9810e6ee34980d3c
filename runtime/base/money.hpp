// Money kept in the files as reals, worked out in whole cents: an amount is
// rounded to the cent (half a cent away from zero) before it is added, and
// a sum of cents is exact.
#pragma once
#include <cmath>
#include <cstdint>

namespace orb {

inline int64_t cents(double amount) { return std::llround(amount * 100.0); }
inline double amount_of(int64_t cents) { return static_cast<double>(cents) / 100.0; }
// AMOUNT rounded to the cent.
inline double to_cent(double amount) { return amount_of(cents(amount)); }

}  // namespace orb
