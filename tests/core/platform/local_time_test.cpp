// UnixSecondsOfLocal: local calendar times back to Unix seconds under a fake
// clock's fixed offset, and under the C library's zone with its daylight
// saving (a zone set through TZ for the test, never the machine's own).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/platform/platform.h"

namespace platform = ashen::platform;

namespace {

struct Case {
    int year, month, day, hour, minute, second;
    bool made;
    int64_t unixSeconds;
};

platform::LocalTime Local(const Case& c) {
    platform::LocalTime t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    return t;
}

std::string Text(const platform::LocalTime& t) {
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
           std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

// Local -> Unix -> local gives the local time back for every quarter hour
// from `from` for `hours` hours; each Unix time comes back itself unless
// its local time is read twice (the hour repeated when clocks go back).
void ExpectRoundTrips(int64_t from, int hours) {
    for (int64_t t = from; t < from + hours * 3600; t += 900) {
        platform::LocalTime local;
        ASSERT_TRUE(platform::LocalTimeAt(t, local)) << t;
        int64_t back = 0;
        ASSERT_TRUE(platform::UnixSecondsOfLocal(local, back)) << Text(local);
        platform::LocalTime again;
        ASSERT_TRUE(platform::LocalTimeAt(back, again)) << back;
        EXPECT_EQ(Text(again), Text(local)) << t;
        if (back != t) {
            EXPECT_EQ(std::llabs(back - t), 3600) << Text(local);
        }
    }
}

}  // namespace

TEST(UnixSecondsOfLocal, CalendarTimesUnderAFixedOffset) {
    platform::FakeClock clock;
    platform::UseFakeClock(&clock);
    const struct {
        int64_t offset;
        Case c;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, true, 0}},
        {0, {1969, 12, 31, 23, 59, 59, true, -1}},
        {0, {2000, 2, 29, 12, 0, 0, true, 951825600}},
        {0, {1900, 3, 1, 0, 0, 0, true, -2203891200}},
        {0, {1, 1, 1, 0, 0, 0, true, -62135596800}},
        {0, {2026, 12, 14, 7, 5, 24, true, 1797231924}},
        // Fields out of their range carry over.
        {0, {2100, 2, 29, 0, 0, 0, true, 4107542400}},  // no leap day: 1 March
        {0, {2026, 13, 1, 0, 0, 0, true, 1798761600}},
        {0, {2026, 0, 1, 0, 0, 0, true, 1764547200}},
        {0, {2026, -13, 1, 0, 0, 0, true, 1730419200}},
        {0, {2026, 3, 0, 0, 0, 0, true, 1772236800}},
        {0, {2024, 3, 0, 0, 0, 0, true, 1709164800}},  // 29 February
        {0, {2026, 1, 32, 0, 0, 0, true, 1769904000}},
        {0, {2026, 12, 31, 24, 0, 0, true, 1798761600}},
        {0, {2026, 1, 1, -25, 0, 0, true, 1767135600}},
        {0, {2026, 1, 1, 0, -1, 0, true, 1767225540}},
        {0, {2026, 1, 1, 0, 0, -1, true, 1767225599}},
        {0, {2026, 1, 1, 0, 0, 3600, true, 1767229200}},
        // A million either way is the most a field may stand at.
        {0, {2026, 1, 1, 0, 0, 1000000, true, 1768225600}},
        {0, {2026, 1, 1, 0, 0, -1000000, true, 1766225600}},
        {0, {2026, 1, 1, 0, 0, 1000001, false, 0}},
        {0, {2026, 1, 1, 0, -1000001, 0, false, 0}},
        {0, {2026, 1, 1000001, 0, 0, 0, false, 0}},
        {0, {1000001, 1, 1, 0, 0, 0, false, 0}},
        // East and west of UTC.
        {7200, {2023, 11, 15, 0, 13, 20, true, 1700000000}},
        {-34200, {2023, 11, 14, 12, 43, 20, true, 1700000000}},
    };
    for (const auto& [offset, c] : cases) {
        clock.utcOffsetSeconds = offset;
        int64_t out = 0;
        EXPECT_EQ(platform::UnixSecondsOfLocal(Local(c), out), c.made) << Text(Local(c)) << " at " << offset;
        if (c.made) {
            EXPECT_EQ(out, c.unixSeconds) << Text(Local(c)) << " at " << offset;
        }
    }
    for (const int64_t offset : {0, 3600, -34200, 50400}) {
        clock.utcOffsetSeconds = offset;
        ExpectRoundTrips(-86400, 48);
        ExpectRoundTrips(1797231924, 48);
    }
    platform::UseFakeClock(nullptr);
}

