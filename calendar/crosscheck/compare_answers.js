// Compares the calendar's lunar dates with a reference's answers, given as
// lines "yyyy-mm-dd year month leap day" (leap 1 for a leap month).
// Usage: node compare_answers.js REFERENCE DUMP ANSWERS KNOWN_DIFFERENCES
'use strict';
const fs = require('fs');
const { readDump, readKnownDifferences, reportDifferences } = require('./compare_common');

function readAnswers(text) {
  const answers = new Map();
  for (const line of text.trim().split('\n')) {
    const [gregorian, year, month, leap, day] = line.split(' ');
    answers.set(gregorian, { year: Number(year), month: Number(month), leap: Number(leap),
                             day: Number(day) });
  }
  return answers;
}

const [reference, dumpFile, answersFile, knownFile] = process.argv.slice(2);
const days = readDump(fs.readFileSync(dumpFile, 'utf8'));
const answers = readAnswers(fs.readFileSync(answersFile, 'utf8'));
const known = readKnownDifferences(fs.readFileSync(knownFile, 'utf8'), reference);
const missing = { year: -1, month: -1, leap: -1, day: -1 };
process.exit(reportDifferences(reference, days,
                               (day) => answers.get(day.gregorian) || missing, known));
