// DOS error codes as interrupt 21h returns them, and the result type of the
// typed DOS services.
#pragma once

#include <cstdint>

namespace pc {

namespace dos_error {
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kMemoryBlocksDestroyed = 7;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidBlock = 9;
constexpr uint16_t kInvalidEnvironment = 10;
constexpr uint16_t kInvalidFormat = 11;
constexpr uint16_t kInvalidAccessCode = 12;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kRemoveCurrentDirectory = 16;
constexpr uint16_t kNotSameDevice = 17;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kWriteProtected = 19;
constexpr uint16_t kDriveNotReady = 21;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kFileExists = 80;
constexpr uint16_t kCannotMake = 82;
}  // namespace dos_error

template <class T>
struct DosResult {
  uint16_t error = 0;
  T value{};

  bool ok() const { return error == 0; }
  static DosResult failure(uint16_t e) { return DosResult{e, T{}}; }
};

}  // namespace pc
