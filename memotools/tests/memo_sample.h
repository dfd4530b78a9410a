// The sample table of data/samples (MEMO.DBF, MEMO.DBT) and the text the
// demonstration puts into it (RESUME.TXT), made by the tests' own writer.
#pragma once

#include <string>

#include "formats/dbt.h"

namespace memo_test {

formats::MemoFiles memo_sample();
std::string memo_sample_note();

}  // namespace memo_test
