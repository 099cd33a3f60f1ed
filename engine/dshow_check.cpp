/*
 * Turns a numeric result into an exception whose message carries the code and a text for it.
 * ResultText looks for an exact match in the fixed list first; failing that, LibraryText splits
 * the code into a family and a number and asks the library of that family. FfmpegResult works the
 * other way round, packing an FFmpeg error into such a code, so its numbering and the lookup in
 * LibraryText have to agree.
 */
#include "engine/dshow_check.h"

#include <mpg123.h>
#include <sndfile.h>
extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

namespace turnova {

namespace {

struct KnownResult {
  std::uint32_t code;
  const char* text;
};

constexpr KnownResult kKnownResults[] = {
    {0x40001, "The asynchronous update is pending."},
    {0x40002, "Sample was not updated after forced completion."},
    {0x40003, "Reached the end of the stream; the sample wasn't updated."},
    {0x80004002, "No interface."},
    {0x80004003, "This method tried to access an invalid pointer."},
    {0x80004004, "The update aborted."},
    {0x80040110, "This class cannot be created as part of an aggregate."},
    {0x80040154, "A specified class is not registered in the registration database."},
    {0x80040401,
     "An IMediaStream object could not be removed from an IMultiMediaStream object because it "
     "still contains at least one allocated sample."},
    {0x80040402, "The specified purpose ID can't be used for the call."},
    {0x80040403, "No stream can be found with the specified attributes."},
    {0x80040404, "One or more media streams don't support seeking."},
    {0x80040405, "The stream formats are not compatible."},
    {0x80040406, "This sample already has a pending update."},
    {0x80040407,
     "The object can't accept the call because its initialize function or equivalent has not "
     "been called."},
    {0x80040408, "Source already defined."},
    {0x80040409, "The stream type is not valid for this operation."},
    {0x8004040A, "The IMultiMediaStream object is not in running state."},
    {0x80070057, "One of the parameters is invalid."},
};

// FFmpeg's own error codes are tags too wide for the twelve bits of a family: a result carries
// the place of its code in this list instead (0 for one not listed).
constexpr int kFfmpegErrors[] = {
    AVERROR_UNKNOWN,
    AVERROR_INVALIDDATA,
    AVERROR_EOF,
    AVERROR_PATCHWELCOME,
    AVERROR_DECODER_NOT_FOUND,
    AVERROR_DEMUXER_NOT_FOUND,
    AVERROR_STREAM_NOT_FOUND,
    AVERROR_BUG,
    AVERROR_BUFFER_TOO_SMALL,
    AVERROR_EXTERNAL,
};

// The decoding library's own text for a code of one of the library families; empty when the
// code belongs to none or the library has no text for it.
std::string LibraryText(std::uint32_t result) {
  // A family's base plus 2 comes apart here into that family and the number 2.
  const int number = static_cast<int>(result & ~reader_result::kFamilyMask);
  const char* text = nullptr;
  switch (result & reader_result::kFamilyMask) {
    case reader_result::kSystemBase:
      text = std::strerror(number);
      break;
    case reader_result::kMpg123Base:
      text = mpg123_plain_strerror(number);
      break;
    case reader_result::kSndfileBase:
      text = sf_error_number(number);
      break;
    case reader_result::kFfmpegBase: {
      // The text is read after this block ends, so it cannot sit in an ordinary local array; a
      // copy per thread keeps two failures at once from mixing their texts.
      static thread_local char ffmpegText[AV_ERROR_MAX_STRING_SIZE];
      const auto known = static_cast<std::size_t>(number);
      if (known < std::size(kFfmpegErrors) &&
          av_strerror(kFfmpegErrors[known], ffmpegText, sizeof ffmpegText) == 0) {
        text = ffmpegText;
      }
      break;
    }
    default:
      break;
  }
  return text != nullptr ? text : "";
}

std::string ResultText(std::uint32_t result) {
  for (const KnownResult& known : kKnownResults) {
    if (known.code == result) return known.text;
  }
  std::string text = LibraryText(result);
  return text.empty() ? "Unrecognized error value." : text;
}

}  // namespace

std::uint32_t FfmpegResult(int error) {
  // On POSIX systems FFmpeg passes an errno on as its negative, so -2 becomes kSystemBase + 2 and
  // later gets the strerror text.
  if (error < 0 && -error < 0x1000) {
    return reader_result::kSystemBase + static_cast<std::uint32_t>(-error);
  }
  const auto* known = std::find(std::begin(kFfmpegErrors), std::end(kFfmpegErrors), error);
  // The index is the number LibraryText looks up: AVERROR_EOF gives 2. AVERROR_UNKNOWN has to stay
  // first in the list, as unlisted codes share its index 0.
  const std::size_t index = known == std::end(kFfmpegErrors) ? 0 : known - kFfmpegErrors;
  return reader_result::kFfmpegBase + static_cast<std::uint32_t>(index);
}

// Only 0 counts as success: 0x40003, which COM's sign-bit test would let pass, raises as well.
void DShowCheck(std::uint32_t result) {
  if (result != 0) RaiseReaderFailure(result);
}

void RaiseReaderFailure(std::uint32_t result) {
  char code[16];
  // No prefix or padding: 0x40003 prints as 40003. Eight digits and the terminator fit in the 16
  // bytes.
  std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(result));
  throw std::runtime_error(std::string("DirectShow call failed: ") + code + '\r' +
                           ResultText(result));
}

}  // namespace turnova
