// The rows of QIVOFONT.CFG as QIVOFD writes them and as the build writes the
// configuration it ships: each row's default value (with the fixed text some
// rows keep in their field) and its description, and the rule that closes
// the rows. The texts are UTF-8; the file holds them in GB2312.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace formats {

inline constexpr int CONFIG_ROW_COUNT = 33;

struct ConfigRow {
  std::string_view field;  // the default value and the fixed text some rows keep
  std::string_view description;
};

inline constexpr std::array<ConfigRow, CONFIG_ROW_COUNT> CONFIG_ROWS = {{
    {"_", "矢量字库文件名首部共同部分(中间夹ST,FS,KT,HT等)"},
    {"J", "简体矢量字库文件名尾部共同部分"},
    {"F", "繁体矢量字库文件名尾部共同部分"},
    {"_", "区位字符矢量字库文件名"},
    {"_", "WPS全点阵压缩字库全文件名"},
    {"_", "WPS NT字库目录及最大字库的文件名"},
    {"_", "40点阵压缩字库(宋体为48点阵)全文件名"},
    {"_", "24点阵宋体字库(包含全部字符区)全文件名"},
    {"_", "24点阵仿宋字库(包含全部字符区)全文件名"},
    {"_", "24点阵楷体字库(包含全部字符区)全文件名"},
    {"_", "24点阵黑体字库(包含全部字符区)全文件名"},
    {"_", "16点阵简体字库全文件名"},
    {"_", "16点阵繁体字库全文件名"},
    {"_", "2.13或UCDOS点阵字库文件名首部共同部分(中间夹24T,24S,32K等)"},
    {"", "2.13或UCDOS点阵字库文件名尾部共同部分"},
    {"_", "WMDOS点阵字库文件名首部共同部分(中间夹24S,32K,40H等)"},
    {".DAT", "WMDOS点阵字库文件名尾部共同部分(WMDOS字库每个均含全部字符区，显示格式横排)"},
    {"_", "WPS6.0字库所在的目录"},
    {"_", "UCDOS 5.0或6.0曲线字库所在的目录"},
    {"NNNNNNNNNNNNXXXNNNNNNNNNNN",
     "UCDOS 5.0或6.0曲线字库填充属性(依次为英文、符号宋体、仿宋、楷体.... N=笔画不重叠 X=笔画重叠 "
     "Y=笔画重叠且方向相反)  (UCDOS6.0=NNXNNX UCDOS5.0=NNNNNN)"},
    {"ABBBBBBBBBBBBBBBBBBBBBBBBB",
     "UCDOS 5.0或6.0曲线字库原尺寸(依次为英文、符号宋体、仿宋、楷体.... A=128  B=168 C=180 D=200 "
     "E=240 F=256)"},
    {"_", "天汇24点阵字符区字库文件名"},
    {"_", "天汇点阵字库文件名首部共同部分(中间夹24T,24S,32K等)"},
    {"", "天汇点阵字库文件名尾部共同部分"},
    {"0              ( 0=不用 1=用 )    ",
     "是否使用 “联想” 汉字中断字库服务(需在启动联想汉字系统后才可起作用)"},
    {"0              ( 0=不用 1=用 )    ", "是否使用 “天汇” 汉字中断字库服务(请阅读“天汇”README)"},
    {"0              ( 0=不用 1=用 )    ",
     "是否使用“中国龙”汉字中断字库服务(需在启动其字库管理模块后可起作用)"},
    {"0              ( 0=不用 1=用 )    ",
     "是否使用 “PDOS” 汉字中断字库服务(需在执行FOUTLINE后才可起作用)"},
    {"0              ( 0=不用 1=用 )    ",
     "是否使用 “超想” 汉字中断字库服务(需在启动CXSPRT后才可起作用)"},
    {"P       ( P=曲线优先 S=矢量优先 ) ", "当曲线字库和矢量字库共存时谁优先"},
    {"3 ┌0=单滚法 1=单滚描边  A=自动 ┐",
     "矢量字库的填充方法┌ 0和3: 速度最快        1和2: 保证字形       ┐"},
    {"A └2=复滚法 3=闭合流法 4=3+描边┘",
     "曲线字库的填充方法└ 2和3: 可解决笔画交叉，但要求字形数据有方向 ┘"},
    {"A   字库是否需要缓存及缓存方式    ",
     "N=无需缓存  A=可用所有方式缓存  B=用EMS或XMS   X=只用XMS   E=只用EMS"},
}};

// How many bytes of each string row's value (rows 1 to 29) the font service
// keeps. A name (rows 1 to 19 and 22 to 24: files, name parts, directories)
// longer than that names a file the service would never find: it refuses
// such a value, and QIVOFD warns when it writes one.
inline constexpr int STRING_ROW_COUNT = 29;
inline constexpr std::array<std::size_t, STRING_ROW_COUNT> VALUE_CAPACITIES = {
    29, 10, 10, 31, 29, 30, 29, 29, 30, 30, 30, 29, 29, 30, 11,
    30, 11, 32, 32, 32, 32, 31, 31, 11, 3,  3,  3,  3,  3};
inline constexpr int CURVE_LETTER_ROWS[] = {20, 21};
inline constexpr int FIRST_USE_FLAG_ROW = 25;

constexpr bool is_name_row(int row) {
  return row >= 1 && row < FIRST_USE_FLAG_ROW && row != CURVE_LETTER_ROWS[0] &&
         row != CURVE_LETTER_ROWS[1];
}

// A value of row `row` that the service would refuse for its length.
constexpr bool value_too_long(int row, std::string_view value) {
  return is_name_row(row) && value.size() > VALUE_CAPACITIES[static_cast<std::size_t>(row - 1)];
}

inline constexpr std::string_view CLOSING_RULE = "━━━━━━━━━━━━━━━━━┷━━━┷━━━━━━━━━━━━━━━━━";

}  // namespace formats
