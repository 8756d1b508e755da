#!/usr/bin/python3
"""Independent answers for the calendar tests, from Python's calendar module and dateutil.

  calendar_oracle.py months FIRST LAST   one line per month: year month first-column days rows
                                          (columns from Sunday = 0, rows of a Sunday-first grid)
  calendar_oracle.py days FIRST LAST     one line per year, month, weekday (1 Monday .. 7 Sunday)
                                          and n (1-5, or -1 for the last): the day, 0 for none
"""
import calendar
import datetime
import sys

from dateutil.rrule import MONTHLY, rrule, weekdays


def months(first, last):
    grid = calendar.Calendar(firstweekday=calendar.SUNDAY)
    for year in range(first, last + 1):
        for month in range(1, 13):
            weeks = grid.monthdayscalendar(year, month)
            column = weeks[0].index(1)
            days = calendar.monthrange(year, month)[1]
            print(year, month, column, days, len(weeks))


def days(first, last):
    # One rule per weekday and n over the whole span: the months it skips have no such day.
    found = {}
    start = datetime.datetime(first, 1, 1)
    end = datetime.datetime(last, 12, 31)
    for weekday in range(1, 8):
        for n in (1, 2, 3, 4, 5, -1):
            for d in rrule(MONTHLY, dtstart=start, until=end,
                           byweekday=weekdays[weekday - 1](n)):
                found[(d.year, d.month, weekday, n)] = d.day
    for year in range(first, last + 1):
        for month in range(1, 13):
            for weekday in range(1, 8):
                for n in (1, 2, 3, 4, 5, -1):
                    print(year, month, weekday, n, found.get((year, month, weekday, n), 0))


if __name__ == "__main__":
    {"months": months, "days": days}[sys.argv[1]](int(sys.argv[2]), int(sys.argv[3]))
