// A dBASE table as python3-dbfread read it, from the output of a checking
// script: "F <name> <type> <length> <decimals>" for each field and
// "R <value> <value> ..." for each record, every text as the hex of its
// bytes ("-" for an empty one, "~" for None, which stays "~").
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/host_command.h"

namespace qivo_test {

struct DbfReadField {
  std::string name;
  char type = 0;
  int length = 0;
  int decimals = 0;
  bool operator==(const DbfReadField&) const = default;
};
inline void PrintTo(const DbfReadField& field, std::ostream* out) {
  *out << field.name << " " << field.type << " " << field.length << "." << field.decimals;
}

struct DbfReadTable {
  std::vector<DbfReadField> fields;
  std::vector<std::vector<std::string>> records;  // None becomes "~"
  std::string error;                              // set when the reader failed
};

inline std::string unhex(const std::string& hex) {
  if (hex == "-") return "";
  if (hex == "~") return "~";
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs the script on the table and reads what it printed.
inline DbfReadTable read_with_dbfread(const CheckingScript& script, const std::string& host_path) {
  DbfReadTable table;
  std::string output;
  if (!script.run(host_path, output)) {
    table.error = output.empty() ? "dbfread failed" : output;
    return table;
  }
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "F") {
      DbfReadField f;
      std::string name, type;
      words >> name >> type >> f.length >> f.decimals;
      f.name = unhex(name);
      f.type = type.empty() ? '?' : type[0];
      table.fields.push_back(f);
    } else if (kind == "R") {
      std::vector<std::string> values;
      std::string value;
      while (words >> value) values.push_back(unhex(value));
      table.records.push_back(values);
    }
  }
  return table;
}

}  // namespace qivo_test
