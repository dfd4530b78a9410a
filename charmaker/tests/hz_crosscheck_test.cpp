// Readings and components of a sample of characters, read back through the
// lookups, against the npm data read by node directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "charmaker/tests/hz_fixture.h"
#include "pc/machine/charset.h"
#include "tests/harness/host_command.h"

namespace charmaker_test {
namespace {}  // namespace
}  // namespace charmaker_test
