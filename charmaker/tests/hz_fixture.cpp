/*
 * Turns file contents into QIVOHZ.DAT bytes and runs test code on them through HzData::open. Each
 * run gets a fresh TestMachine, so nothing carries over from one file to the next. with_hz_data
 * and open_error share run_with, which hands over the open result whether or not it succeeded: the
 * first requires an open file, the second wants the error text.
 */
#include "charmaker/tests/hz_fixture.h"

#include <gtest/gtest.h>

#include "pc/machine/machine.h"
#include "tests/harness/harness.h"

namespace charmaker_test {

std::string ch(int index) {
  return charmaker::index_to_code(index);
}

std::string describe(std::string_view codes) {
  std::string text;
  for (size_t i = 0; i + 2 <= codes.size(); i += 2) {
    const int index = charmaker::char_index(codes.substr(i, 2));
    if (!text.empty()) text += ' ';
    text += index < 0 ? "'" + std::string(codes.substr(i, 2)) + "'" : std::to_string(index);
  }
  return text;
}

// Steps a whole code at a time, so a match across two neighbours does not count: D7FE B0A1 does
// not hold FEB0.
bool holds(std::string_view codes, std::string_view code) {
  for (size_t i = 0; i + 2 <= codes.size(); i += 2) {
    if (codes.substr(i, 2) == code) return true;
  }
  return false;
}

formats::SyllableStrings fixture_strings() {
  formats::SyllableStrings strings;
  strings.zero_initial = {"aaa", "agang", "erer", "ooo"};
  strings.initials = {"vzh", "ich", "ush"};
  strings.finals = {"rang", "bou", "fue", "guan", "hun", "nue", "5uan", "dun", "1u", "zia"};
  return strings;
}

formats::QivohzContent empty_content() {
  formats::QivohzContent content;
  content.strings = fixture_strings();
  content.syllables[0] = "pp";
  content.readings.assign(formats::HZ_CHARACTER_COUNT, 0);
  content.records.assign(formats::HZ_CHARACTER_COUNT, {});
  return content;
}

std::string encode(const formats::QivohzContent& content) {
  std::string error;
  const auto bytes = formats::encode_qivohz(content, error);
  EXPECT_TRUE(bytes.has_value()) << error;
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

namespace {

void run_with(
    const std::string& file,
    const std::function<void(std::unique_ptr<charmaker::HzData>, const std::string&)>& body) {
  qivo_test::TestMachine tm;
  tm.write_file("QIVOHZ.DAT", file);
  tm.run([&](pc::Process& p) {
    std::string error;
    auto data = charmaker::HzData::open(p.machine().dos(), "C:\\QIVOHZ.DAT", error);
    // Called after a failed open too; `data` is then null and `error` has the reason.
    body(std::move(data), error);
    return 0;
  });
}

}  // namespace

void with_hz_data(const std::string& file, const std::function<void(charmaker::HzData&)>& body) {
  bool ran = false;
  run_with(file, [&](std::unique_ptr<charmaker::HzData> data, const std::string& error) {
    ASSERT_TRUE(data) << error;
    ran = true;
    body(*data);
  });
  // The assertion inside the lambda leaves only the lambda. This one also fails the test when the
  // process never reached the body.
  ASSERT_TRUE(ran);
}

void with_hz_data(const formats::QivohzContent& content,
                  const std::function<void(charmaker::HzData&)>& body) {
  with_hz_data(encode(content), body);
}

std::string open_error(const std::string& file) {
  // Stays in place if the process never gets to the open, so that case cannot pass for the empty
  // string of a success.
  std::string result = "(never ran)";
  run_with(file, [&](std::unique_ptr<charmaker::HzData> data, const std::string& error) {
    result = data ? std::string() : error;
  });
  return result;
}

}  // namespace charmaker_test
