#include "pc/shell/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios/keyboard.h"
#include "pc/machine/charset.h"

namespace {

using pc::LineEditor;

// Types a key script (the names of QIVO_KEYS) into the editor; returns what
// was echoed, with each backspace shown as '<'.
std::string type(LineEditor& editor, const std::string& script, LineEditor::Result& last) {
  std::vector<pc::KeyScriptItem> items;
  std::string error;
  EXPECT_TRUE(pc::parse_key_script(script, items, error)) << error;
  std::string shown;
  for (const auto& item : items) {
    if (item.kind != pc::KeyScriptItem::Kind::key) continue;
    // "{Left 2}" is one item typed twice.
    for (uint32_t n = 0; n < item.times; ++n) {
      std::string echo;
      last = editor.feed(item.word, echo);
      for (char c : echo) shown += c == '\b' ? '<' : c;
    }
  }
  return shown;
}

// What a terminal shows after the echo: the echo played on one line, each
// backspace moving left, every other byte written where the cursor is.
std::string screen_of(const std::string& echo) {
  std::string line;
  size_t at = 0;
  for (char c : echo) {
    if (c == '<') {
      if (at > 0) --at;
    } else if (c != '\r' && c != '\n') {
      if (at < line.size())
        line[at] = c;
      else
        line.push_back(c);
      ++at;
    }
  }
  return line;
}

TEST(LineEditor, DoskeyEditingKeys) {
  const struct {
    const char* keys;
    const char* line;  // what Enter hands on
  } cases[] = {
      {"DIR{Enter}", "DIR"},
      {"DIX{Backspace}R{Enter}", "DIR"},
      {"ECHO b{Left}a{Enter}", "ECHO ab"},
      {"CHO{Home}E{End} x{Enter}", "ECHO x"},
      {"EXCHO{Home}{Right}{Del}{Enter}", "ECHO"},
      {"ECHO abc{Left 2}{Ins}XY{Enter}", "ECHO aXY"},  // overtyping
      {"junk{Esc}VER{Enter}", "VER"},
      {"{Left}{Right}{Home}{Del}{Backspace}{Enter}", ""},  // nothing to move over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    LineEditor editor;
    editor.begin();
    LineEditor::Result last{};
    const std::string shown = type(editor, c.keys, last);
    EXPECT_EQ(last, LineEditor::Result::done);
    EXPECT_EQ(editor.line(), c.line);
    // The echo leaves the terminal showing the line itself.
    EXPECT_EQ(screen_of(shown).substr(0, editor.line().size()), editor.line());
    EXPECT_EQ(screen_of(shown).find_last_not_of(' ') + 1, editor.line().size());
  }
}

TEST(LineEditor, AChineseCharacterIsOneStepOfTwoColumns) {
  LineEditor editor;
  editor.begin();
  LineEditor::Result last{};
  // 中文 typed as four key words; Left passes 文 whole, Backspace takes 中.
  const std::string shown = type(editor, "ECHO 中文{Left}{Backspace}x{Enter}", last);
  EXPECT_EQ(editor.line(), "ECHO x" + pc::gb("文"));
  const std::string screen = screen_of(shown);
  EXPECT_EQ(screen.substr(0, screen.find_last_not_of(' ') + 1), "ECHO x" + pc::gb("文"));
}

TEST(LineEditor, UpDownAndF3RecallEarlierLines) {
  const struct {
    const char* keys;
    const char* line;
  } cases[] = {
      {"{Up}{Enter}", "DIR /W"},
      {"{Up 2}{Enter}", "TYPE A.TXT"},
      {"{Up 5}{Enter}", "TYPE A.TXT"},  // the oldest line stays
      {"{Up 2}{Down}{Enter}", "DIR /W"},
      {"{Up}{Down}{Enter}", ""},  // past the newest: an empty line
      {"{F3}{Enter}", "DIR /W"},
      {"DEL{F3}{Enter}", "DEL /W"},  // F3 adds what lies beyond the typed part
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    LineEditor editor;
    LineEditor::Result last{};
    for (const char* line : {"TYPE A.TXT", "DIR /W"}) {
      editor.begin();
      type(editor, std::string(line) + "{Enter}", last);
    }
    editor.begin();
    type(editor, c.keys, last);
    EXPECT_EQ(last, LineEditor::Result::done);
    EXPECT_EQ(editor.line(), c.line);
  }
}

TEST(LineEditor, CtrlCCancelsAndTheLimitHolds) {
  LineEditor editor(8);
  editor.begin();
  LineEditor::Result last{};
  EXPECT_EQ(type(editor, "DEL *.*{Ctrl+C}", last), "DEL *.*^C\r\n");
  EXPECT_EQ(last, LineEditor::Result::cancelled);
  EXPECT_EQ(editor.line(), "");
  type(editor, "0123456789{Enter}", last);
  EXPECT_EQ(editor.line(), "01234567");
  editor.begin();
  type(editor, "{Ctrl+D}", last);
  EXPECT_EQ(last, LineEditor::Result::end_of_input);
}

}  // namespace
