/*
 * Builds a small personnel table with two memo fields, and a separate note, from text converted to
 * GB2312. The sample writer stores these bytes and the tests compare the stored files with them,
 * so a change here calls for writing the samples again.
 */
#include "memotools/tests/memo_sample.h"

#include <vector>

#include "pc/machine/charset.h"

namespace memo_test {
namespace {

// GB2312 lines with CR LF line ends; `soft` joins the first two lines with
// the editor's soft line end instead.
std::string gb_lines(const std::vector<std::string>& lines, bool soft = false) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += pc::gb(lines[i]);
    // Only the first line can get the soft end; the later ones keep CR LF.
    text += soft && i == 0 ? "\x8D\x0A" : "\r\n";
  }
  return text;
}

}  // namespace

formats::MemoFiles memo_sample() {
  const std::vector<formats::DbfField> fields = {{pc::gb("编号"), 'C', 4, 0},
                                                 {pc::gb("姓名"), 'C', 8, 0},
                                                 {pc::gb("部门"), 'C', 8, 0},
                                                 {pc::gb("简历"), 'M', 10, 0},
                                                 {pc::gb("备注"), 'M', 10, 0}};
  // Each text fits one block, and the two empty ones take none.
  const std::vector<formats::MemoRecord> records = {
      {{"001", pc::gb("张三"), pc::gb("销售部"),
        gb_lines({"一九八八年毕业于北京商学院，", "同年进入本公司销售部工作。"}, true),
        gb_lines({"负责华北地区的客户。"})}},
      {{"002", pc::gb("李四"), pc::gb("财务部"), "", gb_lines({"新到职，简历待补。"})}},
      {{"003", pc::gb("王五"), pc::gb("技术部"),
        gb_lines({"一九八五年起从事汉字信息处理，", "参加过多种中文系统的开发。",
                  "精通数据库与排版软件。"}),
        ""}},
  };
  return formats::encode_memo_files(fields, records);
}

std::string memo_sample_note() {
  // The note stands for a whole text file, so it carries its own end mark.
  return gb_lines({"李四，一九七零年生，", "一九九二年毕业于财经学院会计系，",
                   "一九九四年十月进入本公司财务部。"}) +
         "\x1A";
}

}  // namespace memo_test
