// The outline encodings decoded, the curve command interpreter, the
// transform, the choice of fill method and the band and stack limits of
// the closed flow; and the builders' encoders read back by the decoders.
#include <gtest/gtest.h>

#include <vector>

#include "font/detail/font_config.h"
#include "font/detail/outline_draw.h"
#include "font/outline/contours.h"
#include "font/outline/decoders.h"
#include "font/outline/fill.h"
#include "tools/outline/outline_encode.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

Words vector_points(const Bytes& strokes) {
  Words out(64);
  font::DecodeResult r = font::decode_vector_strokes(strokes, out);
  out.resize(r.written);
  return out;
}

uint16_t pt(int x, int y) {
  return static_cast<uint16_t>(y << 8 | x);
}

TEST(VectorStrokes, AbsoluteStartsAndEachKindOfStep) {
  // 0xC1 0x85 starts a contour at x = 3, y = 5; then two nibble steps, one
  // step with a 7-bit dy, then a quadrant run of (-ux, +uy) steps.
  Bytes strokes = {0xC1, 0x85, 0x02, 0x12, 0xA3, 0x80, 0x85, 0x52, 0x12, 0x34, 0xC0, 0x00};
  EXPECT_EQ(vector_points(strokes), (Words{6, pt(3, 5), pt(4, 7), pt(2, 10), pt(2, 5), pt(1, 7),
                                           pt(254, 11), 1, pt(0, 0), 0}));
}

TEST(VectorStrokes, TruncatedDataEndsTheListCleanly) {
  Words out(16);
  font::DecodeResult r = font::decode_vector_strokes(Bytes{0xC1, 0x85, 0x05, 0x11}, out);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(Words(out.begin(), out.begin() + static_cast<long>(r.written)),
            (Words{2, pt(3, 5), pt(4, 6), 0}));
}

Bytes commands_of(font::DecodeResult (*decode)(std::span<const uint8_t>, std::span<uint8_t>),
                  const Bytes& data) {
  Bytes out(256);
  font::DecodeResult r = decode(data, out);
  out.resize(r.written);
  return out;
}

