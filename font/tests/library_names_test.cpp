#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/detail/dot_library.h"
#include "font/detail/outline_library.h"

namespace {

using font::FontSettings;

// The "<absent>" text keeps an attempt marked absent apart from one with an empty name, which some
// of the cases below expect.
std::vector<std::string> names_of(const std::vector<font::DotNameAttempt>& attempts) {
  std::vector<std::string> names;
  for (const auto& a : attempts) names.push_back(a.absent ? "<absent>" : a.name);
  return names;
}

// Drops three_byte_index, so the vector test reads that flag from the attempts themselves.
std::vector<std::string> names_of(const std::vector<font::OutlineNameAttempt>& attempts) {
  std::vector<std::string> names;
  for (const auto& a : attempts) names.push_back(a.absent ? "<absent>" : a.name);
  return names;
}

TEST(DotLibraryNames, EachFamilyBuildsItsNames) {
  FontSettings built_in;
  FontSettings ucdos_dir;
  ucdos_dir.ucdos_name_head = "C:\\UCDOS\\HZK";
  FontSettings lower;
  // Names come out in upper case, and only one without a directory gets the program directory:
  // "hzk" gives Q:\HZK24F, while the Tianhui head stays under C:\TH.
  lower.ucdos_name_head = "hzk";
  lower.tianhui_name_head = "c:\\th\\gbjd";
  lower.tianhui_name_tail = ".lib";
  FontSettings no_symbol_mark;
  no_symbol_mark.tianhui_symbol_file = "GBDT";
  FontSettings dl_family;  // the Tianhui DL names QIVOFD writes
  dl_family.tianhui_symbol_file = "C:\\TH\\DL24SBL";
  dl_family.tianhui_name_head = "C:\\TH\\DLJ";
  dl_family.tianhui_name_tail = "T.LIB";
  FontSettings wps6;
  wps6.wps6_dir = "C:\\WPS";
  FontSettings wps6_slash;
  // Differs from wps6 only in the closing backslash; both must be joined to the file name with
  // exactly one.
  wps6_slash.wps6_dir = "C:\\WPS\\";
  FontSettings absent;
  // tianhui_symbol_file keeps its built-in name, so library 9 still has a usable second attempt
  // while library 10 has none.
  absent.ucdos_name_head = "_";
  absent.tianhui_name_head = "_";
  absent.wmdos_name_head = "_";
  absent.hzk16_file = "_";
  absent.wps6_dir = "_";

  struct Case {
    const FontSettings* settings;
    int library;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {&built_in, 0, {"C:\\XSDOS.LPH"}},
      {&built_in, 7, {"C:\\UCDOS\\HZK16"}},
      {&built_in, 8, {"C:\\UCDOS\\HZK16F"}},
      {&built_in, 9, {"Q:\\HZK24T", "Q:\\GBD24T"}},
      {&built_in, 10, {"Q:\\HZK24S", "Q:\\GBJD24S"}},
      {&built_in, 14, {"Q:\\HZK32T", "Q:\\GBD32T"}},
      {&built_in, 15, {"Q:\\HZK32S", "Q:\\GBJD32S"}},
      {&built_in, 28, {"Q:\\HZK48H", "Q:\\GBJD48H"}},
      {&ucdos_dir, 15, {"C:\\UCDOS\\HZK32S", "Q:\\GBJD32S"}},
      {&lower, 11, {"Q:\\HZK24F", "C:\\TH\\GBJD24F.LIB"}},
      // A symbol name without "24T" is the 24-dot library itself (the DL
      // family's DL24SBL); the larger sizes have no symbol library then.
      {&no_symbol_mark, 9, {"Q:\\HZK24T", "Q:\\GBDT"}},
      {&no_symbol_mark, 14, {"Q:\\HZK32T", ""}},
      {&dl_family, 9, {"Q:\\HZK24T", "C:\\TH\\DL24SBL"}},
      {&dl_family, 10, {"Q:\\HZK24S", "C:\\TH\\DLJ24ST.LIB"}},
      {&dl_family, 24, {"Q:\\HZK48T", ""}},
      {&built_in, 29, {"Q:\\GJ24S.DAT"}},
      {&built_in, 30, {"Q:\\GJ24F.DAT"}},
      {&built_in, 36, {"Q:\\GJ32H.DAT"}},
      {&built_in, 40, {"Q:\\GJ40H.DAT"}},
      {&built_in, 41, {"CLIB16J.DOT"}},
      {&wps6, 41, {"C:\\WPS\\CLIB16J.DOT"}},
      {&wps6_slash, 43, {"C:\\WPS\\CLIB48A.DOT"}},
      {&wps6, 47, {"C:\\WPS\\CLIB48H.DOT"}},
      {&built_in, 48, {}},
      {&built_in, 49, {}},
      {&absent, 7, {"<absent>"}},
      {&absent, 10, {"<absent>", "<absent>"}},
      {&absent, 9, {"<absent>", "Q:\\GBD24T"}},
      {&absent, 31, {"<absent>"}},
      {&absent, 45, {"<absent>"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names_of(font::dot_library_names(*c.settings, "Q:\\", c.library)), c.names)
        << "library " << c.library;
  }
}

TEST(DotLibraryNames, FamiliesOfTheAttempts) {
  FontSettings s;
  s.ucdos_name_head = "C:\\213\\HZK";
  auto attempts = font::dot_library_names(s, "", 13);
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0].driver->family, "ucdos");
  EXPECT_EQ(attempts[0].name, "C:\\213\\HZK24H");
  EXPECT_EQ(attempts[1].driver->family, "tianhui");
  EXPECT_EQ(attempts[1].name, "GBJD24H");  // no program directory: the current one
  EXPECT_EQ(font::dot_library_names(s, "", 33)[0].driver->family, "wmdos");
  EXPECT_EQ(font::dot_library_names(s, "", 44)[0].driver->family, "wps6");
}

