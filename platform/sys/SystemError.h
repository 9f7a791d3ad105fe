#pragma once

#include <QString>
#include <cstdint>

namespace zd {

// The calling thread's last error: the platform layers that stand in for system calls (the
// cryptographic layer, the library loader) set it on every failure, the way a system call sets
// its thread's last error. It is only ever set on failure, so read it right after the call.
std::uint32_t lastError();
void setLastError(std::uint32_t code);

// System error codes that the platform layers report beside the cryptographic ones.
namespace winerr {
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_DATA = 13;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr std::uint32_t ERROR_PROC_NOT_FOUND = 127;
inline constexpr std::uint32_t ERROR_BAD_EXE_FORMAT = 193;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;
} // namespace winerr

// The system's own message text for a code (the texts of the codes above); empty for a code the
// system has no text for.
QString sysErrorMessage(std::uint32_t code);

} // namespace zd
