// Scheduler calendar strings: FREQ=DAILY;INTERVAL=1;BYHOUR=2;BYMINUTE=30 and the like.

#include "localdb/instance/jobs.h"

#include "localdb/error.h"
#include "localdb/types/storage.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace localdb {

namespace {

constexpr int64_t kSecond = 1000000;

struct Calendar {
    std::string frequency;
    int64_t interval = 1;
    std::vector<int> hours;
    std::vector<int> minutes;
    std::vector<int> seconds;
};

[[noreturn]] void invalid(const std::string &text)
{
    raise(27465, {text, "REPEAT_INTERVAL"});
}

std::vector<int> numberList(const std::string &value, int limit, const std::string &whole)
{
    std::vector<int> numbers;
    std::stringstream stream(value);
    std::string item;
    while (std::getline(stream, item, ',')) {
        if (item.empty() || !std::all_of(item.begin(), item.end(), ::isdigit))
            invalid(whole);
        const int number = std::stoi(item);
        if (number >= limit)
            invalid(whole);
        numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

Calendar parseCalendar(const std::string &text)
{
    Calendar calendar;
    std::stringstream stream(upperWithoutBlanks(text));
    std::string clause;
    while (std::getline(stream, clause, ';')) {
        if (clause.empty())
            continue;
        const size_t equals = clause.find('=');
        if (equals == std::string::npos)
            invalid(text);
        const std::string key = clause.substr(0, equals);
        const std::string value = clause.substr(equals + 1);
        if (key == "FREQ") {
            calendar.frequency = value;
        } else if (key == "INTERVAL") {
            if (value.empty() || !std::all_of(value.begin(), value.end(), ::isdigit) || value.size() > 5)
                invalid(text);
            calendar.interval = std::stoll(value);
            if (calendar.interval < 1 || calendar.interval > 999)
                invalid(text);
        } else if (key == "BYHOUR") {
            calendar.hours = numberList(value, 24, text);
        } else if (key == "BYMINUTE") {
            calendar.minutes = numberList(value, 60, text);
        } else if (key == "BYSECOND") {
            calendar.seconds = numberList(value, 60, text);
        } else {
            invalid(text);
        }
    }
    static const std::map<std::string, int> known = {{"YEARLY", 0},  {"MONTHLY", 0}, {"WEEKLY", 0}, {"DAILY", 0},
                                                     {"HOURLY", 0},  {"MINUTELY", 0}, {"SECONDLY", 0}};
    if (!known.count(calendar.frequency))
        invalid(text);
    return calendar;
}

int64_t periodSeconds(const std::string &frequency)
{
    if (frequency == "SECONDLY")
        return 1;
    if (frequency == "MINUTELY")
        return 60;
    if (frequency == "HOURLY")
        return 3600;
    if (frequency == "DAILY")
        return 86400;
    return 7 * 86400;
}

DateTime addMonths(DateTime date, int64_t months)
{
    const int64_t total = date.year * 12 + (date.month - 1) + months;
    date.year = static_cast<int>(total / 12);
    date.month = static_cast<int>(total % 12) + 1;
    date.day = std::min(date.day, 28);  // every month has the day
    return date;
}

// Times within one period starting at `periodStart` that the BY lists allow.
std::vector<int64_t> occurrences(const Calendar &calendar, int64_t periodStart)
{
    const DateTime start = fromMicroseconds(periodStart);
    const bool byTime = !calendar.hours.empty() || !calendar.minutes.empty() || !calendar.seconds.empty();
    if (!byTime)
        return {periodStart};
    const std::vector<int> hours = calendar.hours.empty() ? std::vector<int>{start.hour} : calendar.hours;
    const std::vector<int> minutes = calendar.minutes.empty() ? std::vector<int>{start.minute} : calendar.minutes;
    const std::vector<int> seconds = calendar.seconds.empty() ? std::vector<int>{start.second} : calendar.seconds;
    std::vector<int64_t> times;
    DateTime day = start;
    day.hour = day.minute = day.second = day.nanosecond = 0;
    const int64_t midnight = toMicroseconds(day);
    for (int hour : hours)
        for (int minute : minutes)
            for (int second : seconds)
                times.push_back(midnight + (hour * 3600 + minute * 60 + second) * kSecond);
    return times;
}

}  // namespace

std::optional<int64_t> nextCalendarRun(const std::string &repeatInterval, int64_t start, int64_t after)
{
    if (upperWithoutBlanks(repeatInterval).empty())
        return std::nullopt;
    const Calendar calendar = parseCalendar(repeatInterval);
    const bool byCalendarMonth = calendar.frequency == "MONTHLY" || calendar.frequency == "YEARLY";
    const int64_t period = byCalendarMonth ? 0 : periodSeconds(calendar.frequency) * calendar.interval * kSecond;
    // Skip whole periods up to `after` at once, then look at the periods from there on.
    int64_t index = 0;
    if (!byCalendarMonth && after > start)
        index = std::max<int64_t>(0, (after - start) / period - 1);
    for (int guard = 0; guard < 100000; ++guard, ++index) {
        int64_t periodStart = start + index * period;
        if (byCalendarMonth) {
            const int64_t months = index * calendar.interval * (calendar.frequency == "YEARLY" ? 12 : 1);
            periodStart = toMicroseconds(addMonths(fromMicroseconds(start), months));
        }
        for (int64_t time : occurrences(calendar, periodStart))
            if (time > after && time >= start)
                return time;
    }
    invalid(repeatInterval);
}

}  // namespace localdb
