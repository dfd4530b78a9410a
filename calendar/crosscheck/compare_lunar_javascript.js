// Compares the calendar's lunar dates (lines of calendar_lunar_dump on
// standard input) with the lunar-javascript package, day by day.
// Usage: node compare_lunar_javascript.js DUMP KNOWN_DIFFERENCES
'use strict';
const fs = require('fs');
const { readDump, readKnownDifferences, reportDifferences } = require('./compare_common');

let Solar;
try {
  ({ Solar } = require('lunar-javascript'));
} catch (e) {
  console.log('lunar-javascript is not installed: ' + e.message);
  process.exit(77);
}

function referenceDate(day) {
  const lunar = Solar.fromYmd(day.year, day.month, day.day).getLunar();
  const month = lunar.getMonth();
  return { year: lunar.getYear(), month: Math.abs(month), leap: month < 0 ? 1 : 0,
           day: lunar.getDay() };
}

const days = readDump(fs.readFileSync(process.argv[2], 'utf8'));
const known = readKnownDifferences(fs.readFileSync(process.argv[3], 'utf8'), 'lunar-javascript');
process.exit(reportDifferences('lunar-javascript', days, referenceDate, known));
