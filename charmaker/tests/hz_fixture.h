// Small QIVOHZ.DAT files made with the encoder, each showing a rule of the
// lookups, and a way to run lookups over a file in a machine of their own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "charmaker/hz_data.h"
#include "formats/qivohz.h"

namespace charmaker_test {

// The code of a character index (a fixture names its characters by index).
std::string ch(int index);
// The codes of a list, as indices (characters) or names, for messages.
std::string describe(std::string_view codes);

// Whether a list of codes holds `code` as one of its codes.
bool holds(std::string_view codes, std::string_view code);

// Syllable strings laid out as the built file's (a subset of its finals).
formats::SyllableStrings fixture_strings();
// A file whose every character reads pp and has no decomposition; the
// syllable table holds pp at number 0.
formats::QivohzContent empty_content();

// Writes the bytes as QIVOHZ.DAT on a machine's drive, opens it and runs
// `body` on the lookups; fails the test when it does not open.
void with_hz_data(const std::string& file, const std::function<void(charmaker::HzData&)>& body);
void with_hz_data(const formats::QivohzContent& content,
                  const std::function<void(charmaker::HzData&)>& body);
// The result of opening these bytes: the error text, empty when it opened.
std::string open_error(const std::string& file);

std::string encode(const formats::QivohzContent& content);

}  // namespace charmaker_test
