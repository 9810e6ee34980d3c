// Day numbers to and from calendar dates, the two-digit-year window, and
// dates as text (mm/dd/yy).
#include "runtime/base/dates.hpp"

#include <ctime>

namespace orb {

namespace {
// Days from 0000-03-01 in the proleptic Gregorian calendar (H. Hinnant's method).
constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // January and February count with the year before, so a leap day is the last day of its
    // counted year and moves no month start.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is first shifted down to land in the era
    // below; yoe then stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, and (153 * n + 2) / 5 is the days before month n: 31 for April
    // (n = 1), 61 for May (n = 2).
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe);
}
Ymd civil_from_days(int64_t z) {
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. Day 1460 is the leap day
    // ending year 3: (1460 - 1) / 365 is 3, where a plain division would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Ymd{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}
// constexpr: day numbers are computed during other files' static initialisation too
constexpr int64_t kBase = days_from_civil(1800, 1, 1) - 1;
}  // namespace

bool valid_ymd(int y, int m, int d) {
    // The month must be checked before it indexes mdays below.
    if (y < 1800 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int lim = mdays[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) lim = 29;
    return d <= lim;
}

int32_t date_from_ymd(int y, int m, int d) {
    // Nothing is checked here, so callers with typed parts go through valid_ymd first. 01/01/1800
    // gives 1.
    return static_cast<int32_t>(days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kBase);
}

Ymd ymd_from_date(int32_t day) { return civil_from_days(static_cast<int64_t>(day) + kBase); }

int32_t system_today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return date_from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string format_date(int32_t day) {
    if (day <= 0) return "        ";
    Ymd v = ymd_from_date(day);
    // mm/dd/yy, two digits each (made in place: every list row shows dates).
    auto two = [](char* at, int n) {
        n = ((n % 100) + 100) % 100;
        at[0] = static_cast<char>('0' + n / 10);
        at[1] = static_cast<char>('0' + n % 10);
    };
    // The eight characters have no closing zero, so the string is made with an explicit length.
    char buf[8] = {0, 0, '/', 0, 0, '/', 0, 0};
    two(buf, v.month);
    two(buf + 3, v.day);
    two(buf + 6, v.year);
    return std::string(buf, sizeof buf);
}

std::optional<int32_t> parse_date(std::string_view text, int32_t today) {
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int p = 0;
    for (char c : text) {
        // Blanks are skipped only ahead of a part's digits, so " 3/ 4/24" reads but "3 /4/24" is
        // refused.
        if (c == ' ' && digits[p] == 0) continue;
        if (c == '/' || c == '-') {
            if (++p > 2) return std::nullopt;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        // Four digits at most, which also keeps the part from overflowing.
        if (++digits[p] > 4) return std::nullopt;
        parts[p] = parts[p] * 10 + (c - '0');
    }
    if (p != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return std::nullopt;
    if (digits[0] > 2 || digits[1] > 2) return std::nullopt;
    int y = parts[2];
    if (digits[2] <= 2) {
        int this_year = ymd_from_date(today).year;
        int low = this_year - 50;
        // With today in 2024 low is 1974: 74 gives 1974, while 73 gives 1973, below low, and so
        // becomes 2073.
        y = low - (low % 100) + y;   // same century as the window's low end
        if (y < low) y += 100;
    } else if (digits[2] != 4) {
        return std::nullopt;
    }
    if (!valid_ymd(y, parts[0], parts[1])) return std::nullopt;
    return date_from_ymd(y, parts[0], parts[1]);
}

}  // namespace orb
