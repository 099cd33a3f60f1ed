#pragma once

#include <cstdint>

namespace turnova {

// Result codes of the reader's failures. The first group keeps the meanings the reader has
// always reported; the three families below carry a library's own error number in their low
// twelve bits, so the message can give that library's text for it:
//   0x80041000 + errno          the file could not be opened or read (strerror text)
//   0x80042000 + mpg123 error   libmpg123 failed (mpg123_plain_strerror text)
//   0x80043000 + sndfile error  libsndfile failed (sf_error_number text)
//   0x80044000 + n              FFmpeg failed with the n-th of its error codes kFfmpegErrors
//                               lists (av_strerror text); its errno codes go in the first family
namespace reader_result {
constexpr std::uint32_t kEndOfStream = 0x40003;
constexpr std::uint32_t kPointer = 0x80004003;
constexpr std::uint32_t kNoStream = 0x80040403;
constexpr std::uint32_t kInvalidArgument = 0x80070057;
constexpr std::uint32_t kSystemBase = 0x80041000;
constexpr std::uint32_t kMpg123Base = 0x80042000;
constexpr std::uint32_t kSndfileBase = 0x80043000;
constexpr std::uint32_t kFfmpegBase = 0x80044000;
constexpr std::uint32_t kFamilyMask = 0xFFFFF000;
}  // namespace reader_result

// The reader's result for an FFmpeg error code (a negative AVERROR value).
std::uint32_t FfmpegResult(int error);

// 0 returns at once; anything else raises std::runtime_error with
// "DirectShow call failed: <code in upper-case hex>\r<text>".
void DShowCheck(std::uint32_t result);

// Raises the DShowCheck message of a non-zero `result`.
[[noreturn]] void RaiseReaderFailure(std::uint32_t result);

}  // namespace turnova
