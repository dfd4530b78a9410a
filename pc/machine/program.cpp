/*
 * Looks up registered programs by file name and gives a running process its arguments, environment
 * and ways to end. Lookups scan the registry in the order of registration, so the first match
 * wins. Ending a program throws ProgramExit, which unwinds the program's C++ frames up to whoever
 * catches it.
 */
#include "pc/machine/program.h"

#include <algorithm>
#include <cctype>

#include "pc/machine/machine.h"

namespace pc {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

void ProgramRegistry::add(ProgramInfo info) {
  programs_.push_back(std::move(info));
}

// The result points into the vector, so a later add may leave it dangling.
const ProgramInfo* ProgramRegistry::find(std::string_view file_name) const {
  for (const auto& p : programs_) {
    if (equal_ignoring_case(p.file_name, file_name)) return &p;
  }
  return nullptr;
}

const ProgramInfo* ProgramRegistry::find_by_stem(std::string_view stem) const {
  for (const auto& p : programs_) {
    std::string_view name = p.file_name;
    // A name without a dot is compared whole, since find then gives npos.
    if (equal_ignoring_case(name.substr(0, name.find('.')), stem)) return &p;
  }
  return nullptr;
}

Process::Process(Machine& machine, Process* parent, uint16_t psp, std::string program_path,
                 std::string command_tail, std::vector<std::string> environment)
    : machine_(machine),
      parent_(parent),
      psp_(psp),
      program_path_(std::move(program_path)),
      command_tail_(std::move(command_tail)),
      environment_(std::move(environment)) {
  // Zero would be a valid table index, so unused entries need the explicit NO_HANDLE.
  handles_.fill(NO_HANDLE);
}

std::vector<std::string> Process::arguments() const {
  std::vector<std::string> args{program_path_};
  for (auto& word : split_command_tail(command_tail_)) args.push_back(std::move(word));
  return args;
}

std::string Process::getenv(std::string_view name) const {
  for (const auto& entry : environment_) {
    // The first '=' splits the entry, so a value may contain more of them; an entry without one is
    // passed over.
    size_t eq = entry.find('=');
    if (eq != std::string::npos && std::string_view(entry).substr(0, eq) == name)
      return entry.substr(eq + 1);
  }
  return "";
}

void Process::exit(int code) {
  // Just the low byte survives: -1 becomes 255 and 256 becomes 0.
  throw ProgramExit{code & 0xFF, false};
}

void Process::stay_resident(int code) {
  throw ProgramExit{code & 0xFF, true};
}

std::vector<std::string> split_command_tail(std::string_view tail) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i >= tail.size()) break;
    std::string word;
    bool quoted = false;
    while (i < tail.size()) {
      char c = tail[i];
      if (c == '"') {
        // Inside quotes, two quotes in a row are one quote of the word.
        if (quoted && i + 1 < tail.size() && tail[i + 1] == '"') {
          word.push_back('"');
          i += 2;
          continue;
        }
        // Quotes switch grouping without ending the word, so a"b c"d is the one word ab cd, and an
        // empty pair gives an empty word.
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      word.push_back(c);
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace pc