TEST(DotLibraryNames, Hzk16VariantFollowsTheFileLength) {
  struct Case {
    uint32_t length;
    int variant;
  };
  // 258688 has to match exactly: one byte less or more gives variant 1. An empty file counts as
  // variant 0, like one of 243488 bytes.
  const Case cases[] = {{243488, 0}, {0, 0},      {243489, 1}, {258687, 1},
                        {258688, 2}, {258689, 1}, {267616, 1}};
  for (const Case& c : cases) EXPECT_EQ(font::hzk16_variant(c.length), c.variant) << c.length;
}

TEST(DotLibraryNames, FontDataSitsInTheProgramDirectory) {
  EXPECT_EQ(font::font_data_name("C:\\QIVO\\"), "C:\\QIVO\\QIVOFONT.DAT");
  // A missing backslash is added, but not to an empty directory, where it would turn the name into
  // one in the root directory.
  EXPECT_EQ(font::font_data_name("A:"), "A:\\QIVOFONT.DAT");
  EXPECT_EQ(font::font_data_name(""), "QIVOFONT.DAT");
}

TEST(OutlineLibraryNames, VectorNames) {
  FontSettings built_in;
  FontSettings vl;
  // The J before the typeface letters becomes F for the traditional typefaces: typeface 0 gives
  // VLJST.LIB and typeface 13 gives VLFST.LIB.
  vl.vector_name_head = "C:\\ucdos\\VLJ";
  vl.vector_tail_simplified = ".LIB";
  vl.vector_tail_traditional = ".LIB";
  vl.symbol_vector_file = "C:\\UCDOS\\VLSBL.LIB";
  FontSettings vl_without_lib = vl;
  // Without the .LIB tail the J stays and the index is not a three-byte one, so typeface 14 gives
  // VLJFS.
  vl_without_lib.vector_tail_traditional = "";
  FontSettings absent;
  absent.vector_name_head = "_";

  struct Case {
    const FontSettings* settings;
    int typeface;
    std::vector<std::string> names;
    bool three_byte_index;
  };
  // Typefaces up to 12 take the simplified tail, 13 to 23 the traditional one, and 24 is the
  // symbol file by itself. The built-in name of typeface 0 is thus HZKSL + ST + J. With a VL head,
  // typeface 23 gets a second name with P in place of V.
  const Case cases[] = {
      {&built_in, 0, {"Q:\\HZKSLSTJ"}, false},
      {&built_in, 12, {"Q:\\HZKSLMHJ"}, false},
      {&built_in, 13, {"Q:\\HZKSLSTF"}, false},
      {&built_in, 23, {"Q:\\HZKSLHBF"}, false},
      {&built_in, 24, {"Q:\\HZKSLT"}, false},
      {&vl, 0, {"C:\\UCDOS\\VLJST.LIB"}, true},
      {&vl, 13, {"C:\\UCDOS\\VLFST.LIB"}, true},
      {&vl, 23, {"C:\\UCDOS\\VLFHB.LIB", "C:\\UCDOS\\PLFHB.LIB"}, true},
      {&vl, 24, {"C:\\UCDOS\\VLSBL.LIB"}, true},
      {&vl_without_lib, 14, {"C:\\UCDOS\\VLJFS"}, false},
      {&vl_without_lib, 23, {"C:\\UCDOS\\VLJHB", "C:\\UCDOS\\PLJHB"}, false},
      {&absent, 0, {"<absent>"}, false},
  };
  for (const Case& c : cases) {
    auto attempts = font::vector_library_names(*c.settings, "Q:\\", c.typeface);
    EXPECT_EQ(names_of(attempts), c.names) << "typeface " << c.typeface;
    // Stops the test before attempts[0] is read from an empty list.
    ASSERT_FALSE(attempts.empty());
    EXPECT_EQ(attempts[0].three_byte_index, c.three_byte_index) << "typeface " << c.typeface;
  }
  // The program directory's own backslash can start a "\VL" name.
  FontSettings relative;
  relative.vector_name_head = "VLJ";
  relative.vector_tail_simplified = ".LIB";
  EXPECT_TRUE(font::vector_library_names(relative, "Q:\\", 0)[0].three_byte_index);
}