TEST(WpsNibbles, OpcodesBecomeCommandBytes) {
  // Opcode 9 with its five argument bytes becomes 254 and those bytes;
  // opcode 7's two bytes are written without an opcode; 3 is a line.
  EXPECT_EQ(commands_of(font::decode_wps_curve, {0x91, 0x12, 0x23, 0x34, 0x45, 0x50}),
            (Bytes{254, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(commands_of(font::decode_wps_curve, {0x70, 0x11, 0x03, 0x40, 0x50}),
            (Bytes{0x01, 0x10, 0x03, 0x40, 0x50}));
}

TEST(UcdosNibbles, LowHalfFirstAndRelativeSteps) {
  // Nibbles 0 | 1 2 | 3 4 (a move to 0x12, 0x34), then 9 | +1 | -2.
  EXPECT_EQ(commands_of(font::decode_ucdos_curve, {0x10, 0x32, 0x94, 0xA1}),
            (Bytes{0, 0x12, 0x34, 3, 0x13, 0x32}));
}

TEST(Decimation, BySizeOfTheGlyph) {
  EXPECT_EQ(font::decimation_for(40, 40), 1);
  EXPECT_EQ(font::decimation_for(250, 250), 1);
  EXPECT_EQ(font::decimation_for(251, 250), 2);
  EXPECT_EQ(font::decimation_for(600, 600), 3);
  EXPECT_EQ(font::decimation_for(800, 701), 4);
}

Words interpret(Bytes stream, int width, int height, int unit,
                const font::ComponentSource& components = {}) {
  stream.resize(stream.size() + 256);
  Words points(font::POINTS_AREA_WORDS);
  int n = font::interpret_with_retries(stream, stream.size() - 256, {width, unit, height, unit},
                                       width, height, components, points);
  if (n < 0) return {static_cast<uint16_t>(n)};
  points.resize(static_cast<size_t>(n));
  return points;
}

TEST(CurveCommands, ContoursRectanglesAndIgnoredCommands) {
  // Scaled from unit 100 to 50: the move's point is not stored, the
  // rectangle comes after the contours, command 7 is passed over.
  Bytes stream = {0, 10, 10, 1, 90, 7, 1, 2, 2, 90, 3, 10, 10, 6, 20, 20, 40, 60};
  EXPECT_EQ(interpret(stream, 50, 50, 100),
            (Words{3, 45, 5, 45, 45, 5, 5, static_cast<uint16_t>(-4), 10, 30, 20, 30, 20, 10, 10,
                   10, 0}));
}

TEST(CurveCommands, ComponentsArePlacedByTheirBytes) {
  // Component 0 at offset (10, 20), scaled to 50 % both ways.
  Bytes component = {0, 0, 0, 3, 100, 0, 3, 100, 100, 3, 0, 0};
  auto source = [&](int n, std::span<uint8_t> out) -> std::size_t {
    if (n != 0) return 0;
    std::copy(component.begin(), component.end(), out.begin());
    return component.size();
  };
  EXPECT_EQ(interpret({8, 10, 20, 50, 50}, 100, 100, 100, source),
            (Words{3, 60, 20, 60, 70, 10, 20, 0}));
}

TEST(CurveCommands, TooManyPointsFailAfterTheRetries) {
  Bytes lines = {0, 0, 0};
  for (int i = 0; i < 800; ++i)
    lines.insert(lines.end(), {3, static_cast<uint8_t>(i % 2 * 200), 5});
  EXPECT_EQ(interpret(lines, 100, 100, 200),
            (Words{static_cast<uint16_t>(font::OUTLINE_TOO_LARGE)}));
  // Curves that do not fit at first fit with a coarser flattening.
  Bytes curves = {0, 0, 0};
  for (int i = 0; i < 6; ++i)
    curves.insert(curves.end(), {5, 250, 0, 250, 250, 0, 250, 5, 0, 250, 250, 250, 250, 0});
  Words fitted = interpret(curves, 560, 560, 255);
  ASSERT_GT(fitted.size(), 1u);
  EXPECT_LE(fitted.size(), font::CURVE_CONTOUR_WORDS);
}

TEST(Transform, VectorFramesTurnsAndMirror) {
  Words list = {1, pt(105, 116), 0};
  Words out(8);
  font::OutlinePlacement p{100, 100, 0, 0, 0, 0};
  font::transform_vector_points(list, 111, p, out);
  EXPECT_EQ(out[1], 99);
  EXPECT_EQ(out[2], 99);
  p.rotation = 90;
  font::transform_vector_points(list, 111, p, out);
  EXPECT_EQ(out[1], 99);
  EXPECT_EQ(out[2], 1);
  p.rotation = 0;
  p.mirror = 1;  // taken as 180 degrees
  Words small = {1, pt(10, 20), 0};
  font::transform_vector_points(small, 100, p, out);
  EXPECT_EQ(out[1], 90);
  EXPECT_EQ(out[2], 80);
}

TEST(FillChoice, AutomaticMethodsAndOverlapLetters) {
  font::FontSettings s;
  s.vector_fill = font::FILL_AUTOMATIC;
  EXPECT_EQ(font::choose_fill_method(s, true, 'X').method, 3);
  EXPECT_EQ(font::choose_fill_method(s, false, 'N').method, 1);
  EXPECT_EQ(font::choose_fill_method(s, false, 'X').method, 2);
  font::FillChoice y = font::choose_fill_method(s, false, 'Y');
  EXPECT_EQ(y.method, 2);
  EXPECT_TRUE(y.reverse_scans);
  s.curve_fill = 4;
  EXPECT_EQ(font::choose_fill_method(s, false, 'X').method, 4);
}

TEST(ClosedFlow, ABandOfATallGlyphAndAStackThatWouldOverflow) {
  // A 10 x 200 bar; the band from glyph row 100 holds 50 rows of it.
  Words bar = {4, 0, 0, 0, 199, 9, 199, 9, 0, 0};
  std::vector<uint8_t> out(2 * 50), work(2 * 50);
  font::BitPlane o{out.data(), 2, 50}, w{work.data(), 2, 50};
  font::CrossingStack stack;
  ASSERT_EQ(font::fill_contours(bar, {3, false, 100}, o, w, stack), font::FILL_DONE);
  for (int y = 0; y < 50; ++y) {
    EXPECT_EQ(out[static_cast<size_t>(2 * y)], 0xFF) << y;
    EXPECT_EQ(out[static_cast<size_t>(2 * y + 1)], 0xC0) << y;
  }
  // Going down 2 000 rows before coming back needs more pending crossings
  // than the stack holds: an error, and nothing is drawn by the service.
  Words tall = {4, 0, 0, 0, 2000, 9, 2000, 9, 0, 0};
  std::vector<uint8_t> tall_out(2 * 2001), tall_work(2 * 2001);
  font::BitPlane to{tall_out.data(), 2, 2001}, tw{tall_work.data(), 2, 2001};
  EXPECT_EQ(font::fill_contours(tall, {3, false, 0}, to, tw, stack), font::FILL_TOO_COMPLEX);
}

// --- the builders' encoders, read back ---

outline_build::Glyph sample_glyph() {
  using outline_build::Segment;
  outline_build::Contour c{{10, 10}, {}};
  c.segments.push_back(Segment{Segment::line, {{10, 200}}});
  c.segments.push_back(Segment{Segment::quadratic, {{100, 250}, {200, 200}}});
  c.segments.push_back(Segment{Segment::cubic, {{210, 150}, {220, 50}, {200, 10}}});
  c.segments.push_back(Segment{Segment::line, {{12, 12}}});
  c.segments.push_back(Segment{Segment::line, {{10, 10}}});
  outline_build::Contour d{{50, 50}, {}};
  d.segments.push_back(Segment{Segment::line, {{52, 53}}});
  d.segments.push_back(Segment{Segment::quadratic, {{55, 60}, {60, 50}}});
  d.segments.push_back(Segment{Segment::line, {{50, 50}}});
  return {c, d};
}

TEST(Encoders, CurveStreamsReadBackAsTheCommandsTheyEncode) {
  Bytes commands = outline_build::curve_commands(sample_glyph());
  EXPECT_EQ(commands_of(font::decode_wps_curve, outline_build::wps_nibbles(commands)), commands);
  EXPECT_EQ(commands_of(font::decode_ucdos_curve, outline_build::ucdos_nibbles(commands)),
            commands);
}

TEST(Encoders, VectorStrokesReadBackAsTheirPointList) {
  std::vector<outline_build::Polygon> polygons = {{{3, 5}, {4, 7}, {100, 7}, {100, 120}, {90, 121}},
                                                  {{127, 0}, {120, 9}, {0, 9}}};
  Bytes list = outline_build::vector_point_list(polygons);
  Words expected;
  for (size_t i = 0; i + 1 < list.size(); i += 2)
    expected.push_back(static_cast<uint16_t>(list[i] | list[i + 1] << 8));
  EXPECT_EQ(vector_points(outline_build::vector_strokes(polygons)), expected);
}

}  // namespace
