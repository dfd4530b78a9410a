// The display list keeps drawings in order, takes drawings in at a mark
// and moves a line's drawings sideways.
#include "drawing/display_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes what it is given as one short line per drawing.
class Log : public drawing::Canvas {
 public:
  std::string text_;
  void text(const drawing::TextRun& r) override { text_ += "T" + std::to_string(r.x) + " "; }
  void rectangle(int x, int, int, int, drawing::Fill) override {
    text_ += "R" + std::to_string(x) + " ";
  }
  void path(const std::vector<drawing::Point>& p, int) override {
    text_ += "P" + std::to_string(p.front().x) + "-" + std::to_string(p.back().x) + " ";
  }
  void image(int x, int, const drawing::Raster&, int) override {
    text_ += "I" + std::to_string(x) + " ";
  }
  void end_page() override { text_ += "E "; }
};

TEST(DisplayList, InsertsAtAMarkAndShiftsFromIt) {
  drawing::DisplayList list;
  drawing::TextRun run;
  run.x = 10;
  list.text(run);
  const size_t line = list.mark();
  run.x = 20;
  list.text(run);
  list.path({{20, 0}, {30, 5}}, 2);
  // A background under what the line drew since the mark.
  drawing::DisplayList under;
  under.rectangle(18, 0, 20, 10, drawing::Fill::shade(30));
  list.insert(line, std::move(under));
  EXPECT_TRUE(under.empty());
  list.shift_x(line, 100);
  list.image(5, 0, drawing::Raster{}, 300);
  list.end_page();
  Log log;
  list.replay(log);
  EXPECT_EQ(log.text_, "T10 R118 T120 P120-130 I5 E ");
}

}  // namespace