TEST(OutlineLibraryNames, CurveNames) {
  FontSettings s;
  s.ucdos_curve_dir = "C:\\UCDOS";
  s.wps6_dir = "D:\\WPS6\\";
  EXPECT_EQ(names_of(font::ucdos_curve_names(s, 0)),
            (std::vector<std::string>{"C:\\UCDOS\\HZKPSSTJ"}));
  EXPECT_EQ(names_of(font::ucdos_curve_names(s, 16)),
            (std::vector<std::string>{"C:\\UCDOS\\HZKPSHTF"}));
  EXPECT_EQ(names_of(font::ucdos_curve_names(s, 23)),
            (std::vector<std::string>{"C:\\UCDOS\\HZKPSHBF", "C:\\UCDOS\\HZKPSHPF"}));
  EXPECT_EQ(names_of(font::ucdos_curve_names(s, 24)),
            (std::vector<std::string>{"C:\\UCDOS\\HZKPST"}));
  // The argument is the WPS curve number and not the typeface: number 7 is XKDOT.PS, which
  // typefaces 6 and 8 reach through wps_curve_number.
  EXPECT_EQ(names_of(font::wps_curve_names(s, 0)),
            (std::vector<std::string>{"D:\\WPS6\\FHDOT.PS", "D:\\WPS6\\ESDOT.PS"}));
  EXPECT_EQ(names_of(font::wps_curve_names(s, 7)),
            (std::vector<std::string>{"D:\\WPS6\\XKDOT.PS"}));
  EXPECT_EQ(names_of(font::wps_curve_names(s, 8)),
            (std::vector<std::string>{"D:\\WPS6\\WBDOT.PS"}));
  // A number without a file gives an empty list, not an absent attempt, so a caller must check
  // before it takes the first element.
  EXPECT_TRUE(font::wps_curve_names(s, 9).empty());

  FontSettings built_in;  // empty directories: names relative to the current one
  EXPECT_EQ(font::ucdos_curve_names(built_in, 1)[0].name, "HZKPSFSJ");
  EXPECT_EQ(font::wps_curve_names(built_in, 2)[0].name, "FTDOT.PS");
  FontSettings absent;  // "_" as QIVOFD writes it for nothing found
  absent.ucdos_curve_dir = "_";
  absent.wps6_dir = "_";
  EXPECT_TRUE(font::ucdos_curve_names(absent, 0)[0].absent);
  EXPECT_TRUE(font::wps_curve_names(absent, 1)[0].absent);
}

// The number is typeface + 1 except for 4, 7, 8 and 24. Typeface 4 gives 8, for example, which
// wps_curve_names turns into WBDOT.PS.
TEST(OutlineLibraryNames, WpsCurveNumbers) {
  struct Case {
    int typeface;
    int number;
  };
  // 6 and 8 share number 7 (XKDOT.PS); 9 and up have no WPS curve file.
  const Case cases[] = {{0, 1}, {1, 2}, {3, 4},  {4, 8},   {5, 6}, {6, 7},
                        {7, 5}, {8, 7}, {9, 10}, {23, 24}, {24, 0}};
  for (const Case& c : cases) EXPECT_EQ(font::wps_curve_number(c.typeface), c.number) << c.typeface;
}

TEST(OutlineLibraryNames, CurveUnitLetters) {
  struct Case {
    char letter;
    int unit;
  };
  // 168 is both the unit of 'B' and the fallback for other characters. Lower case is not folded
  // here, so 'a' gives 168 and not the 128 of 'A'.
  const Case cases[] = {{'A', 128}, {'B', 168}, {'C', 180}, {'D', 200},
                        {'E', 240}, {'F', 240}, {'a', 168}, {'\0', 168}};
  for (const Case& c : cases) EXPECT_EQ(font::curve_unit_of_letter(c.letter), c.unit) << c.letter;
}

}  // namespace
