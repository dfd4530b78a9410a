// The link to the editor: QIVOZZ started as "QIVOZZ SSSS:OOOO" reads the
// made-character reference the editor offers in its line buffer at that far
// address and writes the chosen one back there before it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace charmaker {

// What a made-character reference in the editor's text begins with.
inline constexpr std::string_view EDITOR_MARKER = "^@Zz";
// Bytes copied from the editor's buffer; the copy ends with a NUL.
inline constexpr int LINK_COPY_SIZE = 1500;
// A longer text in the editor's line is no reference: the link is dropped.
inline constexpr int LINK_TEXT_LIMIT = 286;

struct FarAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// Up to four hexadecimal digits, a colon, up to four; nothing for any
// other form or a zero part.
std::optional<FarAddress> parse_link_argument(std::string_view argument);

struct EditorLink {
  FarAddress address;
  int line_length = 0;  // L: bytes before the first CR, LF or NUL
  int text_length = 0;  // T: the same without trailing blanks
  // The recipe after the marker, normalized, when it is usable.
  std::optional<std::string> offered_recipe;
  uint16_t offered_code = 0;
};

// The link from the bytes copied at the address (LINK_COPY_SIZE of them);
// nothing when the editor's text is no reference.
std::optional<EditorLink> read_editor_link(FarAddress address, std::string_view copied);

// What sending writes into the editor's buffer.
struct EditorReply {
  int blanks = 0;     // bytes blanked first, from the buffer's start
  std::string bytes;  // then written from the buffer's start, no NUL after
};

// The reply for Ins (`with_reference` false) or Ctrl+Ins (true) on the
// shown recipe; nothing when nothing is to be written.
std::optional<EditorReply> editor_reply(const EditorLink& link, std::string_view recipe,
                                        bool with_reference);

}  // namespace charmaker
