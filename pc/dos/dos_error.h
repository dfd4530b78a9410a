// DOS error codes as interrupt 21h returns them, and the result type of the
// typed DOS services.
#pragma once

#include <cstdint>

namespace pc {

namespace dos_error {
constexpr uint16_t INVALID_FUNCTION = 1;
constexpr uint16_t FILE_NOT_FOUND = 2;
constexpr uint16_t PATH_NOT_FOUND = 3;
constexpr uint16_t TOO_MANY_OPEN_FILES = 4;
constexpr uint16_t ACCESS_DENIED = 5;
constexpr uint16_t INVALID_HANDLE = 6;
constexpr uint16_t MEMORY_BLOCKS_DESTROYED = 7;
constexpr uint16_t INSUFFICIENT_MEMORY = 8;
constexpr uint16_t INVALID_BLOCK = 9;
constexpr uint16_t INVALID_ENVIRONMENT = 10;
constexpr uint16_t INVALID_FORMAT = 11;
constexpr uint16_t INVALID_ACCESS_CODE = 12;
constexpr uint16_t INVALID_DRIVE = 15;
constexpr uint16_t REMOVE_CURRENT_DIRECTORY = 16;
constexpr uint16_t NOT_SAME_DEVICE = 17;
constexpr uint16_t NO_MORE_FILES = 18;
constexpr uint16_t WRITE_PROTECTED = 19;
constexpr uint16_t DRIVE_NOT_READY = 21;
constexpr uint16_t GENERAL_FAILURE = 31;
constexpr uint16_t SHARING_VIOLATION = 32;
constexpr uint16_t FILE_EXISTS = 80;
constexpr uint16_t CANNOT_MAKE = 82;
}  // namespace dos_error

// The value means something only while error is 0, so check ok() first: a failed read and a read
// of 0 bytes both hold a value of 0. T needs a default constructor, since both the initialiser of
// value and failure() build an empty T.
template <class T>
struct DosResult {
  uint16_t error = 0;
  T value{};

  bool ok() const { return error == 0; }
  // The braces fill the fields in order, error before value. Passing 0 here would make a result
  // that ok() reports as success.
  static DosResult failure(uint16_t e) { return DosResult{e, T{}}; }
};

}  // namespace pc
