// Dates are day numbers: consecutive days have consecutive numbers. Day 1 is
// 01/01/1800, so 0 is never a real date (callers use 0 for "no date").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orb {

struct Ymd { int year, month, day; };

bool valid_ymd(int y, int m, int d);
int32_t date_from_ymd(int y, int m, int d);   // undefined for an invalid date
Ymd ymd_from_date(int32_t day);
int32_t system_today();                       // the local date of the system clock

// "mm/dd/yy"; a date of 0 shows as blanks.
std::string format_date(int32_t day);

// Reads "mm/dd/yy" (also m/d/yy, mm/dd/yyyy). Two-digit years fall in the
// hundred years from 50 years before to 49 years after today's year.
// Returns nothing for an impossible date.
std::optional<int32_t> parse_date(std::string_view text, int32_t today);

}  // namespace orb
