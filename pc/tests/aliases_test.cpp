// DOS aliases of host names that are no DOS names: derived from the name
// itself, so an alias keeps naming the same file whatever happens to its
// siblings, and a long extension never reads as another extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/drives.h"
#include "pc/machine/charset.h"
#include "tests/harness/harness.h"

namespace {

using qivo_test::Options;
using qivo_test::TestMachine;

// Starts a new interpreter for one line and returns the exit code it ended with, so state cannot
// carry over between calls except through the machine itself. The tests read 0 as done and
// anything else as failed.
int command(TestMachine& tm, const std::string& line) {
  return tm.run_program("Q:\\COMMAND.COM", " /c " + line);
}

// Host name -> DOS name of every entry of C:\.
std::map<std::string, std::string> dos_names(TestMachine& tm) {
  std::vector<pc::DirEntry> entries;
  pc::DosPath root;
  root.drive = 'C';
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a map. A failed listing marks the test as failed, and the caller goes on with whatever entries
  // were filled in.
  EXPECT_EQ(tm.machine().drives().list(root, entries), 0);
  std::map<std::string, std::string> names;
  // Keyed by host name, so two files that wrongly shared a DOS name would both still show up here.
  for (const auto& e : entries) names[e.host_name] = e.dos_name;
  return names;
}

// Lists the drive afresh on each call, so it shows the alias as it stands now. A missing file
// gives an empty string.
std::string alias_of(TestMachine& tm, const std::string& host_name) {
  auto names = dos_names(tm);
  auto it = names.find(host_name);
  return it == names.end() ? "" : it->second;
}

TEST(Aliases, ALongExtensionMatchesNoPatternOfAnotherExtension) {
  TestMachine tm;
  tm.write_file("keep.bak", "old backup");
  tm.write_file("keep.bakx", "not a backup");
  tm.write_file("page.html", "long page");
  tm.write_file("page.htm", "short page");
  const std::string keep_bakx = alias_of(tm, "keep.bakx");
  const std::string page_html = alias_of(tm, "page.html");
  // If the alias were empty or had no dot, find would give npos and substr would throw, ending the
  // test there.
  EXPECT_EQ(keep_bakx.substr(keep_bakx.find('.')), ".BA~");
  EXPECT_EQ(page_html.substr(page_html.find('.')), ".HT~");

  // Cutting the extension to three letters would turn keep.bakx into a .BAK name, and this DEL
  // would take it too.
  ASSERT_EQ(command(tm, "DEL *.BAK"), 0);
  EXPECT_FALSE(tm.exists("keep.bak"));
  EXPECT_TRUE(tm.exists("keep.bakx"));

  tm.clear_output();
  ASSERT_EQ(command(tm, "DIR *.HTM"), 0);
  // DIR pads the name to eight columns and adds a blank: PAGE, then five blanks, then HTM.
  EXPECT_NE(tm.out().find("PAGE     HTM"), std::string::npos) << tm.out();
  EXPECT_EQ(tm.out().find("HT~"), std::string::npos) << tm.out();
  EXPECT_NE(tm.out().find(" 1 file(s)"), std::string::npos) << tm.out();

  for (const auto& [alias, text] :
       {std::pair{keep_bakx, "not a backup"}, std::pair{page_html, "long page"}}) {
    tm.clear_output();
    ASSERT_EQ(command(tm, "TYPE " + alias), 0) << alias;
    EXPECT_EQ(tm.out(), text) << alias;
  }
}

TEST(Aliases, ExtensionsThatFitStayAndOthersGetATilde) {
  struct Case {
    const char* extension;  // UTF-8
    const char* alias;      // UTF-8
  };
  // "bakx" is too long, so two letters stay and the tilde takes the third place. "a+b" has three
  // characters but loses the plus, so AB gets a tilde to mark the loss; "+++" keeps nothing but
  // the tilde. A Chinese character takes two bytes in GB, so one plus the tilde fills the three.
  for (const Case& c :
       {Case{"", ""}, Case{"txt", "TXT"}, Case{"Bak", "BAK"}, Case{"a", "A"}, Case{"bakx", "BA~"},
        Case{"html", "HT~"}, Case{"jpeg", "JP~"}, Case{"a+b", "AB~"}, Case{"+++", "~"},
        Case{"中文字", "中~"}, Case{"中", "中"}}) {
    EXPECT_EQ(pc::utf8(pc::alias_extension(pc::gb(c.extension))), c.alias) << c.extension;
  }
}

TEST(Aliases, AnAliasNamesTheSameFileWhenItsSiblingsGo) {
  TestMachine tm;
  for (int i = 1; i <= 3; ++i)
    tm.write_file("LongNameSame" + std::to_string(i) + ".txt", "text " + std::to_string(i));
  // Taken before anything is deleted, as the reference for the later checks.
  const std::string first = alias_of(tm, "LongNameSame1.txt");
  const std::string second = alias_of(tm, "LongNameSame2.txt");
  const std::string third = alias_of(tm, "LongNameSame3.txt");

  ASSERT_EQ(command(tm, "DEL " + first), 0);
  EXPECT_FALSE(tm.exists("LongNameSame1.txt"));
  tm.clear_output();
  ASSERT_EQ(command(tm, "TYPE " + second), 0);
  EXPECT_EQ(tm.out(), "text 2");

  // The same DEL again finds nothing: the deleted file's alias went to nobody.
  EXPECT_NE(command(tm, "DEL " + first), 0);
  EXPECT_TRUE(tm.exists("LongNameSame2.txt"));
  EXPECT_TRUE(tm.exists("LongNameSame3.txt"));
  EXPECT_EQ(alias_of(tm, "LongNameSame2.txt"), second);
  EXPECT_EQ(alias_of(tm, "LongNameSame3.txt"), third);

  // New siblings, before and after in host-name order, change nothing.
  tm.write_file("LongNameSame0.txt", "zero");
  tm.write_file("LongNameSame9.txt", "nine");
  EXPECT_EQ(alias_of(tm, "LongNameSame2.txt"), second);
  EXPECT_EQ(alias_of(tm, "LongNameSame3.txt"), third);
}

TEST(Aliases, TheSameDeleteTwiceInOneInteractiveSession) {
  Options o;
  // The input must be in the options before the machine is built, so a separate machine supplies
  // the alias. This works only because the alias comes from the name: the probe holds one file,
  // the real machine three.
  TestMachine probe;
  probe.write_file("LongNameSame1.txt", "1");
  const std::string first = alias_of(probe, "LongNameSame1.txt");
  o.input = "DEL " + first + "\r\nDEL " + first + "\r\nEXIT\r\n";
  TestMachine tm(o);
  for (int i = 1; i <= 3; ++i)
    tm.write_file("LongNameSame" + std::to_string(i) + ".txt", std::to_string(i));
  ASSERT_EQ(tm.run_program("Q:\\COMMAND.COM"), 1);  // the second DEL found nothing
  EXPECT_FALSE(tm.exists("LongNameSame1.txt"));
  EXPECT_TRUE(tm.exists("LongNameSame2.txt"));
  EXPECT_TRUE(tm.exists("LongNameSame3.txt"));
}

TEST(Aliases, TheSameNamesGiveTheSameAliasesInEveryRun) {
  const std::vector<std::string> names = {
      "LongNameSame1.txt", "a long name.txt", "Long File Name.text", "中文长文件名.txt",
      "keep.bakx",         "README.TXT",      "readme.txt"};
  std::map<std::string, std::string> first_run;
  {
    TestMachine tm;
    for (const auto& n : names) tm.write_file(n, n);
    first_run = dos_names(tm);
  }
  TestMachine tm;
  // Written in reverse, so an alias that depended on the order of creation would differ from the
  // first run.
  for (auto it = names.rbegin(); it != names.rend(); ++it) tm.write_file(*it, *it);
  // Must come before the lookups below, since operator[] adds an empty entry for a name that is
  // missing.
  EXPECT_EQ(dos_names(tm), first_run);
  // Fixed by the name alone, in this build and the next.
  EXPECT_EQ(first_run["LongNameSame1.txt"], "LON~ATV7.TXT");
  EXPECT_EQ(first_run["keep.bakx"], "KEE~NMNY.BA~");
  EXPECT_EQ(first_run["README.TXT"], "README.TXT");
  // Upper-casing readme.txt would give README.TXT, which the other file already holds, so it gets
  // a tilde alias instead.
  EXPECT_EQ(first_run["readme.txt"].substr(0, 4), "REA~");
}

// Two names whose first aliases are the same, found by trying names.
std::pair<std::string, std::string> colliding_names() {
  std::map<std::string, std::string> seen;
  for (int i = 0;; ++i) {
    std::string name = "collision test " + std::to_string(i) + ".txt";
    std::string alias = pc::dos_alias(name, name, 0);
    // emplace leaves an existing entry alone, so on a repeat the iterator points to the earlier
    // name with that alias. The loop has no limit, but it must end, as there are only finitely
    // many short names.
    auto [it, fresh] = seen.emplace(alias, name);
    if (!fresh) return {it->second, name};
  }
}

TEST(Aliases, ATieGoesByHostNameAndAFreedAliasStaysUnused) {
  auto [a, b] = colliding_names();
  // The smaller host name wins the first alias. The search counts upwards, which is not string
  // order: "collision test 10.txt" sorts before "collision test 9.txt".
  if (b < a) std::swap(a, b);
  const std::string shared = pc::dos_alias(a, a, 0);
  TestMachine tm;
  tm.write_file(a, "first");
  tm.write_file(b, "second");
  EXPECT_EQ(alias_of(tm, a), shared);
  const std::string other = alias_of(tm, b);
  // The last argument is the attempt: 0 gives the first choice, 1 the next one after a tie.
  EXPECT_EQ(other, pc::dos_alias(b, b, 1));
  EXPECT_NE(other, shared);

  ASSERT_EQ(command(tm, "DEL " + shared), 0);
  EXPECT_FALSE(tm.exists(a));
  // With its rival gone, b could now have its first choice. It must keep the second, or a command
  // still using the old alias would hit the wrong file.
  EXPECT_EQ(alias_of(tm, b), other);
  EXPECT_NE(command(tm, "TYPE " + shared), 0);
  tm.clear_output();
  ASSERT_EQ(command(tm, "TYPE " + other), 0);
  EXPECT_EQ(tm.out(), "second");
}

TEST(Aliases, ManyLongNamesAllGetDistinctAliases) {
  TestMachine tm;
  // 3000 names with the same beginning make 4,498,500 pairs, which gives ties a real chance to
  // occur.
  constexpr int NAMES = 3000;
  for (int i = 0; i < NAMES; ++i)
    tm.write_file("long file name number " + std::to_string(i) + ".text", "x");
  auto names = dos_names(tm);
  std::vector<std::string> aliases;
  for (const auto& [host, dos] : names) aliases.push_back(dos);
  std::sort(aliases.begin(), aliases.end());
  // Sorting puts equal aliases side by side, so finding no equal neighbours means that all are
  // distinct.
  EXPECT_EQ(std::adjacent_find(aliases.begin(), aliases.end()), aliases.end());
  EXPECT_EQ(aliases.size(), static_cast<size_t>(NAMES));
  for (const auto& alias : aliases) EXPECT_TRUE(pc::is_valid_dos_name(alias)) << alias;
}

}  // namespace

namespace {

// A program that cannot open a host name as the host spells it learns the
// alias after the run; names DOS can hold, and names no host file has, give
// no hint.
TEST(Aliases, AHostSpellingThatIsNotFoundNamesItsAlias) {
  const std::string alias = pc::dos_alias("my table.txt", "my table.txt", 0);
  const struct {
    const char* asked;
    bool hint;
  } cases[] = {
      {"SUB\\my table.txt", true}, {"C:SUB\\MY TABLE.TXT", true}, {"SUB\\your table.txt", false},
      {"SUB\\TABLE.TXT", false},   {"my table.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    TestMachine tm;
    tm.write_file("SUB/my table.txt", "a table\r\n");
    EXPECT_EQ(tm.run([&](pc::Process& p) {
      return p.machine().dos().open(c.asked, pc::OpenMode::read).ok() ? 1 : 0;
    }),
              0);
    EXPECT_EQ(tm.err(), c.hint ? "qivo: 'my table.txt' is " + alias + " in DOS\n" : "");
  }
}

}  // namespace
