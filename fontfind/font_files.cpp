/*
 * Recognises a font library by its bare file name and says which kind it belongs to. A name is
 * looked up in the file table, whose entry carries a kind number; that number indexes the kind
 * table, which supplies the description and the configuration row. The position in the file table
 * matters as well, because search records keep it instead of the name, and the configuration
 * writer goes back from it to name and kind.
 */
#include "fontfind/font_files.h"

#include <cctype>

#include "pc/machine/charset.h"

namespace fontfind {

// The position is the kind number used in FONT_FILES, so entry 0 is a filler and a new kind
// belongs at the end. Several kinds may share a row and then compete for it: 2, 12, 19 and 20 all
// go to row 1. Kinds 2, 19 and 20 even share a description, but stay apart because their file
// names are built differently and the writer fills the rows differently for each. Rows 25 to 29
// are flags, not paths.
const std::array<FontKind, FONT_KIND_COUNT + 1> FONT_KINDS = {{
    {"", 0},
    {"WPS 5.2 版点阵", 5},          // 1
    {"被广泛使用的矢量", 1},        // 2
    {"UCDOS 曲线", 19},             // 3
    {"WPS 6.0F/NT1.2曲线", 18},     // 4
    {"2.13、UCDOS等用的点阵", 14},  // 5
    {"WPS 6.0F 点阵", 18},          // 6
    {"WMDOS等使用的点阵", 16},      // 7
    {"早期WPS分体点阵", 7},         // 8
    {"16点阵简体显示", 12},         // 9
    {"16点阵繁体显示", 13},         // 10
    {"天汇汉字系统点阵", 22},       // 11
    {"天汇汉字系统矢量", 1},        // 12
    {"天汇汉字系统曲线", 26},       // 13
    {"“中国龙”汉字系统", 27},       // 14
    {"联想汉字系统", 25},           // 15
    {"超想汉字系统曲线", 29},       // 16
    {"P-DOS", 28},                  // 17
    {"WPS NT1.0", 6},               // 18
    {"被广泛使用的矢量", 1},        // 19
    {"被广泛使用的矢量", 1},        // 20
    {"天汇汉字系统点阵", 22},       // 21
    {"24点阵宋体", 8},              // 22
    {"24点阵仿宋体", 9},            // 23
    {"24点阵楷体", 10},             // 24
    {"24点阵黑体", 11},             // 25
    {"24点阵繁体", 9},              // 26
}};

// In the order of the stored indices; nothing else depends on it.
const std::array<FontFile, FONT_FILE_COUNT> FONT_FILES = {{
    {"XSDOS.LPH", 1},     {"HZKSLT", 2},        {"HZKSLSTJ", 2},      {"HZKSLFSJ", 2},
    {"HZKSLKTJ", 2},      {"HZKSLHTJ", 2},      {"HZKSLWBJ", 2},      {"HZKSLLSJ", 2},
    {"HZKSLXYJ", 2},      {"HZKSLBSJ", 2},      {"HZKSLXKJ", 2},      {"HZKSLLBJ", 2},
    {"HZKSLDHJ", 2},      {"HZKSLYTJ", 2},      {"HZKSLMHJ", 2},      {"HZKSLSTF", 2},
    {"HZKSLFSF", 2},      {"HZKSLKTF", 2},      {"HZKSLHTF", 2},      {"HZKSLXYF", 2},
    {"HZKSLZYF", 2},      {"HZKSLLBF", 2},      {"HZKSLDHF", 2},      {"HZKSLWBF", 2},
    {"HZKSLXKF", 2},      {"HZKSLHBF", 2},      {"HZKSLHPF", 2},      {"HZKPST", 3},
    {"HZKPSSTJ", 3},      {"HZKPSFSJ", 3},      {"HZKPSKTJ", 3},      {"HZKPSHTJ", 3},
    {"HZKPSWBJ", 3},      {"HZKPSLSJ", 3},      {"HZKPSXYJ", 3},      {"HZKPSBSJ", 3},
    {"HZKPSXKJ", 3},      {"HZKPSLBJ", 3},      {"HZKPSDHJ", 3},      {"HZKPSYTJ", 3},
    {"HZKPSMHJ", 3},      {"HZKPSSTF", 3},      {"HZKPSFSF", 3},      {"HZKPSKTF", 3},
    {"HZKPSHTF", 3},      {"HZKPSXYF", 3},      {"HZKPSZYF", 3},      {"HZKPSLBF", 3},
    {"HZKPSDHF", 3},      {"HZKPSWBF", 3},      {"HZKPSXKF", 3},      {"HZKPSHBF", 3},
    {"HZKPSHPF", 3},      {"FHDOT.PS", 4},      {"STDOT.PS", 4},      {"FTDOT.PS", 4},
    {"KTDOT.PS", 4},      {"HTDOT.PS", 4},      {"BSDOT.PS", 4},      {"LSDOT.PS", 4},
    {"XKDOT.PS", 4},      {"WBDOT.PS", 4},      {"HZK24T", 5},        {"HZK24S", 5},
    {"HZK24F", 5},        {"HZK24K", 5},        {"HZK24H", 5},        {"HZK32T", 5},
    {"HZK32S", 5},        {"HZK32F", 5},        {"HZK32K", 5},        {"HZK32H", 5},
    {"HZK40T", 5},        {"HZK40S", 5},        {"HZK40F", 5},        {"HZK40K", 5},
    {"HZK40H", 5},        {"HZK48T", 5},        {"HZK48S", 5},        {"HZK48F", 5},
    {"HZK48K", 5},        {"HZK48H", 5},        {"CLIB16J.DOT", 6},   {"CLIB24J.DOT", 6},
    {"CLIB48A.DOT", 6},   {"CLIB48S.DOT", 6},   {"CLIB48F.DOT", 6},   {"CLIB48K.DOT", 6},
    {"CLIB48H.DOT", 6},   {"GJ24S.DAT", 7},     {"GJ24F.DAT", 7},     {"GJ24K.DAT", 7},
    {"GJ24H.DAT", 7},     {"GJ32S.DAT", 7},     {"GJ32F.DAT", 7},     {"GJ32K.DAT", 7},
    {"GJ32H.DAT", 7},     {"GJ40S.DAT", 7},     {"GJ40F.DAT", 7},     {"GJ40K.DAT", 7},
    {"GJ40H.DAT", 7},     {"CLIB40J.YS", 8},    {"CLIBS.DOT", 22},    {"CLIBF.DOT", 23},
    {"CLIBK.DOT", 24},    {"CLIBH.DOT", 25},    {"VLSBL.LIB", 12},    {"VLJST.LIB", 12},
    {"VLJFS.LIB", 12},    {"VLJKT.LIB", 12},    {"VLJHT.LIB", 12},    {"DL24SBL.LIB", 11},
    {"DLJ24ST.LIB", 11},  {"DLJ24FS.LIB", 11},  {"DLJ24KT.LIB", 11},  {"DLJ24HT.LIB", 11},
    {"GBD24T", 21},       {"GBJD24S", 21},      {"GBJD24F", 21},      {"GBJD24K", 21},
    {"GBJD24H", 21},      {"GBJD16", 9},        {"GBFD16", 10},       {"JCFONT.WAY", 9},
    {"FCFONT.WAY", 10},   {"CCLIBJ.DOT", 9},    {"CCLIBF.DOT", 10},   {"GBJCST", 13},
    {"GBJCFS", 13},       {"GBJCKT", 13},       {"GBJCHT", 13},       {"GBCSYM", 13},
    {"CHS16.FON", 9},     {"FOUTLINE.000", 17}, {"FOUTLINE.001", 17}, {"FOUTLINE.002", 17},
    {"FOUTLINE.003", 17}, {"FOUTLINE.004", 17}, {"CHA24.FON", 15},    {"CHS24.FON", 15},
    {"CHF24.FON", 15},    {"CHK24.FON", 15},    {"CHH24.FON", 15},    {"CHA.FON", 15},
    {"CHS.FON", 15},      {"CHF.FON", 15},      {"CHK.FON", 15},      {"CHH.FON", 15},
    {"CCLIB", 9},         {"HZK16", 9},         {"CCLIBF", 10},       {"HZK16F", 10},
    {"DATA.SYM", 16},     {"SONGTIJ.FON", 16},  {"FSONGJ.FON", 16},   {"KAITIJ.FON", 16},
    {"HEITIJ.FON", 16},   {"STARJ.DOT", 9},     {"STARF.DOT", 10},    {"SYM.FNT", 14},
    {"STJ.FNT", 14},      {"FSJ.FNT", 14},      {"KTJ.FNT", 14},      {"HTJ.FNT", 14},
    {"CLIBG.DOT", 26},    {"XSVI.DOT", 18},     {"BSDOT.PS1", 18},    {"LSDOT.PS1", 18},
    {"XKDOT.PS1", 18},    {"WBDOT.PS1", 18},    {"GTDOT", 20},        {"STDOT", 20},
    {"FSDOT", 20},        {"KTDOT", 20},        {"HTDOT", 20},        {"BSDOT", 20},
    {"LSDOT", 20},        {"XKDOT", 20},        {"WBDOT", 20},        {"HZKSLST", 19},
    {"HZKSLFS", 19},      {"HZKSLKT", 19},      {"HZKSLHT", 19},      {"HZKSLWB", 19},
    {"HZKSLLS", 19},      {"HZKSLXY", 19},      {"HZKSLBS", 19},      {"HZKSLXK", 19},
    {"HZKSLLB", 19},      {"HZKSLDH", 19},      {"HZKSLYT", 19},      {"HZKSLMH", 19},
    {"ESDOT.PS", 4},
}};

// Compares whole names, so HZKSLSTJ is kind 2 while HZKSLST is kind 19. The name must come without
// a directory, since the table holds none.
int identify_font_file(std::string& desc_out, std::string& name, int& index) {
  // The table is in capitals, so a name like hzk16 matches only after this. The cast matters for
  // bytes from 0x80 up, as in Chinese file names: a negative char is not a valid argument for
  // toupper.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < FONT_FILE_COUNT; ++i) {
    const FontFile& f = FONT_FILES[static_cast<std::size_t>(i)];
    // The first match ends the search, so a name entered twice would give the earlier entry's
    // kind.
    if (f.name != name) continue;
    // Counts from 0, while kind_of_index in the configuration writer expects the stored value to
    // be one higher: HZKSLT is index 1 here and 2 in a record, which leaves 0 free for an empty
    // slot.
    index = i;
    // Both parts are converted from UTF-8, so desc_out is GB2312 throughout.
    desc_out = pc::gb(FONT_KINDS[static_cast<std::size_t>(f.kind)].description) + pc::gb("字库");
    return f.kind;
  }
  // On a miss desc_out and index keep their old values, but name has already been changed to
  // capitals.
  return 0;
}

}  // namespace fontfind
