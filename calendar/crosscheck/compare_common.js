// Shared parts of the lunar cross-checks: reading our dump, the list of
// known and explained differences, and the report.
'use strict';

function readDump(text) {
  return text.trim().split('\n').map((line) => {
    const [n, gregorian, year, month, leap, day] = line.split(' ');
    const [gy, gm, gd] = gregorian.split('-').map(Number);
    return { n: Number(n), gregorian, year: gy, month: gm, day: gd,
             ours: { year: Number(year), month: Number(month), leap: Number(leap),
                     day: Number(day) } };
  });
}

// Lines "reference first-day last-day reason...": inside that range of
// Gregorian days the named reference is known to differ from us (see the
// README for the evidence); every other day must agree.
function readKnownDifferences(text, reference) {
  return text.split('\n')
      .map((line) => line.replace(/#.*/, '').trim())
      .filter((line) => line.length > 0)
      .map((line) => line.split(/\s+/))
      .filter((fields) => fields[0] === reference)
      .map(([, first, last]) => ({ first, last }));
}

function isKnown(known, gregorian) {
  return known.some((range) => gregorian >= range.first && gregorian <= range.last);
}

function show(date) {
  return `${date.year}-${date.leap ? 'leap ' : ''}${date.month}-${date.day}`;
}

function same(a, b) {
  return a.year === b.year && a.month === b.month && a.leap === b.leap && a.day === b.day;
}

// Prints each run of consecutive differing days once; returns the exit code.
function reportDifferences(name, days, referenceDate, known) {
  let unexplained = 0;
  let explained = 0;
  let run = null;
  const flush = () => {
    if (!run) return;
    console.log(`${name}: ${run.first.gregorian}..${run.last.gregorian} (${run.count} days)` +
                ` ours ${show(run.first.ours)} reference ${show(run.firstRef)}` +
                (run.known ? ' [known]' : ''));
    run = null;
  };
  for (const day of days) {
    const ref = referenceDate(day);
    if (same(day.ours, ref)) {
      flush();
      continue;
    }
    const knownDay = isKnown(known, day.gregorian);
    if (knownDay) ++explained; else ++unexplained;
    if (run && run.known === knownDay && run.last.n + 1 === day.n) {
      run.last = day;
      ++run.count;
    } else {
      flush();
      run = { first: day, last: day, firstRef: ref, count: 1, known: knownDay };
    }
  }
  flush();
  console.log(`${name}: ${days.length} days compared, ${explained} known differences,` +
              ` ${unexplained} unexplained`);
  return unexplained === 0 && days.length > 0 ? 0 : 1;
}

module.exports = { readDump, readKnownDifferences, reportDifferences };
