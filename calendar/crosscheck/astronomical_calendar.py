"""Prints the Chinese calendar of 1901-01-01 .. 2002-12-31 worked out from the
sky with PyEphem, one day a line: "yyyy-mm-dd year month leap day".

The rules are those of the calendar in use since 1929: a month starts on the
day (Beijing time, UTC+8) of a new moon; the month holding the winter solstice
is the 11th; when 13 months lie from one 11th month to the next, the first of
them without a principal solar term (a multiple of 30 degrees of the sun's
longitude) is the leap month, numbered like the month before it. Before 1929
the calendar was reckoned in Beijing local mean time, so a new moon in the
quarter hour after midnight can fall a day apart; those months are listed in
known_differences.txt.
"""
import datetime
import math

import ephem

BEIJING = datetime.timedelta(hours=8)
FIRST_DAY = datetime.date(1901, 1, 1)
LAST_DAY = datetime.date(2002, 12, 31)


def beijing_date(moment):
    return (ephem.Date(moment).datetime() + BEIJING).date()


def new_moon_days(start, end):
    days = []
    moment = ephem.Date(start)
    while True:
        moment = ephem.next_new_moon(moment)
        day = beijing_date(moment)
        if day > end:
            return days
        days.append(day)


def sun_longitude(moment):
    sun = ephem.Sun()
    sun.compute(moment, epoch=moment)
    return math.degrees(ephem.Ecliptic(sun, epoch=moment).lon)


def degrees_past(target, moment):
    return (sun_longitude(moment) - target + 180) % 360 - 180


def solar_term_moment(target, start):
    """The moment, from start on, at which the sun reaches longitude target."""
    moment = ephem.Date(start)
    while not (degrees_past(target, moment) < 0 <= degrees_past(target, moment + 1)):
        moment = ephem.Date(moment + 1)
    low, high = moment, moment + 1
    for _ in range(40):
        middle = (low + high) / 2
        if degrees_past(target, middle) < 0:
            low = middle
        else:
            high = middle
    return ephem.Date(high)


def principal_terms(start, end):
    """Beijing day -> longitude of each principal term between start and end."""
    terms = {}
    longitude = 240
    moment = ephem.Date(start)
    while True:
        longitude = (longitude + 30) % 360
        moment = solar_term_moment(longitude, moment)
        day = beijing_date(moment)
        if day > end:
            return terms
        terms[day] = longitude
        moment = ephem.Date(moment + 25)


def numbered_months(moon_days, terms):
    months = []
    for start, next_start in zip(moon_days, moon_days[1:]):
        held = [lon for day, lon in terms.items() if start <= day < next_start]
        months.append({'start': start, 'end': next_start, 'terms': held, 'number': None})
    elevenths = [i for i, month in enumerate(months) if 270 in month['terms']]
    for first, last in zip(elevenths, elevenths[1:]):
        leap_pending = last - first == 13
        number = 11
        months[first]['number'] = (11, 0)
        for month in months[first + 1:last]:
            if leap_pending and not month['terms']:
                month['number'] = (number, 1)
                leap_pending = False
            else:
                number = number % 12 + 1
                month['number'] = (number, 0)
    year = None
    for month in months:
        if month['number'] == (1, 0):
            year = month['start'].year
        month['year'] = year
    return months


def main():
    moon_days = new_moon_days('1899/10/1', datetime.date(2004, 3, 1))
    terms = principal_terms('1899/10/1', datetime.date(2004, 3, 1))
    for month in numbered_months(moon_days, terms):
        if month['number'] is None or month['year'] is None:
            continue
        number, leap = month['number']
        day = max(month['start'], FIRST_DAY)
        while day < month['end'] and day <= LAST_DAY:
            print(f"{day.isoformat()} {month['year']} {number} {leap} "
                  f"{(day - month['start']).days + 1}")
            day += datetime.timedelta(days=1)


if __name__ == '__main__':
    main()