#if !defined(_WIN32)
namespace {

// The C library's zone set for a test and put back after it.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        if (const char* was = std::getenv("TZ")) {
            m_had = true;
            m_was = was;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (m_had)
            setenv("TZ", m_was.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    bool m_had = false;
    std::string m_was;
};

}  // namespace

// The system's side, under a zone an hour east of UTC that keeps summer time
// from the last Sunday of March (02:00 -> 03:00) to the last Sunday of
// October (03:00 -> 02:00): in 2026 the 29th of March and the 25th of October.
TEST(UnixSecondsOfLocal, TheSystemZoneWithDaylightSaving) {
    platform::UseFakeClock(nullptr);
    const ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const Case cases[] = {
        {2026, 3, 29, 1, 59, 59, true, 1774745999},   // the last second of winter time
        {2026, 3, 29, 3, 0, 0, true, 1774746000},     // summer time, a second later
        {2026, 3, 28, 27, 0, 0, true, 1774746000},    // hours carried over into the change
        {2026, 7, 1, 12, 0, 0, true, 1782900000},     // two hours east of UTC
        {2026, 10, 25, 1, 59, 59, true, 1792886399},  // summer time before the repeated hour
        {2026, 10, 25, 3, 0, 0, true, 1792893600},    // winter time after it
        {2026, 12, 14, 8, 5, 24, true, 1797231924},   // one hour east
        {2026, 1, 1, 0, 0, 1000001, false, 0},
    };
    for (const Case& c : cases) {
        int64_t out = 0;
        EXPECT_EQ(platform::UnixSecondsOfLocal(Local(c), out), c.made) << Text(Local(c));
        if (c.made) {
            EXPECT_EQ(out, c.unixSeconds) << Text(Local(c));
        }
    }
    // A time the clocks skip, and one they show twice: one of the two
    // readings, an hour apart.
    const struct {
        Case c;
        int64_t other;
    } twofold[] = {
        {{2026, 3, 29, 2, 30, 0, true, 1774744200}, 1774747800},
        {{2026, 10, 25, 2, 30, 0, true, 1792888200}, 1792891800},
    };
    for (const auto& [c, other] : twofold) {
        int64_t out = 0;
        ASSERT_TRUE(platform::UnixSecondsOfLocal(Local(c), out)) << Text(Local(c));
        EXPECT_TRUE(out == c.unixSeconds || out == other) << Text(Local(c)) << ": " << out;
    }
    ExpectRoundTrips(1774735200, 6);  // 28 March 23:00 local, over the change to summer time
    ExpectRoundTrips(1792875600, 6);  // 24 October 23:00 local, over the change back
}

// The second before 1970 in UTC is a time like any other, though the C
// library answers -1 for it.
TEST(UnixSecondsOfLocal, TheSecondBeforeNineteenSeventyInTheSystemZone) {
    platform::UseFakeClock(nullptr);
    const ZoneForTest zone("UTC0");
    const Case cases[] = {
        {1969, 12, 31, 23, 59, 59, true, -1},
        {1969, 12, 31, 23, 59, 58, true, -2},
        {1970, 1, 1, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        int64_t out = 7;
        EXPECT_TRUE(platform::UnixSecondsOfLocal(Local(c), out)) << Text(Local(c));
        EXPECT_EQ(out, c.unixSeconds) << Text(Local(c));
    }
}
#endif
